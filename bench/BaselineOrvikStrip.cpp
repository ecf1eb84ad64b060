// A frozen copy of the engine's block-wise strip (orvikvocal/engine/ChannelStrip.cpp) as it was
// before its recurrences were overlapped: the benchmark's baseline. Not to be changed with the
// engine.
#include "BaselineOrvikStrip.h"

#include <algorithm>
#include <cmath>

#include "orvikvocal/engine/FlushToZero.h"
#include "orvikvocal/engine/Float32Math.h"
#include "orvikvocal/engine/MathConstants.h"
#include "orvikvocal/engine/StereoFloat.h"

namespace orvik::baseline {
namespace {

// The maths on the instruction set the strip used then: AVX2 where the processor has it, else
// SSE2 (later paths are not the baseline's).
namespace math {
f32::simd::Path path() noexcept {
    using f32::simd::Path;
    static const Path chosen = f32::simd::isAvailable(Path::avx2) ? Path::avx2 : Path::sse2;
    return chosen;
}
void log10(const float* in, float* out, int32_t n) noexcept { f32::simd::log10(path(), in, out, n); }
void exp10(const float* in, float* out, int32_t n) noexcept { f32::simd::exp10(path(), in, out, n); }
void sin(const float* in, float* out, int32_t n) noexcept { f32::simd::sin(path(), in, out, n); }
void cos(const float* in, float* out, int32_t n) noexcept { f32::simd::cos(path(), in, out, n); }
void tanh(const float* in, float* out, int32_t n) noexcept { f32::simd::tanh(path(), in, out, n); }
}  // namespace math

using Section = BiquadSection ChannelState::*;
using Stage = CompressorStage ChannelState::*;

// A value of each channel's record, side by side.
template <typename Record, typename Member>
StereoFloat both(const Record (&records)[2], Member member) noexcept {
    return stereo(records[0].*member, records[1].*member);
}

// Transposed direct form II, both channels; the state words are updated from their old values.
struct StereoSection {
    StereoFloat b0, b1, b2, a1, a2, z1, z2;

    void load(const BiquadSection& l, const BiquadSection& r) noexcept {
        b0 = stereo(l.b0, r.b0);
        b1 = stereo(l.b1, r.b1);
        b2 = stereo(l.b2, r.b2);
        a1 = stereo(l.a1, r.a1);
        a2 = stereo(l.a2, r.a2);
        z1 = stereo(l.z1, r.z1);
        z2 = stereo(l.z2, r.z2);
    }

    void storeState(BiquadSection& l, BiquadSection& r) const noexcept {
        l.z1 = z1[0];
        r.z1 = z1[1];
        l.z2 = z2[0];
        r.z2 = z2[1];
    }

