// Knob values to filter coefficients, compressor settings and per-block values.
#include <algorithm>
#include <cmath>

#include "orvikvocal/engine/Float32Math.h"
#include "orvikvocal/engine/MathConstants.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {

bool isHomePosition(float k) noexcept { return std::fabs(k - kKnobHome) < 0.02f; }

void designBiquad(BiquadSection& s, BiquadShape shape, float sn, float cs, float alpha, float gain) noexcept {
    // Audio EQ Cookbook forms, every numerator multiplied by one reciprocal of a0.
    switch (shape) {
        case BiquadShape::highPass: {
            const float inv = 1.0f / (alpha + 1.0f);
            s.b0 = ((cs + 1.0f) * 0.5f) * inv;
            s.b1 = (-(cs + 1.0f)) * inv;
            s.b2 = s.b0;
            s.a1 = (cs * (-2.0f)) * inv;
            s.a2 = (1.0f - alpha) * inv;
            break;
        }
        case BiquadShape::peaking: {
            const float a = gain;
            const float inv = 1.0f / (alpha / a + 1.0f);
            s.b0 = (alpha * a + 1.0f) * inv;
            s.b1 = (cs * (-2.0f)) * inv;
            s.b2 = (1.0f - alpha * a) * inv;
            s.a1 = s.b1;
            s.a2 = (1.0f - alpha / a) * inv;
            break;
        }
        case BiquadShape::highShelf: {
            // The cookbook shelf with 2 sqrt(A) alpha taken as sqrt(A) sin w0.
            const float a = gain;
            const float ap = a + 1.0f;
            const float am = a - 1.0f;
            const float k = cs * am;
            const float t = std::sqrt(a) * sn;
            const float base = ap - k;
            const float inv = 1.0f / (base + t);
            s.b0 = ((t + (k + ap)) * a) * inv;
            s.b1 = ((a * (-2.0f)) * (am + ap * cs)) * inv;
            s.b2 = (((k + ap) - t) * a) * inv;
            s.a1 = ((am - ap * cs) * 2.0f) * inv;
            s.a2 = (base - t) * inv;
            break;
        }
    }
}

float timeCoefficient(float seconds, float rate) noexcept {
    const float d = seconds * rate + 1.0f;
    const float q = -1.0f / d;
    return 1.0f - f32::exp(q);
}

StripSettings deriveStripSettings(const float (&knobs)[kNumKnobs]) noexcept {
    const float k0 = knobs[kKnobLow];
    const float k1 = knobs[kKnobComp];
    const float k2 = knobs[kKnobAir];
    const float k3 = knobs[kKnobDeess];
    const float k4 = knobs[kKnobBody];

    // A knob at home replaces both values it drives by their fixed home values together.
    StripSettings s;
    s.lowCutHz = isHomePosition(k0) ? 97.0f : 40.0f + k0 * 140.0f;
    if (isHomePosition(k1)) {
        s.compThresholdDb = -18.0f;
        s.compRatio = 3.0f;
    } else {
        s.compThresholdDb = -12.0f - k1 * 14.0f;
        s.compRatio = k1 * 3.5f + 1.5f;
    }
    s.compKnob = k1;
    if (isHomePosition(k2)) {
        s.presenceDb = 1.5f;
        s.airDb = 0.8f;
    } else {
        s.presenceDb = (k2 - 0.5f) * 6.0f - 1.5f;
        s.airDb = (k2 - 0.2f) * 4.0f;
    }
    s.deEssThresholdDb = isHomePosition(k3) ? -26.5f : -18.0f - k3 * 20.0f;
    if (isHomePosition(k4)) {
        s.bodyLowCutDb = 3.3f;
        s.bodyMidCutDb = 3.1f;
    } else {
        s.bodyLowCutDb = (1.0f - k4) * 2.5f + 2.0f;
        s.bodyMidCutDb = 2.0f * (1.0f - k4) + 2.5f;
    }
    s.bodyKnob = k4;
    return s;
}

namespace {

struct Angle {
    float sn;
    float cs;
};

Angle angleOf(float product, float fs) noexcept {
    const float w0 = product / fs;
    return {f32::sin(w0), f32::cos(w0)};
}

Angle cornerAngle(float cornerHz, float limitHz, float fs) noexcept {
    return angleOf(std::min(limitHz, cornerHz) * kTwoPi, fs);
}

void setStage(CompressorStage& stage, float attack, float release, float thresholdDb, float ratio,
              float makeupGain) noexcept {
    stage.attackCoeff = attack;
    stage.releaseCoeff = release;
    stage.thresholdDb = thresholdDb;
    stage.ratio = ratio;
    stage.makeupGain = makeupGain;
}

}  // namespace

