// The strip, run stage by stage over stretches of a block. Every stage depends only on its own
// memory and on its input sequence, so each can run over a whole stretch before the next starts:
// the recurrences (sections, envelopes, oscillator, smoother, delay, reverb) stay sample by
// sample, both channels side by side, while the level detection, the gain conversion, the
// modulation, the mixing and the soft clipper become array operations. The samples are exactly
// those of running every stage for one sample before the next sample.
#include <algorithm>
#include <cmath>

#include "orvikvocal/engine/FlushToZero.h"
#include "orvikvocal/engine/Float32Math.h"
#include "orvikvocal/engine/MathConstants.h"
#include "orvikvocal/engine/StereoFloat.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {
namespace {

using Section = BiquadSection ChannelState::*;
using Stage = CompressorStage ChannelState::*;

// A value of each channel's record, side by side.
template <typename Record, typename Member>
StereoFloat both(const Record (&records)[2], Member member) noexcept
{
    return stereo(records[0].*member, records[1].*member);
}

// Transposed direct form II, both channels; the state words are updated from their old values.
struct StereoSection {
    StereoFloat b0, b1, b2, a1, a2, z1, z2;

    void load(const BiquadSection& l, const BiquadSection& r) noexcept
    {
        b0 = stereo(l.b0, r.b0);
        b1 = stereo(l.b1, r.b1);
        b2 = stereo(l.b2, r.b2);
        a1 = stereo(l.a1, r.a1);
        a2 = stereo(l.a2, r.a2);
        z1 = stereo(l.z1, r.z1);
        z2 = stereo(l.z2, r.z2);
    }

    void storeState(BiquadSection& l, BiquadSection& r) const noexcept
    {
        l.z1 = z1[0];
        r.z1 = z1[1];
        l.z2 = z2[0];
        r.z2 = z2[1];
    }

