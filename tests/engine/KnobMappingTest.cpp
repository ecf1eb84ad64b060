/*
 * Pins the numbers that knob positions turn into: strip settings, the filter and time coefficients
 * made from them, and the mix and gain values of a block. Strip settings and block values are
 * derived directly, while the dynamics settings and coefficients are read from an engine's
 * channels after updateSettings or prepare. Comparisons are largely exact, so expected values must
 * be float32 results, and the order of operations in a written-out formula matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {
namespace {

// Computes in double and rounds once at the end. The exponent is already a float, so its own
// rounding error, as in 0.1f, is part of the expected value.
float pow10f(float exponent) { return static_cast<float>(std::pow(10.0, static_cast<double>(exponent))); }

TEST(HomePosition, FollowsTheFloat32StrictComparison) {
    struct Case {
        float k;
        bool home;
    };
    // The band looks lopsided because of float rounding: 0.52f lies about 0.01999998 above 0.5,
    // but 0.48f about 0.02000001 below it, so only the first is within 0.02.
    for (const Case c : {Case{0.5f, true}, Case{0.49f, true}, Case{0.51f, true}, Case{0.52f, true}, Case{0.48f, false},
                         Case{0.53f, false}, Case{0.0f, false}, Case{1.0f, false}})
        EXPECT_EQ(isHomePosition(c.k), c.home) << c.k;
}

struct SettingsCase {
    float knob;
    float lowCutHz, compThresholdDb, compRatio, compMakeup;
    float presenceDb, airDb, deEssThresholdDb, bodyLowCutDb, bodyMidCutDb;
    float glueMakeup, peakThresholdDb;
};

TEST(KnobMapping, SettingsAtAllKnobsZeroHalfAndOne) {
    // The formulas' float32 results are the reference where a value is written as 10^x.
    const SettingsCase cases[] = {
        {0.0f, 40.0f, -12.0f, 1.5f, 1.0f, -4.5f, -0.8f, -18.0f, 4.5f, 4.5f, pow10f(0.1f), -10.0f},
        {0.5f, 97.0f, -18.0f, 3.0f, 1.8197008f, 1.5f, 0.8f, -26.5f, 3.3f, 3.1f, 1.4125376f, -8.0f},
        {1.0f, 180.0f, -26.0f, 5.0f, pow10f(6.0f / 20.0f), 1.5f, 3.2f, -38.0f, 2.0f, 2.5f, pow10f(4.0f / 20.0f), -6.0f},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.knob);
        VocalEngine engine;
        for (int32_t i = 0; i < kNumKnobs; ++i) engine.setKnob(i, c.knob);
        engine.updateSettings();

        float knobs[kNumKnobs];
        for (float& k : knobs) k = c.knob;
        const StripSettings s = deriveStripSettings(knobs);
        EXPECT_EQ(s.lowCutHz, c.lowCutHz);
        EXPECT_EQ(s.presenceDb, c.presenceDb);
        EXPECT_EQ(s.airDb, c.airDb);
        EXPECT_EQ(s.bodyLowCutDb, c.bodyLowCutDb);
        EXPECT_EQ(s.bodyMidCutDb, c.bodyMidCutDb);

        for (const ChannelState& ch : engine.channels) {
            EXPECT_EQ(ch.compressor.thresholdDb, c.compThresholdDb);
            EXPECT_EQ(ch.compressor.ratio, c.compRatio);
            EXPECT_EQ(ch.compressor.makeupGain, c.compMakeup);
            EXPECT_EQ(ch.deEsser.thresholdDb, c.deEssThresholdDb);
            // The literals from here on don't depend on the knobs and must hold in all three
            // cases.
            EXPECT_EQ(ch.deEsser.ratio, 7.0f);
            EXPECT_EQ(ch.deEsser.makeupGain, 1.0f);
            EXPECT_EQ(ch.glue.thresholdDb, -21.0f);
            EXPECT_EQ(ch.glue.ratio, 1.75f);
            EXPECT_EQ(ch.glue.makeupGain, c.glueMakeup);
            EXPECT_EQ(ch.peak.thresholdDb, c.peakThresholdDb);
            EXPECT_EQ(ch.peak.ratio, 3.0f);
        }
    }
}

TEST(KnobMapping, HomeValuesReplaceTheFormulaForBothValuesOfAKnob) {
    float knobs[kNumKnobs] = {0.52f, 0.52f, 0.52f, 0.52f, 0.52f, 0.52f, 0.52f, 0.52f};
    StripSettings s = deriveStripSettings(knobs);
    EXPECT_EQ(s.lowCutHz, 97.0f);
    EXPECT_EQ(s.compThresholdDb, -18.0f);
    EXPECT_EQ(s.compRatio, 3.0f);
    // The knob position itself is passed on unchanged, though the values derived from it are
    // replaced.
    EXPECT_EQ(s.compKnob, 0.52f);
    EXPECT_EQ(s.presenceDb, 1.5f);
    EXPECT_EQ(s.airDb, 0.8f);
    EXPECT_EQ(s.deEssThresholdDb, -26.5f);
    EXPECT_EQ(s.bodyLowCutDb, 3.3f);
    EXPECT_EQ(s.bodyMidCutDb, 3.1f);

    // The first position tried outside the home band, where the formulas take over with a jump:
    // the low cut goes from 97 to 114.2 Hz.
    for (float& k : knobs) k = 0.53f;
    s = deriveStripSettings(knobs);
    EXPECT_EQ(s.lowCutHz, 40.0f + 0.53f * 140.0f);
    EXPECT_EQ(s.compRatio, 0.53f * 3.5f + 1.5f);
    EXPECT_EQ(s.airDb, (0.53f - 0.2f) * 4.0f);
    EXPECT_EQ(s.bodyMidCutDb, 2.0f * (1.0f - 0.53f) + 2.5f);
}

TEST(KnobMapping, CoefficientsAt48kHzHome) {
    VocalEngine engine;
    ASSERT_TRUE(engine.prepare(48000.0f));
    for (const ChannelState& ch : engine.channels) {
        EXPECT_EQ(ch.lowCut.b0, 0.99106055f);
        // A high-pass blocks DC, so its b coefficients sum to zero: b1 is -2 * b0, here -2 *
        // 0.99106055 = -1.9821211.
        EXPECT_EQ(ch.lowCut.b2, ch.lowCut.b0);
        EXPECT_EQ(ch.lowCut.b1, -1.9821211f);
        EXPECT_EQ(ch.lowCut.a1, -1.9820412f);
        EXPECT_EQ(ch.lowCut.a2, 0.98220098f);

        EXPECT_EQ(ch.midCut.b0, 0.98543763f);
        EXPECT_EQ(ch.midCut.b1, -1.9046456f);
        // In a normalised peaking filter b1 and a1 are the same number, as the gain enters only
        // the outer coefficients.
        EXPECT_EQ(ch.midCut.a1, ch.midCut.b1);
        EXPECT_EQ(ch.midCut.b2, 0.93564296f);
        EXPECT_EQ(ch.midCut.a2, 0.92108059f);

        EXPECT_NEAR(ch.compressor.attackCoeff, 0.0020769f, 1e-7f);
        EXPECT_NEAR(ch.smoothingCoeff, 0.2323470f, 1e-7f);
    }
    EXPECT_EQ(std::memcmp(&engine.channels[0].lowCut, &engine.channels[1].lowCut, sizeof(BiquadSection)), 0);
}

TEST(KnobMapping, TimeCoefficientIsTheFractionPerSample) {
    // 0.01 s at 48000 Hz is 480 samples, and one is added to give 481. The added one keeps the
    // divisor from reaching zero for a time of 0, which gives 1 - exp(-1), about 0.632.
    EXPECT_EQ(timeCoefficient(0.01f, 48000.0f),
              1.0f - static_cast<float>(std::exp(static_cast<double>(-1.0f / 481.0f))));
    EXPECT_EQ(timeCoefficient(0.0f, 48000.0f), 1.0f - static_cast<float>(std::exp(-1.0)));
}

TEST(KnobMapping, CornersAreClampedBelowNyquistAt8kHz) {
    VocalEngine engine;
    ASSERT_TRUE(engine.prepare(8000.0f));
    const ChannelState& ch = engine.channels[0];

    // Designs the expected section from the corner the engine should end up with. Sine and cosine
    // are taken in double and then rounded to float, since the results are compared exactly.
    auto design = [](BiquadShape shape, float cornerHz, float alphaOf(float), float gain) {
        const float w0 = (cornerHz * 6.2831855f) / 8000.0f;
        const float sn = static_cast<float>(std::sin(static_cast<double>(w0)));
        const float cs = static_cast<float>(std::cos(static_cast<double>(w0)));
        BiquadSection s;
        designBiquad(s, shape, sn, cs, alphaOf(sn), gain);
        return s;
    };
    auto same = [](const BiquadSection& a, const BiquadSection& b) {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    };
    const auto hpAlpha = [](float sn) { return sn / 1.414f; };
    const auto noAlpha = [](float) { return 0.0f; };

    // Nyquist is 4000 Hz here and the limit 3600 Hz, 0.45 of the sample rate. The split and the
    // air shelf land on it, while the corners at 3200, 1000 and 97 Hz lie below it and stay as
    // they are.
    EXPECT_TRUE(same(ch.sibilanceSplit, design(BiquadShape::highPass, 3600.0f, hpAlpha, 0.0f)));
    // Shelf and peak gains are passed as 10^(dB/40), the square root of the linear gain. By the
    // same rule the 0.7943282 used for midCut is -4 dB.
    EXPECT_TRUE(same(ch.air, design(BiquadShape::highShelf, 3600.0f, noAlpha, pow10f(0.8f / 40.0f))));
    EXPECT_TRUE(same(ch.presence,
                     design(
                         BiquadShape::peaking, 3200.0f, [](float sn) { return sn / 1.8f; }, pow10f(1.5f / 40.0f))));
    EXPECT_TRUE(same(ch.midCut, design(
                                    BiquadShape::peaking, 1000.0f, [](float sn) { return 0.25f * sn; }, 0.7943282f)));
    EXPECT_TRUE(same(ch.lowCut, design(BiquadShape::highPass, 97.0f, hpAlpha, 0.0f)));
}

TEST(KnobMapping, ShelfAndPeakAtUnityGainPassEverything) {
    // Each shape at 0 dB must reduce to b = a (a pure pass-through up to rounding).
    const float sn = 0.5f, cs = 0.8660254f;
    for (BiquadShape shape : {BiquadShape::peaking, BiquadShape::highShelf}) {
        BiquadSection s;
        designBiquad(s, shape, sn, cs, 0.3f, 1.0f);
        EXPECT_FLOAT_EQ(s.b0, 1.0f);
        EXPECT_FLOAT_EQ(s.b1, s.a1);
        EXPECT_FLOAT_EQ(s.b2, s.a2);
    }
}

struct BlockCase {
    float delayKnob, verbKnob, outKnob;
    float delayMix, reverbMix, outputGain;
};

TEST(BlockValues, MixesAndOutputGain) {
    // The first row doesn't lie on the power curves: 0.5^1.4 * 0.35 would be about 0.133, not
    // 0.027. The last row does follow them. The output knob spans -12 to +12 dB, with unity gain
    // at 0.5.
    const BlockCase cases[] = {
        {0.5f, 0.5f, 0.5f, 0.026915353f, 0.049545012f, 1.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25118864f},
        {1.0f, 1.0f, 1.0f, 0.35f, 0.4f, 3.9810719f},
        {0.25f, 0.75f, 0.5f, static_cast<float>(std::pow(0.25, static_cast<double>(1.4f))) * 0.35f,
         static_cast<float>(std::pow(0.75, static_cast<double>(1.3f))) * 0.4f, 1.0f},
    };
    for (const BlockCase& c : cases) {
        const BlockValues b = deriveBlockValues(48000.0f, c.delayKnob, c.verbKnob, c.outKnob);
        EXPECT_EQ(b.delayMix, c.delayMix);
        EXPECT_EQ(b.reverbMix, c.reverbMix);
        EXPECT_EQ(b.outputGain, c.outputGain);
        EXPECT_EQ(b.modulationDepth, 0.08f);
        EXPECT_EQ(b.delayFeedback, 0.41f);
    }
    // The delay is a quarter of a second at either rate.
    EXPECT_EQ(deriveBlockValues(48000.0f, 0.5f, 0.5f, 0.5f).delaySamples, 12000);
    EXPECT_EQ(deriveBlockValues(44100.0f, 0.5f, 0.5f, 0.5f).delaySamples, 11025);
}

}  // namespace
}  // namespace orvik