    StereoFloat run(StereoFloat u) noexcept {
        const StereoFloat y = b0 * u + z1;
        z1 = (b1 * u - a1 * y) + z2;
        z2 = b2 * u - a2 * y;
        return y;
    }
};

// Runs the stretch through the sections in order.
template <int N>
void filter(ChannelState (&channels)[2], const Section (&sections)[N], float* io, int32_t frames) noexcept {
    StereoSection s[N];
    for (int k = 0; k < N; ++k) s[k].load(channels[0].*sections[k], channels[1].*sections[k]);
    for (int32_t i = 0; i < frames; ++i) {
        StereoFloat v = loadFrame(io, i);
        for (int k = 0; k < N; ++k) v = s[k].run(v);
        storeFrame(io, i, v);
    }
    for (int k = 0; k < N; ++k) s[k].storeState(channels[0].*sections[k], channels[1].*sections[k]);
}

// The gains a compressor stage gives for the signal `v`: its level in dB (-120 at or below 1e-8),
// the envelope moving towards it (release when the level is not above it), and 10^(-over (1 -
// 1/ratio) / 20) above the threshold, 1 otherwise. The caller applies the gains.
void computeGains(ChannelState (&channels)[2], Stage stage, const float* v, float* gain, int32_t frames) noexcept {
    // Only levels above 1e-8 are taken; the others (silence above all) ask log10 for 1.
    const int32_t n = 2 * frames;
    for (int32_t k = 0; k < n; ++k) {
        const float magnitude = std::fabs(v[k]);
        gain[k] = magnitude > 0.00000001f ? magnitude : 1.0f;
    }
    math::log10(gain, gain, n);
    for (int32_t k = 0; k < n; ++k) gain[k] = std::fabs(v[k]) > 0.00000001f ? 20.0f * gain[k] : -120.0f;

    // The envelopes; `gain` turns from levels into the envelopes' distances over the thresholds.
    const CompressorStage& left = channels[0].*stage;
    const CompressorStage& right = channels[1].*stage;
    const StereoFloat attack = stereo(left.attackCoeff, right.attackCoeff);
    const StereoFloat release = stereo(left.releaseCoeff, right.releaseCoeff);
    const StereoFloat threshold = stereo(left.thresholdDb, right.thresholdDb);
    StereoFloat envelope = stereo(left.envelopeDb, right.envelopeDb);
    for (int32_t i = 0; i < frames; ++i) {
        const StereoFloat level = loadFrame(gain, i);
        const StereoFloat coeff = select(level > envelope, attack, release);
        envelope = envelope + (level - envelope) * coeff;
        storeFrame(gain, i, envelope - threshold);
    }
    (channels[0].*stage).envelopeDb = envelope[0];
    (channels[1].*stage).envelopeDb = envelope[1];

    // 10^0 is exactly 1: the gain of a stage at or below its threshold.
    const StereoFloat slope = stereo(1.0f - 1.0f / left.ratio, 1.0f - 1.0f / right.ratio);
    const StereoFloat zero = stereo(0.0f);
    for (int32_t i = 0; i < frames; ++i) {
        const StereoFloat over = loadFrame(gain, i);
        storeFrame(gain, i, select(over > zero, ((-over) * slope) / stereo(20.0f), zero));
    }
    math::exp10(gain, gain, n);
}

// A compressor stage applied with its makeup gain. (The product's operands commute exactly, so
// one form serves every stage.)
void compress(ChannelState (&channels)[2], Stage stage, float* io, float* gain, int32_t frames) noexcept {
    computeGains(channels, stage, io, gain, frames);
    const StereoFloat makeup = stereo((channels[0].*stage).makeupGain, (channels[1].*stage).makeupGain);
    for (int32_t i = 0; i < frames; ++i) storeFrame(io, i, (loadFrame(gain, i) * loadFrame(io, i)) * makeup);
}

// Only the band above the split is reduced; the rest of the signal passes unchanged.
void deEss(ChannelState (&channels)[2], float* io, float* band, float* gain, int32_t frames) noexcept {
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
void modulate(ChannelState (&channels)[2], float rate, const BlockValues& block, float* io, float* wave,
              int32_t frames) noexcept {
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

    math::sin(wave, wave, n);
    const float span = rate * 0.0025f;
    for (int32_t k = 0; k < n; ++k) wave[k] = ((wave[k] * 0.5f + 0.5f) * span) * 0.01f;
    math::cos(wave, wave, n);
    const float depth = block.modulationDepth;
    const float rest = 1.0f - depth;
    for (int32_t k = 0; k < n; ++k) wave[k] = (wave[k] * io[k]) * depth + rest * io[k];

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
void delay(ChannelState (&channels)[2], const BlockValues& block, float* io, int32_t frames) noexcept {
    const float dry = 1.0f - block.delayMix;
    for (int c = 0; c < 2; ++c) {
        ChannelState& ch = channels[c];
        float* line = ch.delayLine.data();
        const int32_t length = ch.delayLine.size();
        int32_t write = ch.delayWriteIndex;
        int32_t read = write - block.delaySamples;
        while (read < 0) read += length;
        for (int32_t k = c; k < 2 * frames; k += 2) {
            const float m = io[k];
            const float e = line[read];
            line[write] = block.delayFeedback * e + m;
            if (++write == length) write = 0;
            if (++read == length) read = 0;
            io[k] = dry * m + block.delayMix * e;
        }
        ch.delayWriteIndex = write;
    }
}

// The running positions and filter memories of one channel's reverb, in locals for the loop.
struct ReverbCursor {
    float* comb[ReverbState::kNumCombs];
    int32_t combIndex[ReverbState::kNumCombs];
    float combState[ReverbState::kNumCombs];
    float* allpass[ReverbState::kNumAllpasses];
    int32_t allpassIndex[ReverbState::kNumAllpasses];

    explicit ReverbCursor(ReverbState& rv) noexcept {
        for (int j = 0; j < ReverbState::kNumCombs; ++j) {
            comb[j] = rv.combBuffer[j].data();
            combIndex[j] = rv.combIndex[j];
            combState[j] = rv.combFilterState[j];
        }
        for (int j = 0; j < ReverbState::kNumAllpasses; ++j) {
            allpass[j] = rv.allpassBuffer[j].data();
            allpassIndex[j] = rv.allpassIndex[j];
        }
    }

    void storeInto(ReverbState& rv) const noexcept {
        for (int j = 0; j < ReverbState::kNumCombs; ++j) {
            rv.combIndex[j] = combIndex[j];
            rv.combFilterState[j] = combState[j];
        }
        for (int j = 0; j < ReverbState::kNumAllpasses; ++j) rv.allpassIndex[j] = allpassIndex[j];
    }
};

// One sample of one channel's reverb: four damped combs summed in order into two allpasses.
inline float reverbSample(const ReverbState& rv, ReverbCursor& at, float keep, float in) noexcept {
    float sum = 0.0f;
    for (int j = 0; j < ReverbState::kNumCombs; ++j) {
        float& slot = at.comb[j][at.combIndex[j]];
        const float o = slot;
        sum = sum + o;
        at.combState[j] = keep * o + rv.damping * at.combState[j];
        slot = at.combState[j] * rv.combFeedback + in;
        if (++at.combIndex[j] == rv.combLength[j]) at.combIndex[j] = 0;
    }

    float& first = at.allpass[0][at.allpassIndex[0]];
    const float b0 = first;
    const float v0 = sum * 0.25f + b0 * 0.5f;
    first = v0;
    const float a = b0 - v0 * 0.5f;
    if (++at.allpassIndex[0] == rv.allpassLength[0]) at.allpassIndex[0] = 0;

    float& second = at.allpass[1][at.allpassIndex[1]];
    const float b1 = second;
    const float v1 = b1 * 0.5f + a;
    second = v1;
    if (++at.allpassIndex[1] == rv.allpassLength[1]) at.allpassIndex[1] = 0;
    return b1 - v1 * 0.5f;
}

// The reverb's wet signal joins the dry one, which falls by 0.85 of the reverb mix; then the
// output gain and the soft clipper, which bounds the output to ±1.2.
void reverberateAndClip(ReverbState (&reverbs)[2], const BlockValues& block, float* io, float* wet,
                        int32_t frames) noexcept {
    ReverbCursor at[2] = {ReverbCursor(reverbs[0]), ReverbCursor(reverbs[1])};
    const float keep[2] = {1.0f - reverbs[0].damping, 1.0f - reverbs[1].damping};
    for (int32_t k = 0; k < 2 * frames; k += 2) {
        wet[k] = reverbSample(reverbs[0], at[0], keep[0], 0.7f * io[k]);
        wet[k + 1] = reverbSample(reverbs[1], at[1], keep[1], 0.7f * io[k + 1]);
    }
    at[0].storeInto(reverbs[0]);
    at[1].storeInto(reverbs[1]);

    const int32_t n = 2 * frames;
    const float dryLevel = 1.0f - 0.85f * block.reverbMix;
    for (int32_t k = 0; k < n; ++k) {
        const float mixed = (wet[k] * block.reverbMix) + dryLevel * io[k];
        io[k] = (mixed * block.outputGain) / 1.2f;
    }
    math::tanh(io, io, n);
    for (int32_t k = 0; k < n; ++k) io[k] = io[k] * 1.2f;
}

void processStretch(VocalEngine& engine, Scratch& scratch, float* left, float* right, int32_t frames,
                    const BlockValues& block) noexcept {
    ChannelState(&channels)[2] = engine.channels;
    float* io = scratch.signal;
    float* work = scratch.work;
    for (int32_t i = 0; i < frames; ++i) {
        io[2 * i] = std::isfinite(left[i]) ? left[i] : 0.0f;
        io[2 * i + 1] = std::isfinite(right[i]) ? right[i] : 0.0f;
    }

    filter<4>(channels, {&ChannelState::lowCut, &ChannelState::bodyLow, &ChannelState::bodyMid, &ChannelState::midCut},
              io, frames);
    compress(channels, &ChannelState::compressor, io, work, frames);
    deEss(channels, io, scratch.band, work, frames);
    filter<2>(channels, {&ChannelState::presence, &ChannelState::air}, io, frames);
    compress(channels, &ChannelState::glue, io, work, frames);
    compress(channels, &ChannelState::peak, io, work, frames);
    modulate(channels, engine.sampleRate, block, io, work, frames);
    delay(channels, block, io, frames);
    reverberateAndClip(engine.reverbs, block, io, work, frames);

    for (int32_t i = 0; i < frames; ++i) {
        left[i] = io[2 * i];
        right[i] = io[2 * i + 1];
    }
}

}  // namespace

void process(VocalEngine& engine, Scratch& scratch, float* left, float* right, int32_t n) noexcept {
    if (!engine.prepared && !engine.prepare(engine.sampleRate)) return;
    if (left == nullptr || right == nullptr || n <= 0) return;
    const ScopedFlushToZero flushToZero;
    const BlockValues block = engine.blockValues();
    for (int32_t start = 0; start < n; start += Scratch::kFrames) {
        const int32_t frames = std::min(Scratch::kFrames, n - start);
        processStretch(engine, scratch, left + start, right + start, frames, block);
    }
}

}  // namespace orvik::baseline