    StereoFloat run(StereoFloat u) noexcept
    {
        const StereoFloat y = b0 * u + z1;
        z1 = (b1 * u - a1 * y) + z2;
        z2 = b2 * u - a2 * y;
        return y;
    }
};

// Runs the stretch through the sections in order.
template <int N>
void filter(ChannelState (&channels)[2], const Section (&sections)[N], float* io,
            int32_t frames) noexcept
{
    StereoSection s[N];
    for (int k = 0; k < N; ++k)
        s[k].load(channels[0].*sections[k], channels[1].*sections[k]);
    for (int32_t i = 0; i < frames; ++i) {
        StereoFloat v = loadFrame(io, i);
        for (int k = 0; k < N; ++k)
            v = s[k].run(v);
        storeFrame(io, i, v);
    }
    for (int k = 0; k < N; ++k)
        s[k].storeState(channels[0].*sections[k], channels[1].*sections[k]);
}

// 10^x in place over n values of which many are usually 0 (a stage at or below its threshold):
// groups of zeros become 1, 10^0 exactly, and only the runs between them are evaluated.
void exp10SkippingZeros(float* x, int32_t n) noexcept
{
    constexpr int32_t kGroup = 8;
    int32_t run = -1;  // start of the run waiting for exp10
    for (int32_t k = 0; k < n; k += kGroup) {
        const int32_t end = std::min(n, k + kGroup);
        bool zeros = true;
        for (int32_t j = k; j < end; ++j)
            zeros = zeros && x[j] == 0.0f;
        if (!zeros) {
            if (run < 0)
                run = k;
            continue;
        }
        if (run >= 0) {
            f32::exp10(x + run, x + run, k - run);
            run = -1;
        }
        std::fill(x + k, x + end, 1.0f);
    }
    if (run >= 0)
        f32::exp10(x + run, x + run, n - run);
}

// The gains a compressor stage gives for the signal `v`: its level in dB (-120 at or below 1e-8),
// the envelope moving towards it (release when the level is not above it), and 10^(-over (1 -
// 1/ratio) / 20) above the threshold, 1 otherwise. The caller applies the gains.
void computeGains(ChannelState (&channels)[2], Stage stage, const float* v, float* gain,
                  int32_t frames) noexcept
{
    // Only levels above 1e-8 are taken; the others (silence above all) ask log10 for 1.
    const int32_t n = 2 * frames;
    for (int32_t k = 0; k < n; ++k) {
        const float magnitude = std::fabs(v[k]);
        gain[k] = magnitude > 0.00000001f ? magnitude : 1.0f;
    }
    f32::log10(gain, gain, n);

    // The envelopes; `gain` turns from log10 of the levels into the exponents of the gains. Both
    // candidate envelopes are computed and one is kept, which takes the comparison off the
    // recurrence's critical path (each lane's operations are those of the chosen coefficient).
    const CompressorStage& left = channels[0].*stage;
    const CompressorStage& right = channels[1].*stage;
    const StereoFloat attack = stereo(left.attackCoeff, right.attackCoeff);
    const StereoFloat release = stereo(left.releaseCoeff, right.releaseCoeff);
    const StereoFloat threshold = stereo(left.thresholdDb, right.thresholdDb);
    const StereoFloat slope = stereo(1.0f - 1.0f / left.ratio, 1.0f - 1.0f / right.ratio);
    const StereoFloat floor = stereo(0.00000001f);
    const StereoFloat silent = stereo(-120.0f);
    const StereoFloat zero = stereo(0.0f);
    StereoFloat envelope = stereo(left.envelopeDb, right.envelopeDb);
    for (int32_t i = 0; i < frames; ++i) {
        const StereoFloat level =
            select(absolute(loadFrame(v, i)) > floor, stereo(20.0f) * loadFrame(gain, i), silent);
        const StereoFloat distance = level - envelope;
        const StereoFloat attacked = envelope + distance * attack;
        const StereoFloat released = envelope + distance * release;
        envelope = select(level > envelope, attacked, released);
        const StereoFloat over = envelope - threshold;
        storeFrame(gain, i, select(over > zero, ((-over) * slope) / stereo(20.0f), zero));
    }
    (channels[0].*stage).envelopeDb = envelope[0];
    (channels[1].*stage).envelopeDb = envelope[1];

    exp10SkippingZeros(gain, n);
}

// A compressor stage applied with its makeup gain. (The product's operands commute exactly, so
// one form serves every stage.)
void compress(ChannelState (&channels)[2], Stage stage, float* io, float* gain,
              int32_t frames) noexcept
{
    computeGains(channels, stage, io, gain, frames);
    const StereoFloat makeup = stereo((channels[0].*stage).makeupGain, (channels[1].*stage).makeupGain);
    for (int32_t i = 0; i < frames; ++i)
        storeFrame(io, i, (loadFrame(gain, i) * loadFrame(io, i)) * makeup);
}

// Only the band above the split is reduced; the rest of the signal passes unchanged.
void deEss(ChannelState (&channels)[2], float* io, float* band, float* gain, int32_t frames) noexcept
{
    std::copy(io, io + 2 * frames, band);
    filter<1>(channels, {&ChannelState::sibilanceSplit}, band, frames);
    computeGains(channels, &ChannelState::deEsser, band, gain, frames);
    const StereoFloat makeup = stereo(channels[0].deEsser.makeupGain, channels[1].deEsser.makeupGain);
    for (int32_t i = 0; i < frames; ++i) {
        const StereoFloat s = loadFrame(band, i);
        storeFrame(io, i, (loadFrame(gain, i) * s) * makeup + (loadFrame(io, i) - s));
    }
}

// A 0.2 Hz oscillator sways the level by up to the modulation depth; a one-pole smoother at
// 2020 Hz follows.
void modulate(ChannelState (&channels)[2], float rate, const BlockValues& block, float* io,
              float* wave, int32_t frames) noexcept
{
    const int32_t n = 2 * frames;
    const StereoFloat step = stereo(1.2566371f / rate);
    const StereoFloat twoPi = stereo(kTwoPi);
    const StereoFloat offset = stereo(0.0f, 1.7f);  // radians; the right runs ahead
    StereoFloat phase = both(channels, &ChannelState::lfoPhase);
    for (int32_t i = 0; i < frames; ++i) {
        const StereoFloat p = step + phase;
        phase = select(p > twoPi, p - twoPi, p);
        storeFrame(wave, i, offset + phase);
    }
    channels[0].lfoPhase = phase[0];
    channels[1].lfoPhase = phase[1];

    f32::sin(wave, wave, n);
    const float span = rate * 0.0025f;
    for (int32_t k = 0; k < n; ++k)
        wave[k] = ((wave[k] * 0.5f + 0.5f) * span) * 0.01f;
    f32::cos(wave, wave, n);
    const float depth = block.modulationDepth;
    const float rest = 1.0f - depth;
    for (int32_t k = 0; k < n; ++k)
        wave[k] = (wave[k] * io[k]) * depth + rest * io[k];

    const StereoFloat coeff = both(channels, &ChannelState::smoothingCoeff);
    StereoFloat smoothed = both(channels, &ChannelState::smoothedSample);
    for (int32_t i = 0; i < frames; ++i) {
        smoothed = (loadFrame(wave, i) - smoothed) * coeff + smoothed;
        storeFrame(io, i, smoothed);
    }
    channels[0].smoothedSample = smoothed[0];
    channels[1].smoothedSample = smoothed[1];
}

// Echoes repeat delaySamples apart, each delayFeedback times the previous; the read precedes the
// write.
void delay(ChannelState (&channels)[2], const BlockValues& block, float* io, int32_t frames) noexcept
{
    const float dry = 1.0f - block.delayMix;
    for (int c = 0; c < 2; ++c) {
        ChannelState& ch = channels[c];
        float* line = ch.delayLine.data();
        const int32_t length = ch.delayLine.size();
        int32_t write = ch.delayWriteIndex;
        int32_t read = write - block.delaySamples;
        while (read < 0)
            read += length;
        for (int32_t k = c; k < 2 * frames; k += 2) {
            const float m = io[k];
            const float e = line[read];
            line[write] = block.delayFeedback * e + m;
            if (++write == length)
                write = 0;
            if (++read == length)
                read = 0;
            io[k] = dry * m + block.delayMix * e;
        }
        ch.delayWriteIndex = write;
    }
}

// Calls visit(samples, first, count) for the one or two runs of a ring that frames [0, n) cover
// from position `at` on (n <= length): frame `first + m` is samples[m]. Returns the position
// after them.
template <typename Visit>
int32_t forRuns(float* ring, int32_t length, int32_t at, int32_t n, Visit&& visit) noexcept
{
    const int32_t first = std::min(n, length - at);
    visit(ring + at, 0, first);
    if (first < n)
        visit(ring, first, n - first);
    return at + n < length ? at + n : at + n - length;
}

// The reverb over a stretch shorter than every ring, so that each comb and allpass reads only
// what earlier stretches wrote: everything but the combs' damping memories streams over the
// stretch, and those eight recurrences run side by side in one loop. Each sample gets exactly
// the operations of the combs summed in order into the two allpasses, one sample at a time.
void reverberate(ReverbState (&reverbs)[2], const float* io, float* wet,
                 ChunkScratch::ReverbWork& w, int32_t frames) noexcept
{
    constexpr int kCombs = ReverbState::kNumCombs;
    for (int c = 0; c < 2; ++c) {
        ReverbState& rv = reverbs[c];
        const float keep = 1.0f - rv.damping;
        float* sum = w.sum[c];
        for (int32_t i = 0; i < frames; ++i)
            sum[i] = 0.0f;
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
        for (int j = 0; j < kCombs; ++j)
            state[c][j] = reverbs[c].combFilterState[j];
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
        for (int32_t i = 0; i < frames; ++i)
            in[i] = 0.7f * io[2 * i + c];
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
        for (int32_t i = 0; i < frames; ++i)
            wet[2 * i + c] = sum[i];
    }
}

// The reverb's wet signal joins the dry one, which falls by 0.85 of the reverb mix; then the
// output gain and the soft clipper, which bounds the output to ±1.2.
void reverberateAndClip(ReverbState (&reverbs)[2], const BlockValues& block, float* io, float* wet,
                        ChunkScratch::ReverbWork& w, int32_t frames) noexcept
{
    reverberate(reverbs, io, wet, w, frames);

    const int32_t n = 2 * frames;
    const float dryLevel = 1.0f - 0.85f * block.reverbMix;
    for (int32_t k = 0; k < n; ++k) {
        const float mixed = (wet[k] * block.reverbMix) + dryLevel * io[k];
        io[k] = (mixed * block.outputGain) / 1.2f;
    }
    f32::tanh(io, io, n);
    for (int32_t k = 0; k < n; ++k)
        io[k] = io[k] * 1.2f;
}

}  // namespace

