// The per-sample strip of one channel and the block loop around it.
#include <cmath>

#include "orvikvocal/engine/Float32Math.h"
#include "orvikvocal/engine/StripSteps.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kRightPhaseOffset = 1.7f;  // radians

}  // namespace

float processFrame(VocalEngine& engine, const BlockValues& block, ChannelState& ch,
                   ReverbState& rv, float x, bool left) noexcept
{
    const float fs = engine.sampleRate;

    const float u1 = runSection(ch.lowCut, x);
    const float u2 = runSection(ch.bodyLow, u1);
    const float u3 = runSection(ch.bodyMid, u2);
    const float u4 = runSection(ch.midCut, u3);

    float g = runStage(ch.compressor, u4);
    const float c1 = (g * u4) * ch.compressor.makeupGain;

    // Only the band above the split is reduced; the rest of c1 passes unchanged.
    const float s = runSection(ch.sibilanceSplit, c1);
    g = runStage(ch.deEsser, s);
    const float d = (g * s) * ch.deEsser.makeupGain + (c1 - s);

    const float u5 = runSection(ch.presence, d);
    const float u6 = runSection(ch.air, u5);

    g = runStage(ch.glue, u6);
    const float c3 = (u6 * g) * ch.glue.makeupGain;
    g = runStage(ch.peak, c3);
    const float c4 = (g * c3) * ch.peak.makeupGain;

    // 0.2 Hz oscillator; the right channel runs 1.7 rad ahead.
    float p = 1.2566371f / fs + ch.lfoPhase;
    if (p > kTwoPi)
        p = p - kTwoPi;
    ch.lfoPhase = p;
    const float offset = left ? 0.0f : kRightPhaseOffset;
    const float sine = f32::sin(offset + p);

    const float v = f32::cos(((sine * 0.5f + 0.5f) * (fs * 0.0025f)) * 0.01f);
    const float depth = block.modulationDepth;
    const float target = (v * c4) * depth + (1.0f - depth) * c4;
    ch.smoothedSample = (target - ch.smoothedSample) * ch.smoothingCoeff + ch.smoothedSample;
    const float m = ch.smoothedSample;

    // Echoes repeat delaySamples apart, each 0.41 times the previous; the read precedes the write.
    const int32_t n = ch.delayLine.size();
    int32_t r = ch.delayWriteIndex - block.delaySamples;
    while (r < 0)
        r += n;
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

    // The dry level falls by 0.85 of the reverb mix; the soft clipper bounds the output to ±1.2.
    const float mixed = (wet * block.reverbMix) + (1.0f - 0.85f * block.reverbMix) * w;
    return f32::tanh((mixed * block.outputGain) / 1.2f) * 1.2f;
}

void VocalEngine::process(float* left, float* right, int32_t n) noexcept
{
    if (!prepared && !prepare(sampleRate))
        return;  // no memory yet: the audio passes through untouched
    if (left == nullptr || right == nullptr || n <= 0)
        return;
    if (knobChanges.load(std::memory_order_acquire) != appliedKnobChanges)
        updateSettings();

    const BlockValues block = blockValues();
    ChannelState& leftChannel = channels[0];
    ChannelState& rightChannel = channels[1];
    for (int32_t f = 0; f < n; ++f) {
        // A non-finite sample would stay in every memory of the strip until reset.
        const float xl = std::isfinite(left[f]) ? left[f] : 0.0f;
        left[f] = processFrame(*this, block, leftChannel, reverbs[0], xl, true);
        const float xr = std::isfinite(right[f]) ? right[f] : 0.0f;
        right[f] = processFrame(*this, block, rightChannel, reverbs[1], xr, false);
    }
}

}  // namespace orvik
