// The strip over a chunk of a block, both channels side by side. Every stage depends only on its
// own memory and on its input sequence, so the stages need not take the samples one at a time
// together: the chunk is cut into short stretches and run as a wavefront, in which each loop
// carries several stages' recurrences at once, each on its own stretch (the compressor's envelope
// on stretch s while the de-esser's runs on s - 1, the glue's on s - 2, ...). The out-of-order
// core then works on those independent dependency chains together instead of waiting out each
// stage's latency in turn. Between the loops, the level detection and gain conversion of all the
// stages in flight run as one array call each. Every lane gets exactly the float32 operations of
// running every stage for one sample before the next sample, in the same order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "orvikvocal/engine/FlushToZero.h"
#include "orvikvocal/engine/Float32Math.h"
#include "orvikvocal/engine/MathConstants.h"
#include "orvikvocal/engine/StereoFloat.h"
#include "orvikvocal/engine/StripStages.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {
namespace {

using strip::Follower;
using strip::QuadFloat;
using strip::QuadMask;
using strip::StereoSection;
using Staging = ChunkScratch::Staging;
constexpr int32_t kStretch = Staging::kStretch;

// Whether the eight values from p on are all zero (subnormals count as zero under
// denormals-are-zero, as for the scalar comparison).
inline bool allZero(const float* p) noexcept {
    typedef float Quad __attribute__((vector_size(16)));
    typedef int32_t QuadMask __attribute__((vector_size(16)));
    Quad a, b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 4, sizeof b);
    const QuadMask nonzero = (a != Quad{}) | (b != Quad{});
    uint64_t halves[2];
    std::memcpy(halves, &nonzero, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// 10^x in place over n values (a multiple of 8) of which many are usually 0 (a stage at or below
// its threshold): groups of zeros become 1, 10^0 exactly, and only the runs between them are
// evaluated.
void exp10SkippingZeros(float* x, int32_t n) noexcept {
    constexpr int32_t kGroup = 8;
    int32_t run = -1;  // start of the run waiting for exp10
    for (int32_t k = 0; k < n; k += kGroup) {
        if (!allZero(x + k)) {
            if (run < 0) run = k;
            continue;
        }
        if (run >= 0) {
            f32::exp10(x + run, x + run, k - run);
            run = -1;
        }
        std::fill(x + k, x + k + kGroup, 1.0f);
    }
    if (run >= 0) f32::exp10(x + run, x + run, n - run);
}

// The 0.2 Hz oscillator that sways the level; the right channel runs 1.7 radians ahead. It
// depends on nothing but its phase.
struct Oscillator {
    StereoFloat step, phase;

    void load(const ChannelState (&ch)[2], float rate) noexcept {
        step = stereo(1.2566371f / rate);
        phase = stereo(ch[0].lfoPhase, ch[1].lfoPhase);
    }

    void store(ChannelState (&ch)[2]) const noexcept {
        ch[0].lfoPhase = phase[0];
        ch[1].lfoPhase = phase[1];
    }

    // The angle whose sine drives the modulation.
    StereoFloat run() noexcept {
        const StereoFloat p = step + phase;
        const StereoFloat twoPi = stereo(kTwoPi);
        phase = select(p > twoPi, p - twoPi, p);
        return stereo(0.0f, 1.7f) + phase;
    }
};

// The angles of n values in place into the cosine the modulation multiplies by.
void shapeWave(float* wave, int32_t n, float rate) noexcept {
    f32::sin(wave, wave, n);
    const float span = rate * 0.0025f;
    for (int32_t k = 0; k < n; ++k) wave[k] = ((wave[k] * 0.5f + 0.5f) * span) * 0.01f;
    f32::cos(wave, wave, n);
}

// Calls visit(samples, first, count) for the one or two runs of a ring that frames [0, n) cover
// from position `at` on (n <= length): frame `first + m` is samples[m]. Returns the position
// after them.
template <typename Visit>
int32_t forRuns(float* ring, int32_t length, int32_t at, int32_t n, Visit&& visit) noexcept {
    const int32_t first = std::min(n, length - at);
    visit(ring + at, 0, first);
    if (first < n) visit(ring, first, n - first);
    return at + n < length ? at + n : at + n - length;
}

// The reverb over a stretch shorter than every ring, so that each comb and allpass reads only
// what earlier stretches wrote: everything but the combs' damping memories streams over the
// stretch, and those eight recurrences run side by side in one loop. Each sample gets exactly
// the operations of the combs summed in order into the two allpasses, one sample at a time.
// `io` and `wet` are interleaved.
void reverberate(ReverbState (&reverbs)[2], const float* io, float* wet, ChunkScratch::ReverbWork& w,
                 int32_t frames) noexcept {
    constexpr int kCombs = ReverbState::kNumCombs;
    for (int c = 0; c < 2; ++c) {
        ReverbState& rv = reverbs[c];
        const float keep = 1.0f - rv.damping;
        float* sum = w.sum[c];
        for (int32_t i = 0; i < frames; ++i) sum[i] = 0.0f;
        for (int j = 0; j < kCombs; ++j) {
            float* damped = w.damped[c][j];
            forRuns(rv.combBuffer[j].data(), rv.combLength[j], rv.combIndex[j], frames,
                    [&](const float* slot, int32_t first, int32_t count) {
                        for (int32_t m = 0; m < count; ++m) {
                            sum[first + m] = sum[first + m] + slot[m];
                            damped[first + m] = keep * slot[m];
                        }
                    });
        }
    }

    // damped: keep * output, then the damping memory after each sample.
    float state[2][kCombs];
    float damping[2];
    for (int c = 0; c < 2; ++c) {
        damping[c] = reverbs[c].damping;
        for (int j = 0; j < kCombs; ++j) state[c][j] = reverbs[c].combFilterState[j];
    }
    for (int32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            for (int j = 0; j < kCombs; ++j) {
                state[c][j] = w.damped[c][j][i] + damping[c] * state[c][j];
                w.damped[c][j][i] = state[c][j];
            }
        }
    }

    for (int c = 0; c < 2; ++c) {
        ReverbState& rv = reverbs[c];
        float* in = w.input;
        for (int32_t i = 0; i < frames; ++i) in[i] = 0.7f * io[2 * i + c];
        for (int j = 0; j < kCombs; ++j) {
            rv.combFilterState[j] = state[c][j];
            const float* damped = w.damped[c][j];
            const float feedback = rv.combFeedback;
            rv.combIndex[j] = forRuns(rv.combBuffer[j].data(), rv.combLength[j], rv.combIndex[j], frames,
                                      [&](float* slot, int32_t first, int32_t count) {
                                          for (int32_t m = 0; m < count; ++m)
                                              slot[m] = damped[first + m] * feedback + in[first + m];
                                      });
        }

        // The allpasses; `sum` turns into the first one's output, then the wet signal.
        float* sum = w.sum[c];
        rv.allpassIndex[0] = forRuns(rv.allpassBuffer[0].data(), rv.allpassLength[0], rv.allpassIndex[0], frames,
                                     [&](float* slot, int32_t first, int32_t count) {
                                         for (int32_t m = 0; m < count; ++m) {
                                             const float b = slot[m];
                                             const float v = sum[first + m] * 0.25f + b * 0.5f;
                                             slot[m] = v;
                                             sum[first + m] = b - v * 0.5f;
                                         }
                                     });
        rv.allpassIndex[1] = forRuns(rv.allpassBuffer[1].data(), rv.allpassLength[1], rv.allpassIndex[1], frames,
                                     [&](float* slot, int32_t first, int32_t count) {
                                         for (int32_t m = 0; m < count; ++m) {
                                             const float b = slot[m];
                                             const float v = b * 0.5f + sum[first + m];
                                             slot[m] = v;
                                             sum[first + m] = b - v * 0.5f;
                                         }
                                     });
        for (int32_t i = 0; i < frames; ++i) wet[2 * i + c] = sum[i];
    }
}

// The reverb's wet signal joins the dry one, which falls by 0.85 of the reverb mix; then the
// output gain and the division by the clipper's bound (the clipper itself runs over the chunk).
void reverberateAndMix(ReverbState (&reverbs)[2], const BlockValues& block, float* io, float* wet,
                       ChunkScratch::ReverbWork& w, int32_t frames) noexcept {
    reverberate(reverbs, io, wet, w, frames);
    const int32_t n = 2 * frames;
    const float dryLevel = 1.0f - 0.85f * block.reverbMix;
    for (int32_t k = 0; k < n; ++k) {
        const float mixed = (wet[k] * block.reverbMix) + dryLevel * io[k];
        io[k] = (mixed * block.outputGain) / 1.2f;
    }
}

// Echoes repeat delaySamples apart, each delayFeedback times the previous; the read precedes the
// write. Over the chunk, channel by channel: where the echo is at least the chunk long (or 0),
// no read sees a write of the chunk, and the line streams.
void delay(ChannelState (&channels)[2], const BlockValues& block, float* io, int32_t frames) noexcept {
    const float dry = 1.0f - block.delayMix;
    const float feedback = block.delayFeedback;
    const float mix = block.delayMix;
    for (int c = 0; c < 2; ++c) {
        ChannelState& ch = channels[c];
        float* line = ch.delayLine.data();
        const int32_t length = ch.delayLine.size();
        int32_t write = ch.delayWriteIndex;
        int32_t read = write - block.delaySamples;
        while (read < 0) read += length;
        if (block.delaySamples == 0 || block.delaySamples >= frames) {
            for (int32_t i = 0; i < frames;) {
                const int32_t count = std::min({frames - i, length - read, length - write});
                const float* from = line + read;
                float* to = line + write;
                float* x = io + 2 * i + c;
                for (int32_t m = 0; m < count; ++m) {
                    const float e = from[m];
                    const float in = x[2 * m];
                    to[m] = feedback * e + in;
                    x[2 * m] = dry * in + mix * e;
                }
                i += count;
                read = read + count == length ? 0 : read + count;
                write = write + count == length ? 0 : write + count;
            }
        } else {
            for (int32_t k = c; k < 2 * frames; k += 2) {
                const float m = io[k];
                const float e = line[read];
                line[write] = feedback * e + m;
                if (++write == length) write = 0;
                if (++read == length) read = 0;
                io[k] = dry * m + mix * e;
            }
        }
        ch.delayWriteIndex = write;
    }
}

// Which frames of the chunk a stage works on at a step of the wavefront: stretch `step - lag`,
// if there is one.
struct Span {
    int32_t start = 0;  // first frame
    int32_t count = 0;  // 0: nothing at this step
};

struct Wavefront {
    int32_t frames;
    int32_t stretches;