void VocalEngine::processStretch(float* left, float* right, int32_t frames,
                                 const BlockValues& block) noexcept
{
    float* io = scratch.signal;
    float* work = scratch.work;
    for (int32_t i = 0; i < frames; ++i) {
        // A non-finite sample would stay in every memory of the strip until reset.
        io[2 * i] = std::isfinite(left[i]) ? left[i] : 0.0f;
        io[2 * i + 1] = std::isfinite(right[i]) ? right[i] : 0.0f;
    }

    filter<4>(channels, {&ChannelState::lowCut, &ChannelState::bodyLow, &ChannelState::bodyMid,
                         &ChannelState::midCut},
              io, frames);
    compress(channels, &ChannelState::compressor, io, work, frames);
    deEss(channels, io, scratch.band, work, frames);
    filter<2>(channels, {&ChannelState::presence, &ChannelState::air}, io, frames);
    compress(channels, &ChannelState::glue, io, work, frames);
    compress(channels, &ChannelState::peak, io, work, frames);
    modulate(channels, sampleRate, block, io, work, frames);
    delay(channels, block, io, frames);
    reverberateAndClip(reverbs, block, io, work, scratch.reverb, frames);

    for (int32_t i = 0; i < frames; ++i) {
        left[i] = io[2 * i];
        right[i] = io[2 * i + 1];
    }
}

void VocalEngine::process(float* left, float* right, int32_t n) noexcept
{
    if (!prepared && !prepare(sampleRate))
        return;  // no memory yet: the audio passes through untouched
    if (left == nullptr || right == nullptr || n <= 0)
        return;
    const ScopedFlushToZero flushToZero;
    if (knobChanges.load(std::memory_order_acquire) != appliedKnobChanges)
        updateSettings();

    const BlockValues block = blockValues();
    for (int32_t start = 0; start < n; start += ChunkScratch::kFrames) {
        const int32_t frames = std::min(ChunkScratch::kFrames, n - start);
        processStretch(left + start, right + start, frames, block);
    }
}

}  // namespace orvik