void VocalEngine::configureChannel(const StripSettings& s, ChannelState& ch) const noexcept {
    const float fs = sampleRate;
    const float c = 0.45f * fs;  // keeps every corner below the Nyquist frequency

    // 125.66371 rad/s is the 20 Hz floor of the low cut.
    const Angle low = s.lowCutHz < 20.0f ? angleOf(125.66371f, fs) : cornerAngle(s.lowCutHz, c, fs);
    designBiquad(ch.lowCut, BiquadShape::highPass, low.sn, low.cs, low.sn / 1.414f, 0.0f);

    const Angle bodyLow = cornerAngle(240.0f, c, fs);
    designBiquad(ch.bodyLow, BiquadShape::peaking, bodyLow.sn, bodyLow.cs, bodyLow.sn * 0.5f,
                 f32::exp10(-s.bodyLowCutDb / 40.0f));

    const Angle bodyMid = cornerAngle(520.0f, c, fs);
    designBiquad(ch.bodyMid, BiquadShape::peaking, bodyMid.sn, bodyMid.cs, bodyMid.sn * 0.5f,
                 f32::exp10(-s.bodyMidCutDb / 40.0f));

    const Angle mid = cornerAngle(1000.0f, c, fs);
    designBiquad(ch.midCut, BiquadShape::peaking, mid.sn, mid.cs, 0.25f * mid.sn, 0.7943282f);

    const Angle presence = cornerAngle(3200.0f, c, fs);
    designBiquad(ch.presence, BiquadShape::peaking, presence.sn, presence.cs, presence.sn / 1.8f,
                 f32::exp10(s.presenceDb / 40.0f));

    const Angle air = cornerAngle(7350.0f, c, fs);
    designBiquad(ch.air, BiquadShape::highShelf, air.sn, air.cs, 0.0f, f32::exp10(s.airDb / 40.0f));

    const Angle split = cornerAngle(5900.0f, c, fs);
    designBiquad(ch.sibilanceSplit, BiquadShape::highPass, split.sn, split.cs, split.sn / 1.414f, 0.0f);

    const float compMakeup = isHomePosition(s.compKnob) ? f32::exp10(0.26f) : f32::exp10((s.compKnob * 6.0f) / 20.0f);
    setStage(ch.compressor, timeCoefficient(0.01f, fs), timeCoefficient(0.16f, fs), s.compThresholdDb, s.compRatio,
             compMakeup);
    setStage(ch.deEsser, timeCoefficient(0.001f, fs), timeCoefficient(0.04f, fs), s.deEssThresholdDb, 7.0f, 1.0f);
    setStage(ch.glue, timeCoefficient(0.06f, fs), timeCoefficient(0.8f, fs), -21.0f, 1.75f,
             f32::exp10((2.0f * s.bodyKnob + 2.0f) / 20.0f));
    setStage(ch.peak, timeCoefficient(0.002f, fs), timeCoefficient(0.05f, fs), -6.0f - (1.0f - s.compKnob) * 4.0f, 3.0f,
             1.0f);

    // One-pole corner of 2020 Hz (12692.035 = 2 pi 2020).
    ch.smoothingCoeff = 1.0f - f32::exp(-12692.035f / fs);
}

void VocalEngine::updateSettings() noexcept {
    // Taken before the knobs are read: a change that lands while deriving moves the counter
    // again and is picked up at the next block.
    appliedKnobChanges = knobChanges.load(std::memory_order_acquire);
    float knobs[kNumKnobs];
    for (int i = 0; i < kNumKnobs; ++i) knobs[i] = knobValues[i].load(std::memory_order_relaxed);
    const StripSettings settings = deriveStripSettings(knobs);
    configureChannel(settings, channels[0]);
    configureChannel(settings, channels[1]);
}

BlockValues deriveBlockValues(float rate, float delayKnob, float verbKnob, float outKnob) noexcept {
    BlockValues b;
    b.modulationDepth = 0.08f;
    b.delaySamples = static_cast<int32_t>(0.25f * rate);
    b.delayFeedback = 0.41f;
    b.delayMix = isHomePosition(delayKnob) ? 0.026915353f : f32::pow(delayKnob, 1.4f) * 0.35f;
    b.reverbMix = isHomePosition(verbKnob) ? 0.049545012f : f32::pow(verbKnob, 1.3f) * 0.4f;
    b.outputGain = f32::exp10(((outKnob - 0.5f) * 24.0f) / 20.0f);
    return b;
}

BlockValues VocalEngine::blockValues() const noexcept {
    return deriveBlockValues(sampleRate, knob(kKnobDelay), knob(kKnobVerb), knob(kKnobOut));
}

void VocalEngine::setKnob(int32_t index, float value) noexcept {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kNumKnobs) || std::isnan(value)) return;
    knobValues[index].store(std::clamp(value, 0.0f, 1.0f), std::memory_order_relaxed);
    knobChanges.fetch_add(1, std::memory_order_release);
}

float VocalEngine::knob(int32_t index) const noexcept {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kNumKnobs)) return 0.0f;
    return knobValues[index].load(std::memory_order_relaxed);
}

}  // namespace orvik
