#pragma once

// The strip one sample at a time, in the plainest form: every stage of one channel in order, left
// then right for each frame. Templated on its maths so that tests run it with the engine's own
// functions (the block-wise engine must match it bit for bit) and the benchmark runs it with the C
// library's (the cost the block-wise engine is measured against).
#include <cmath>
#include <cstdint>

#include "orvikvocal/engine/Float32Math.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik::reference {

// The engine's own functions, one value at a time.
struct EngineMath {
    static float log10(float x) noexcept { return f32::log10(x); }
    static float exp10(float x) noexcept { return f32::exp10(x); }
    static float sin(float x) noexcept { return f32::sin(x); }
    static float cos(float x) noexcept { return f32::cos(x); }
    static float tanh(float x) noexcept { return f32::tanh(x); }
};

// Level of a single sample; -120 dB at or below 1e-8.
template <typename Math = EngineMath>
float levelDb(float v) noexcept {
    const float magnitude = std::fabs(v);
    return magnitude > 0.00000001f ? 20.0f * Math::log10(magnitude) : -120.0f;
}

// Moves the envelope towards the sample's level (release when the level is not above it) and
// returns the gain; the caller applies it.
template <typename Math = EngineMath>
float runStage(CompressorStage& c, float v) noexcept {
    const float level = levelDb<Math>(v);
    const float coeff = level > c.envelopeDb ? c.attackCoeff : c.releaseCoeff;
    c.envelopeDb = c.envelopeDb + (level - c.envelopeDb) * coeff;
    const float over = c.envelopeDb - c.thresholdDb;
    if (over > 0.0f) return Math::exp10(((-over) * (1.0f - 1.0f / c.ratio)) / 20.0f);
    return 1.0f;
}

inline float runSection(BiquadSection& s, float u) noexcept {
    const float y = s.b0 * u + s.z1;
    s.z1 = (s.b1 * u - s.a1 * y) + s.z2;
    s.z2 = s.b2 * u - s.a2 * y;
    return y;
}

template <typename Math = EngineMath>
float processFrame(float fs, const BlockValues& block, ChannelState& ch, ReverbState& rv, float x, bool left) noexcept {
    const float u1 = runSection(ch.lowCut, x);
    const float u2 = runSection(ch.bodyLow, u1);
    const float u3 = runSection(ch.bodyMid, u2);
    const float u4 = runSection(ch.midCut, u3);

    float g = runStage<Math>(ch.compressor, u4);
    const float c1 = (g * u4) * ch.compressor.makeupGain;
    const float s = runSection(ch.sibilanceSplit, c1);
    g = runStage<Math>(ch.deEsser, s);
    const float d = (g * s) * ch.deEsser.makeupGain + (c1 - s);
    const float u5 = runSection(ch.presence, d);
    const float u6 = runSection(ch.air, u5);
    g = runStage<Math>(ch.glue, u6);
    const float c3 = (u6 * g) * ch.glue.makeupGain;
    g = runStage<Math>(ch.peak, c3);
    const float c4 = (g * c3) * ch.peak.makeupGain;

    float p = 1.2566371f / fs + ch.lfoPhase;
    if (p > 6.2831855f) p = p - 6.2831855f;
    ch.lfoPhase = p;
    const float sine = Math::sin((left ? 0.0f : 1.7f) + p);
    const float v = Math::cos(((sine * 0.5f + 0.5f) * (fs * 0.0025f)) * 0.01f);
    const float depth = block.modulationDepth;
    const float target = (v * c4) * depth + (1.0f - depth) * c4;
    ch.smoothedSample = (target - ch.smoothedSample) * ch.smoothingCoeff + ch.smoothedSample;
    const float m = ch.smoothedSample;

    const int32_t n = ch.delayLine.size();
    int32_t r = ch.delayWriteIndex - block.delaySamples;
    while (r < 0) r += n;
    const float e = ch.delayLine[r];
    ch.delayLine[ch.delayWriteIndex] = block.delayFeedback * e + m;
    ch.delayWriteIndex = (ch.delayWriteIndex + 1) % n;
    const float w = (1.0f - block.delayMix) * m + block.delayMix * e;

    const float in = 0.7f * w;
    float sum = 0.0f;
    for (int j = 0; j < ReverbState::kNumCombs; ++j) {
        float& slot = rv.combBuffer[j][rv.combIndex[j]];
        const float o = slot;
        sum = sum + o;
        rv.combFilterState[j] = (1.0f - rv.damping) * o + rv.damping * rv.combFilterState[j];
        slot = rv.combFilterState[j] * rv.combFeedback + in;
        rv.combIndex[j] = (rv.combIndex[j] + 1) % rv.combLength[j];
    }
    float& ap0 = rv.allpassBuffer[0][rv.allpassIndex[0]];
    const float b0 = ap0;
    const float v0 = sum * 0.25f + b0 * 0.5f;
    ap0 = v0;
    const float a = b0 - v0 * 0.5f;
    rv.allpassIndex[0] = (rv.allpassIndex[0] + 1) % rv.allpassLength[0];
    float& ap1 = rv.allpassBuffer[1][rv.allpassIndex[1]];
    const float b1 = ap1;
    const float v1 = b1 * 0.5f + a;
    ap1 = v1;
    const float wet = b1 - v1 * 0.5f;
    rv.allpassIndex[1] = (rv.allpassIndex[1] + 1) % rv.allpassLength[1];

    const float mixed = (wet * block.reverbMix) + (1.0f - 0.85f * block.reverbMix) * w;
    return Math::tanh((mixed * block.outputGain) / 1.2f) * 1.2f;
}

// One block through a prepared engine's memories, in place, frame by frame. Knob changes must
// have been applied (updateSettings) beforehand.
template <typename Math = EngineMath>
void processBlock(VocalEngine& engine, float* left, float* right, int32_t n) noexcept {
    const BlockValues block = engine.blockValues();
    for (int32_t f = 0; f < n; ++f) {
        const float xl = std::isfinite(left[f]) ? left[f] : 0.0f;
        left[f] = processFrame<Math>(engine.sampleRate, block, engine.channels[0], engine.reverbs[0], xl, true);
        const float xr = std::isfinite(right[f]) ? right[f] : 0.0f;
        right[f] = processFrame<Math>(engine.sampleRate, block, engine.channels[1], engine.reverbs[1], xr, false);
    }
}

}  // namespace orvik::reference