    Span at(int32_t step, int32_t lag) const noexcept {
        const int32_t s = step - lag;
        if (s < 0 || s >= stretches) return {};
        const int32_t start = s * kStretch;
        return {start, std::min(kStretch, frames - start)};
    }
};

}  // namespace

// The wavefront. Per step, loop A runs, each on its own stretch: the input sections and the
// compressor's level (lag 0), the compressor's gain with the de-esser's split and level (lag 1),
// the de-esser's gain with the presence and air sections and the glue's level (lag 2), and the
// peak limiter's gain with the modulation and the smoother (lag 4). log10 of those three levels
// and of the peak limiter's (lag 3, left by the step before) follows in one call. Loop B runs
// the envelopes, the compressor's (lag 0) and the de-esser's (1) as one pair, the glue's (2) and
// the peak limiter's (3) as another, and the oscillator's phase (lag 0); exp10 of the four gains
// follows in one call, then the glue's gain and the peak limiter's level (lag 2). The delay and
// the reverb follow over the whole chunk. Staging arrays carry the levels and gains from step to
// step, one stretch per stage, so that each array call covers every stage in flight.
void VocalEngine::processStretch(float* left, float* right, int32_t frames, const BlockValues& block) noexcept {
    float* io = scratch.signal;
    float* band = scratch.band;
    float* wave = scratch.work;
    Staging& st = scratch.staging;
    for (int32_t i = 0; i < frames; ++i) {
        // A non-finite sample would stay in every memory of the strip until reset.
        io[2 * i] = std::isfinite(left[i]) ? left[i] : 0.0f;
        io[2 * i + 1] = std::isfinite(right[i]) ? right[i] : 0.0f;
    }
    Oscillator lfo;
    lfo.load(channels, sampleRate);

    ChannelState(&ch)[2] = channels;
    StereoSection input[4], split, tone[2];
    input[0].load(ch, &ChannelState::lowCut);
    input[1].load(ch, &ChannelState::bodyLow);
    input[2].load(ch, &ChannelState::bodyMid);
    input[3].load(ch, &ChannelState::midCut);
    split.load(ch, &ChannelState::sibilanceSplit);
    tone[0].load(ch, &ChannelState::presence);
    tone[1].load(ch, &ChannelState::air);
    Follower comp, deEss, glue, peak;
    comp.load(ch, &ChannelState::compressor);
    deEss.load(ch, &ChannelState::deEsser);
    glue.load(ch, &ChannelState::glue);
    peak.load(ch, &ChannelState::peak);
    strip::FollowerPair compDeEss, gluePeak;
    compDeEss.load(comp, deEss);
    gluePeak.load(glue, peak);
    const StereoFloat smoothing = stereo(ch[0].smoothingCoeff, ch[1].smoothingCoeff);
    StereoFloat smoothed = stereo(ch[0].smoothedSample, ch[1].smoothedSample);
    const StereoFloat depth = stereo(block.modulationDepth);
    const StereoFloat rest = stereo(1.0f - block.modulationDepth);

    const Wavefront wf{frames, (frames + kStretch - 1) / kStretch};
    constexpr int32_t kLastLag = 4;
    for (int32_t step = 0; step < wf.stretches + kLastLag; ++step) {
        // Loop A.
        const Span a0 = wf.at(step, 0), a1 = wf.at(step, 1), a2 = wf.at(step, 2), a4 = wf.at(step, 4);
        for (int32_t i = 0; i < kStretch; ++i) {
            if (i < a0.count) {
                StereoFloat x = loadFrame(io, a0.start + i);
                for (StereoSection& s : input) x = s.run(x);
                storeFrame(io, a0.start + i, x);
                storeFrame(st.level[0], i, strip::levelInput(x));
            }
            if (i < a1.count) {
                const int32_t f = a1.start + i;
                const StereoFloat x = comp.apply(loadFrame(st.gain[0], i), loadFrame(io, f));
                storeFrame(io, f, x);
                const StereoFloat b = split.run(x);
                storeFrame(band, f, b);
                storeFrame(st.level[1], i, strip::levelInput(b));
            }
            if (i < a2.count) {
                const int32_t f = a2.start + i;
                const StereoFloat s = loadFrame(band, f);
                StereoFloat x = deEss.apply(loadFrame(st.gain[1], i), s) + (loadFrame(io, f) - s);
                x = tone[1].run(tone[0].run(x));
                storeFrame(io, f, x);
                storeFrame(st.level[2], i, strip::levelInput(x));
            }
            if (i < a4.count) {
                const int32_t f = a4.start + i;
                const StereoFloat x = peak.apply(loadFrame(st.gain[3], i), loadFrame(io, f));
                const StereoFloat w = (loadFrame(wave, f) * x) * depth + rest * x;
                smoothed = (w - smoothed) * smoothing + smoothed;
                storeFrame(io, f, smoothed);
            }
        }
        // The levels of loop A's three stages and the peak limiter's (lag 3, from the step
        // before), then the oscillator's stretch of the step before: independent work that
        // overlaps the tail of log10.
        const Span b3 = wf.at(step, 3);
        {
            const int32_t first = a0.count > 0 ? 0 : a1.count > 0 ? 1 : a2.count > 0 ? 2 : 3;
            const int32_t last = b3.count > 0 ? 3 : a2.count > 0 ? 2 : a1.count > 0 ? 1 : 0;
            if (a0.count + a1.count + a2.count + b3.count > 0)
                f32::log10(st.level[first], st.level[first], (last - first + 1) * 2 * kStretch);
        }
        if (const Span previous = wf.at(step, 1); previous.count > 0)
            shapeWave(wave + 2 * previous.start, 2 * previous.count, sampleRate);

        // Loop B: the envelopes in two pairs, the compressor's with the de-esser's and the glue's
        // with the peak limiter's.
        const Span b0 = a0, b1 = a1, b2 = a2;
        const int32_t firstPair = std::max(b0.count, b1.count), secondPair = std::max(b2.count, b3.count);
        const QuadMask firstCounts = {b0.count, b0.count, b1.count, b1.count};
        const QuadMask secondCounts = {b2.count, b2.count, b3.count, b3.count};
        for (int32_t i = 0; i < kStretch; ++i) {
            const QuadMask index = QuadMask{} + i;
            if (i < b0.count) storeFrame(wave, b0.start + i, lfo.run());
            if (i < firstPair) {
                const QuadFloat g = compDeEss.run(
                    strip::pair(loadFrame(io, b0.start + i), loadFrame(band, b1.start + i)),
                    strip::pair(loadFrame(st.level[0], i), loadFrame(st.level[1], i)), index < firstCounts);
                storeFrame(st.gain[0], i, strip::lowHalf(g));
                storeFrame(st.gain[1], i, strip::highHalf(g));
            }
            if (i < secondPair) {
                const QuadFloat g = gluePeak.run(strip::pair(loadFrame(io, b2.start + i), loadFrame(io, b3.start + i)),
                                                 strip::pair(loadFrame(st.level[2], i), loadFrame(st.level[3], i)),
                                                 index < secondCounts);
                storeFrame(st.gain[2], i, strip::lowHalf(g));
                storeFrame(st.gain[3], i, strip::highHalf(g));
            }
        }
        {
            const int32_t first = b0.count > 0 ? 0 : b1.count > 0 ? 1 : b2.count > 0 ? 2 : 3;
            const int32_t last = b3.count > 0 ? 3 : b2.count > 0 ? 2 : b1.count > 0 ? 1 : 0;
            if (b0.count + b1.count + b2.count + b3.count > 0)
                exp10SkippingZeros(st.gain[first], (last - first + 1) * 2 * kStretch);
        }
        for (int32_t i = 0; i < b2.count; ++i) {
            const int32_t f = b2.start + i;
            const StereoFloat x = glue.apply(loadFrame(st.gain[2], i), loadFrame(io, f));
            storeFrame(io, f, x);
            storeFrame(st.level[3], i, strip::levelInput(x));
        }
    }

    input[0].store(ch, &ChannelState::lowCut);
    input[1].store(ch, &ChannelState::bodyLow);
    input[2].store(ch, &ChannelState::bodyMid);
    input[3].store(ch, &ChannelState::midCut);
    split.store(ch, &ChannelState::sibilanceSplit);
    tone[0].store(ch, &ChannelState::presence);
    tone[1].store(ch, &ChannelState::air);
    compDeEss.store(comp, deEss);
    gluePeak.store(glue, peak);
    comp.store(ch, &ChannelState::compressor);
    deEss.store(ch, &ChannelState::deEsser);
    glue.store(ch, &ChannelState::glue);
    peak.store(ch, &ChannelState::peak);
    ch[0].smoothedSample = smoothed[0];
    ch[1].smoothedSample = smoothed[1];
    lfo.store(ch);

    // The delay and the reverb, last in the strip, over the whole chunk.
    delay(channels, block, io, frames);
    reverberateAndMix(reverbs, block, io, scratch.reverb.wet, scratch.reverb, frames);

    // The soft clipper, which bounds the output to ±1.2.
    const int32_t n = 2 * frames;
    f32::tanh(io, io, n);
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = io[2 * i] * 1.2f;
        right[i] = io[2 * i + 1] * 1.2f;
    }
}

void VocalEngine::process(float* left, float* right, int32_t n) noexcept {
    if (!prepared && !prepare(sampleRate)) return;  // no memory yet: the audio passes through untouched
    if (left == nullptr || right == nullptr || n <= 0) return;
    const ScopedFlushToZero flushToZero;
    if (knobChanges.load(std::memory_order_acquire) != appliedKnobChanges) updateSettings();

    const BlockValues block = blockValues();
    for (int32_t start = 0; start < n; start += ChunkScratch::kFrames) {
        const int32_t frames = std::min(ChunkScratch::kFrames, n - start);
        processStretch(left + start, right + start, frames, block);
    }
}

}  // namespace orvik
