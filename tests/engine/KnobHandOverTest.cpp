/*
 * Follows a knob value from setKnob to the DSP settings. setKnob clamps and stores it at once, and
 * knob() reads it back, but the channels keep their old settings until process starts a block or
 * prepare or updateSettings runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {
namespace {

TEST(SetKnob, ClampsAndIgnoresBadIndicesAndNaN) {
    VocalEngine engine;
    for (int32_t i = 0; i < kNumKnobs; ++i) EXPECT_EQ(engine.knob(i), 0.5f);

    struct Case {
        float value;
        float stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case c : {Case{-0.5f, 0.0f}, Case{1.5f, 1.0f}, Case{0.25f, 0.25f}, Case{inf, 1.0f}, Case{-inf, 0.0f}}) {
        engine.setKnob(kKnobAir, c.value);
        EXPECT_EQ(engine.knob(kKnobAir), c.stored) << c.value;
    }
    engine.setKnob(kKnobAir, std::nanf(""));
    EXPECT_EQ(engine.knob(kKnobAir), 0.0f);

    engine.setKnob(-1, 0.9f);
    engine.setKnob(kNumKnobs, 0.9f);
    engine.setKnob(INT32_MIN, 0.9f);
    EXPECT_EQ(engine.knob(-1), 0.0f);
    EXPECT_EQ(engine.knob(kNumKnobs), 0.0f);
    // The other knobs must still be at 0.5, which shows that the bad indices didn't write into a
    // neighbour. kKnobAir was moved by the cases above.
    for (int32_t i = 0; i < kNumKnobs; ++i) {
        if (i != kKnobAir) {
            EXPECT_EQ(engine.knob(i), 0.5f);
        }
    }
}

TEST(SetKnob, TakesEffectAtTheStartOfTheNextBlock) {
    VocalEngine engine;
    ASSERT_TRUE(engine.prepare(48000.0f));
    const float thresholdAtHome = engine.channels[0].compressor.thresholdDb;

    engine.setKnob(kKnobComp, 1.0f);
    EXPECT_EQ(engine.channels[0].compressor.thresholdDb, thresholdAtHome);

    float left[16] = {}, right[16] = {};
    engine.process(left, right, 16);
    // -26 dB is the compressor threshold for a knob at 1.
    EXPECT_EQ(engine.channels[0].compressor.thresholdDb, -26.0f);
    EXPECT_EQ(engine.channels[1].compressor.thresholdDb, -26.0f);
}

TEST(SetKnob, BeforePrepareIsAppliedByPrepare) {
    VocalEngine engine;
    engine.setKnob(kKnobLow, 1.0f);
    ASSERT_TRUE(engine.prepare(48000.0f));
    VocalEngine reference;
    reference.setKnob(kKnobLow, 0.0f);
    reference.setKnob(kKnobLow, 1.0f);
    // This engine is never prepared, so the match relies on its designing filters for 48000 Hz by
    // default.
    reference.updateSettings();
    EXPECT_EQ(engine.channels[0].lowCut.b0, reference.channels[0].lowCut.b0);
    VocalEngine home;
    ASSERT_TRUE(home.prepare(48000.0f));
    // Without this, a prepare that ignored the stored knob could go unnoticed.
    EXPECT_NE(engine.channels[0].lowCut.b0, home.channels[0].lowCut.b0);
}

}  // namespace
}  // namespace orvik
