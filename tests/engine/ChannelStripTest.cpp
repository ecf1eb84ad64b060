/*
 * Checks the engine's channel processing at two levels. Single steps of the per-sample reference
 * code are compared with numbers worked out by hand, and whole renders through VocalEngine are
 * checked for bounds, echo timing, silence and bit-exact repeatability. Comparisons between
 * renders are made on bits, since a tolerance would hide state that depends on block size,
 * rounding mode or bad input. The last tests change the processor's floating-point control word
 * and put it back before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "EngineTestSupport.h"
#include "PerSampleStrip.h"
#include "orvikvocal/engine/FlushToZero.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {
namespace {

// Comparing bytes is stricter than comparing floats: 0.0f and -0.0f count as different, and a NaN
// equals another with the same bits.
bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(PerSampleSteps, LevelOfTinySignalsIsMinus120) {
    EXPECT_EQ(reference::levelDb(0.0f), -120.0f);
    // An amplitude of 1e-8 would be -160 dB, so these values show the floor at -120 dB; the
    // negative inputs show that the sign is ignored.
    EXPECT_EQ(reference::levelDb(1e-8f), -120.0f);
    EXPECT_EQ(reference::levelDb(-1e-8f), -120.0f);
    EXPECT_EQ(reference::levelDb(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(reference::levelDb(-0.1f), -20.0f);
}

TEST(PerSampleSteps, StageUsesAttackAboveAndReleaseOtherwise) {
    // The envelope starts at -20 dB, so an attack of 0.5 towards 0 dB gives -20 + 0.5 * 20 = -10
    // dB. That is exactly the threshold, where the gain is still 1.
    CompressorStage c{-20.0f, 0.5f, 0.25f, -10.0f, 2.0f, 1.0f};
    // 0 dB: attack halves the distance to -10 dB, at threshold
    EXPECT_EQ(reference::runStage(c, 1.0f), 1.0f);
    EXPECT_EQ(c.envelopeDb, -10.0f);

    // The threshold is now -30 dB and the envelope stays at -20 dB, 10 dB above it, which costs 5
    // dB of gain.
    CompressorStage equal{-20.0f, 0.5f, 0.25f, -30.0f, 2.0f, 1.0f};
    const float g = reference::runStage(equal, 0.1f);  // level -20 dB equals the envelope: release
    EXPECT_EQ(equal.envelopeDb, -20.0f);
    EXPECT_FLOAT_EQ(g, static_cast<float>(std::pow(10.0, -5.0 / 20.0)));

    // Release moves a quarter of the way from 0 to -120 dB, which gives -30 dB; the attack factor
    // would have given -60 dB.
    CompressorStage falling{0.0f, 0.5f, 0.25f, -10.0f, 2.0f, 1.0f};
    reference::runStage(falling, 0.0f);  // -120 dB
    EXPECT_EQ(falling.envelopeDb, -30.0f);
}

TEST(PerSampleSteps, SectionIsTransposedDirectFormTwo) {
    // The coefficients are sums of powers of two, so each step is exact and EXPECT_EQ is fair. The
    // second call has no input, so its output is just the first state value, 0.25 + 0.25 = 0.5.
    BiquadSection s{0.5f, 0.25f, 0.125f, -0.5f, 0.25f, 0.0f, 0.0f};
    EXPECT_EQ(reference::runSection(s, 1.0f), 0.5f);
    EXPECT_EQ(s.z1, 0.25f + 0.5f * 0.5f);
    EXPECT_EQ(s.z2, 0.125f - 0.25f * 0.5f);
    EXPECT_EQ(reference::runSection(s, 0.0f), 0.5f);
}

TEST(ChannelStrip, SilenceAfterResetGivesExactZeros) {
    VocalEngine engine;
    ASSERT_TRUE(engine.prepare(48000.0f));
    // Loud noise first fills the filters, envelopes and delay memory, so that the zeros below
    // depend on reset() and not on a fresh engine.
    test::render(engine, test::noise(20000, 0.8f), test::noise(20000, 0.8f, 2), 333);
    engine.reset();
    const test::Stereo out = test::render(engine, std::vector<float>(4096, 0.0f), std::vector<float>(4096, 0.0f), 512);
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        ASSERT_EQ(out.left[i], 0.0f) << i;
        ASSERT_EQ(out.right[i], 0.0f) << i;
    }
}

TEST(ChannelStrip, OutputStaysWithinSoftClipperBounds) {
    struct Case {
        float amplitude;
        float outKnob;
    };
    // Covers full-scale noise and strong overload at the highest output knob, and extreme overload
    // at the lowest, so the bound does not rest on one knob position.
    for (const Case c : {Case{1.0f, 1.0f}, Case{100.0f, 1.0f}, Case{1e6f, 0.0f}}) {
        VocalEngine engine;
        engine.setKnob(kKnobOut, c.outKnob);
        const test::Stereo out =
            test::render(engine, test::noise(48000, c.amplitude), test::noise(48000, c.amplitude, 7), 512);
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            ASSERT_LE(std::fabs(out.left[i]), 1.2f) << c.amplitude << " at " << i;
            ASSERT_LE(std::fabs(out.right[i]), 1.2f) << c.amplitude << " at " << i;
        }
    }
}

TEST(ChannelStrip, VeryLoudInputClipsToExactlyPlusMinus1_2) {
    VocalEngine engine;
    engine.setKnob(kKnobOut, 1.0f);
    std::vector<float> tone(24000);
    // At 200 Hz a period is 240 samples, so the 24000 samples hold 100 periods and drive the
    // clipper hard in both directions.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 1e12f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 200.0 * i / 48000.0));
    const test::Stereo out = test::render(engine, tone, tone, 512);
    const auto [lo, hi] = std::minmax_element(out.left.begin(), out.left.end());
    EXPECT_EQ(*hi, 1.2f);
    EXPECT_EQ(*lo, -1.2f);
}

TEST(ChannelStrip, BlockSizeDoesNotChangeTheResult) {
    const std::vector<float> left = test::noise(20000, 0.7f, 11);
    const std::vector<float> right = test::noise(20000, 0.7f, 12);
    auto run = [&](int32_t blockSize) {
        VocalEngine engine;
        const float knobs[kNumKnobs] = {0.3f, 0.8f, 0.1f, 0.9f, 0.65f, 0.7f, 0.6f, 0.45f};
        for (int32_t i = 0; i < kNumKnobs; ++i) engine.setKnob(i, knobs[i]);
        return test::render(engine, left, right, blockSize);
    };
    const test::Stereo reference = run(20000);
    // Sizes 1 and 7 stress state carried between calls. None of 7, 64, 512 and 4099 divides 20000,
    // so these runs also end on a short block: 4099 leaves 3604 samples after four full ones.
    for (int32_t blockSize : {1, 7, 64, 512, 4099}) {
        const test::Stereo out = run(blockSize);
        EXPECT_TRUE(bitIdentical(out.left, reference.left)) << blockSize;
        EXPECT_TRUE(bitIdentical(out.right, reference.right)) << blockSize;
    }
}

TEST(ChannelStrip, LeftAndRightDifferOnceModulationActs) {
    VocalEngine engine;
    const std::vector<float> in = test::noise(4800, 0.5f);
    const test::Stereo out = test::render(engine, in, in, 480);
    std::size_t differing = 0;
    // Both sides get the same input, so a differing sample comes from the channels' own
    // processing. More than half must differ, which a brief deviation could not achieve.
    for (std::size_t i = 0; i < in.size(); ++i) differing += out.left[i] != out.right[i];
    EXPECT_GT(differing, in.size() / 2);

    // The right strip alone, run one sample at a time, is what process() put on the right.
    VocalEngine alone;
    ASSERT_TRUE(alone.prepare(48000.0f));
    // One set of block values serves the whole run because no knob moves during it.
    const BlockValues block = alone.blockValues();
    // process() flushes subnormals while it runs, so the reference loop needs the same mode to
    // match it bit for bit.
    const ScopedFlushToZero flushToZero;
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(reference::processFrame(alone.sampleRate, block, alone.channels[1], alone.reverbs[1], in[i], false),
                  out.right[i])
            << i;
}

TEST(ChannelStrip, EchoesArriveQuarterSecondApartAndFallBy0_41) {
    // Verb at 0 leaves dry signal plus echo; the transient's own tail is long gone after 12000
    // samples, so the output there is the echo alone.
    VocalEngine engine;
    engine.setKnob(kKnobVerb, 0.0f);
    std::vector<float> in(36000, 0.0f);
    in[0] = 0.5f;
    const test::Stereo out = test::render(engine, in, in, 512);

    // Finds the largest magnitude in a half-open range; on a tie the earliest index wins because
    // the comparison is strict.
    auto peakIndex = [&](std::size_t from, std::size_t to) {
        std::size_t best = from;
        for (std::size_t i = from; i < to; ++i)
            if (std::fabs(out.left[i]) > std::fabs(out.left[best])) best = i;
        return best;
    };
    const std::size_t direct = peakIndex(0, 2000);
    // Proves that the direct sound has died away before the first echo, so the peaks found next
    // belong to echoes.
    for (std::size_t i = 6000; i < 12000; ++i) ASSERT_LT(std::fabs(out.left[i]), 1e-9f) << i;
    const std::size_t first = peakIndex(12000, 14000);
    const std::size_t second = peakIndex(24000, 26000);
    // 12000 samples are a quarter second at 48 kHz. Measuring from the direct peak, not from
    // sample 0, cancels any shift the filters add to it.
    EXPECT_EQ(first, direct + 12000);
    EXPECT_EQ(second, direct + 24000);
    EXPECT_NEAR(out.left[second] / out.left[first], 0.41f, 0.41f * 1e-3f);
    // Guards the ratio above: two values close to zero could give 0.41 by chance.
    EXPECT_GT(std::fabs(out.left[first]), 1e-4f);
}

TEST(ChannelStrip, DelayKnobAtZeroRemovesTheEchoButKeepsTheLineRunning) {
    VocalEngine engine;
    engine.setKnob(kKnobVerb, 0.0f);
    engine.setKnob(kKnobDelay, 0.0f);
    std::vector<float> in(14000, 0.0f);
    in[0] = 0.5f;
    const test::Stereo out = test::render(engine, in, in, 512);
    // The range runs past sample 12000, where the first echo would otherwise appear.
    for (std::size_t i = 6000; i < out.left.size(); ++i) ASSERT_LT(std::fabs(out.left[i]), 1e-9f) << i;
    EXPECT_NE(engine.channels[0].delayWriteIndex, 0);
}

TEST(ChannelStrip, NonFiniteInputIsTreatedAsSilenceAndLeavesNoTrace) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> clean = test::noise(12000, 0.6f, 5);
    std::vector<float> burst = clean;
    for (std::size_t i = 3000; i < 3100; ++i) {
        // The index modulo 3 cycles through NaN, plus and minus infinity, starting with NaN at
        // 3000; the clean copy has zeros in the same 100 places.
        const float bad[] = {std::nanf(""), inf, -inf};
        burst[i] = bad[i % 3];
        clean[i] = 0.0f;
    }
    VocalEngine a, b;
    const test::Stereo withBurst = test::render(a, burst, burst, 256);
    const test::Stereo reference = test::render(b, clean, clean, 256);
    EXPECT_TRUE(bitIdentical(withBurst.left, reference.left));
    EXPECT_TRUE(bitIdentical(withBurst.right, reference.right));
    for (float y : withBurst.left) ASSERT_TRUE(std::isfinite(y));
}

TEST(ChannelStrip, ZeroOrNegativeCountAndNullBuffersTouchNothing) {
    VocalEngine engine;
    float left[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    float right[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    engine.process(left, right, 0);
    EXPECT_TRUE(engine.prepared);  // the first call prepares even with nothing to do
    engine.process(left, right, -5);
    engine.process(nullptr, right, 4);
    engine.process(left, nullptr, 4);
    // The buffers still hold their initial values, and the write index at 0 shows that no sample
    // went through the strip either.
    EXPECT_EQ(left[3], 0.4f);
    EXPECT_EQ(right[0], 0.5f);
    EXPECT_EQ(engine.channels[0].delayWriteIndex, 0);
}

#if ORVIK_HAS_MXCSR
TEST(ChannelStrip, FlushesSubnormalsOnlyWhileProcessingAndRestoresTheCallersMode) {
    VocalEngine engine;
    ASSERT_TRUE(engine.prepare(48000.0f));
    const unsigned original = _mm_getcsr();
    // 0x8040 combines the flush-to-zero and denormals-are-zero bits. The caller has them both off,
    // then both on, so process() must restore what it found and not a fixed setting.
    for (const unsigned callerMode : {original & ~0x8040u, original | 0x8040u}) {
        _mm_setcsr(callerMode);
        std::vector<float> left(300, 1e-39f), right(300, -1e-39f);  // subnormal input
        engine.process(left.data(), right.data(), 300);
        EXPECT_EQ(_mm_getcsr(), callerMode);
        for (std::size_t i = 0; i < left.size(); ++i) {
            ASSERT_EQ(left[i], 0.0f) << i;  // read as zero, so silence throughout
            ASSERT_EQ(right[i], 0.0f) << i;
        }
    }
    _mm_setcsr(original);
}

TEST(ChannelStrip, CallersRoundingModeChangesNoOutputBitAndIsRestored) {
    // prepare and process run under the caller's control word, as on a host's threads. The first
    // blocks run on the settings that prepare derived, the later ones on settings that process
    // derives as the knobs move. Everything the test computes in float is computed before a
    // rounding mode is set.
    const std::vector<float> left = test::noise(24000, 0.8f, 21);
    const std::vector<float> right = test::noise(24000, 0.8f, 22);
    const unsigned original = _mm_getcsr();
    auto run = [&](unsigned callerMode) {
        // The control word is read right after the call and the original is restored before
        // EXPECT_EQ, so gtest and the rest of the test do not run in the altered mode.
        auto underCallersMode = [&](const char* call, auto&& f) {
            _mm_setcsr(callerMode);
            f();
            const unsigned after = _mm_getcsr();
            _mm_setcsr(original);
            EXPECT_EQ(after, callerMode) << call;
        };
        VocalEngine engine;
        auto setKnobs = [&](int32_t block) {
            // Spreads the knobs over 0.0 to 1.0 in steps of 0.1 and moves them with the block:
            // knob 1 is 0.3 for block 0 and, as 87 % 11 is 10, 1.0 for block 12.
            for (int32_t k = 0; k < kNumKnobs; ++k)
                engine.setKnob(k, static_cast<float>((block * 7 + k * 3) % 11) / 10.0f);
        };
        setKnobs(0);
        underCallersMode("prepare", [&] { engine.prepare(44100.0f); });
        test::Stereo out{left, right};
        for (int32_t block = 0; block < 24; ++block) {
            // The knobs stay put for blocks 0 to 11 and move before each of blocks 12 to 23, so
            // both sources of settings are used.
            if (block >= 12) setKnobs(block);
            underCallersMode("process", [&] {
                engine.process(out.left.data() + block * 1000, out.right.data() + block * 1000, 1000);
            });
        }
        return out;
    };

    // Clearing both rounding bits selects round to nearest, the mode the other runs are measured
    // against.
    const test::Stereo nearest = run(original & ~0x6000u);
    struct Mode {
        const char* name;
        unsigned bits;
    };
    for (const Mode mode : {Mode{"down", 0x2000u}, Mode{"up", 0x4000u}, Mode{"towards zero", 0x6000u},
                            Mode{"nearest, flushing", 0x8040u}}) {
        // 0xE040 covers the rounding bits 0x6000 and the flushing bits 0x8040, so each mode starts
        // with all of them cleared and sets just its own.
        const test::Stereo out = run((original & ~0xE040u) | mode.bits);
        EXPECT_TRUE(bitIdentical(out.left, nearest.left)) << mode.name;
        EXPECT_TRUE(bitIdentical(out.right, nearest.right)) << mode.name;
    }
}
#endif

}  // namespace
}  // namespace orvik
