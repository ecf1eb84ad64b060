/*
 * Checks what preparing and resetting an engine do to its buffers, positions, coefficients and
 * sample rate, including refused rates and failed allocations. Several tests first push noise
 * through the engine so that its memories hold something, then prepare or reset again and read the
 * public fields. Reuse of storage is judged by comparing data pointers. The allocation tests swap
 * a sample allocator that belongs to no single engine, so their fixture puts the default back
 * after each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EngineTestSupport.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {
namespace {

// A buffer added to ChannelState or ReverbState has to be visited here too, or the tests for
// clearing will not look at it.
template <typename Visit>
void forEachBuffer(VocalEngine& engine, Visit visit) {
    for (ChannelState& ch : engine.channels) visit(ch.delayLine);
    for (ReverbState& rv : engine.reverbs) {
        for (SampleBuffer& b : rv.combBuffer) visit(b);
        for (SampleBuffer& b : rv.allpassBuffer) visit(b);
    }
}

// An empty buffer passes, so sizes have to be checked separately. Negative zero passes as well,
// since it compares equal to zero.
bool allZero(const SampleBuffer& b) {
    for (int32_t i = 0; i < b.size(); ++i)
        if (b[i] != 0.0f) return false;
    return true;
}

// The rendered audio is dropped; callers want only what it leaves behind in the engine.
void runNoise(VocalEngine& engine, std::size_t frames) {
    test::render(engine, test::noise(frames, 0.5f, 3), test::noise(frames, 0.5f, 4), 256);
}

TEST(Prepare, SizesDelayLinesToOneSecondPlusEightAndReverbToFixedLengths) {
    struct Case {
        float rate;
        int32_t delayLength;
    };
    // The delay line follows the rate, 1 Hz giving 1 + 8 = 9 samples. The reverb lengths are fixed
    // in samples, so they last longer at lower rates: 1557 samples are about 32 ms at 48 kHz but
    // 195 ms at 8 kHz.
    for (const Case c : {Case{48000.0f, 48008}, Case{44100.0f, 44108}, Case{8000.0f, 8008}, Case{1.0f, 9}}) {
        VocalEngine engine;
        ASSERT_TRUE(engine.prepare(c.rate));
        EXPECT_TRUE(engine.prepared);
        EXPECT_EQ(engine.sampleRate, c.rate);
        for (const ChannelState& ch : engine.channels) EXPECT_EQ(ch.delayLine.size(), c.delayLength);
        for (const ReverbState& rv : engine.reverbs) {
            EXPECT_EQ(rv.combBuffer[0].size(), 1557);
            EXPECT_EQ(rv.combBuffer[1].size(), 1617);
            EXPECT_EQ(rv.combBuffer[2].size(), 1491);
            EXPECT_EQ(rv.combBuffer[3].size(), 1422);
            EXPECT_EQ(rv.allpassBuffer[0].size(), 225);
            EXPECT_EQ(rv.allpassBuffer[1].size(), 556);
        }
    }
}

TEST(Prepare, TwiceAtTheSameRateClearsBuffersKeepsStorageAndCoefficients) {
    VocalEngine engine;
    ASSERT_TRUE(engine.prepare(48000.0f));
    const float* storage = engine.channels[0].delayLine.data();
    const BiquadSection lowCut = engine.channels[0].lowCut;
    // Fills the memories first, as the checks for cleared buffers would prove nothing on an engine
    // that has processed no audio.
    runNoise(engine, 20000);

    ASSERT_TRUE(engine.prepare(48000.0f));
    EXPECT_EQ(engine.channels[0].delayLine.data(), storage);
    EXPECT_EQ(engine.channels[0].delayLine.size(), 48008);
    forEachBuffer(engine, [](SampleBuffer& b) { EXPECT_TRUE(allZero(b)); });
    EXPECT_EQ(engine.channels[0].lowCut.b0, lowCut.b0);
    EXPECT_EQ(engine.channels[0].lowCut.a2, lowCut.a2);
    for (const ReverbState& rv : engine.reverbs)
        for (int j = 0; j < ReverbState::kNumCombs; ++j) {
            EXPECT_EQ(rv.combIndex[j], 0);
            EXPECT_EQ(rv.combFilterState[j], 0.0f);
        }
}

TEST(Prepare, ALowerRateReusesStorage) {
    VocalEngine engine;
    ASSERT_TRUE(engine.prepare(96000.0f));
    const float* storage = engine.channels[1].delayLine.data();
    ASSERT_TRUE(engine.prepare(44100.0f));
    // 44108 samples fit in the 96008 already held, so the pointer stays while size() reports the
    // shorter length in use.
    EXPECT_EQ(engine.channels[1].delayLine.data(), storage);
    EXPECT_EQ(engine.channels[1].delayLine.size(), 44108);
}

TEST(Reset, ClearsMemoriesAndKeepsKnobsCoefficientsAndSizes) {
    VocalEngine engine;
    engine.setKnob(kKnobComp, 0.8f);
    ASSERT_TRUE(engine.prepare(48000.0f));
    runNoise(engine, 30000);
    const CompressorStage compBefore = engine.channels[0].compressor;
    const BiquadSection airBefore = engine.channels[1].air;

    engine.reset();
    for (const ChannelState& ch : engine.channels) {
        // Envelopes rest at -60 dB and not at 0, which would lie above any negative threshold and
        // turn down the first samples after a reset.
        for (const CompressorStage* c : {&ch.compressor, &ch.glue, &ch.peak, &ch.deEsser})
            EXPECT_EQ(c->envelopeDb, -60.0f);
        for (const BiquadSection* s :
             {&ch.lowCut, &ch.bodyLow, &ch.bodyMid, &ch.midCut, &ch.presence, &ch.air, &ch.sibilanceSplit}) {
            EXPECT_EQ(s->z1, 0.0f);
            EXPECT_EQ(s->z2, 0.0f);
        }
        EXPECT_EQ(ch.delayWriteIndex, 0);
        EXPECT_EQ(ch.smoothedSample, 0.0f);
        EXPECT_EQ(ch.lfoPhase, 0.0f);
        EXPECT_EQ(ch.delayLine.size(), 48008);
    }
    forEachBuffer(engine, [](SampleBuffer& b) { EXPECT_TRUE(allZero(b)); });
    EXPECT_EQ(engine.knob(kKnobComp), 0.8f);
    // Coefficients are spot-checked: one compressor and one filter stand for the rest.
    EXPECT_EQ(engine.channels[0].compressor.attackCoeff, compBefore.attackCoeff);
    EXPECT_EQ(engine.channels[0].compressor.thresholdDb, compBefore.thresholdDb);
    EXPECT_EQ(engine.channels[1].air.b1, airBefore.b1);
    EXPECT_TRUE(engine.prepared);
}

TEST(Prepare, RejectsUnusableRatesAndKeepsThePreviousOnes) {
    const float inf = std::numeric_limits<float>::infinity();
    // Besides zero, negative and non-finite rates there are a subnormal, a rate below 1 Hz, two
    // too large for int32_t (3.0e9 and 2^31) and two that fit it but exceed the limit. 3072001 is
    // one above the highest rate accepted below.
    const float rates[] = {0.0f,   -0.0f, -48000.0f, std::nanf(""), inf,    -inf,
                           1e-40f, 0.5f,  3.0e9f,    2147483648.0f, 2.3e8f, 3072001.0f};
    for (float rate : rates) {
        SCOPED_TRACE(rate);
        VocalEngine engine;
        ASSERT_TRUE(engine.prepare(44100.0f));
        EXPECT_FALSE(engine.prepare(rate));
        EXPECT_EQ(engine.sampleRate, 44100.0f);
        EXPECT_EQ(engine.channels[0].delayLine.size(), 44108);
        // A quarter of a second at the kept rate: 44100 / 4 = 11025.
        EXPECT_EQ(engine.blockValues().delaySamples, 11025);

        const test::Stereo out = test::render(engine, test::noise(4096, 0.9f), test::noise(4096, 0.9f, 2), 512);
        for (std::size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]));
    }
}

TEST(Prepare, AcceptsRatesUpToSixtyFourTimes48kHz) {
    for (float rate : {1.0f, 8000.0f, 384000.0f, 3072000.0f}) {
        SCOPED_TRACE(rate);
        VocalEngine engine;
        EXPECT_TRUE(engine.prepare(rate));
        // The highest rate, 64 x 48000 = 3072000, needs 3072008 floats, about 12 MB for each
        // channel.
        EXPECT_EQ(engine.channels[1].delayLine.size(), static_cast<int32_t>(rate) + 8);
    }
}

TEST(Prepare, NeverPreparedEngineWithAnUnusableRatePassesAudioThrough) {
    VocalEngine engine;
    // Set directly, because prepare would refuse the value and leave the field alone.
    engine.sampleRate = -1.0f;
    const std::vector<float> in = test::noise(300, 0.5f);
    const test::Stereo out = test::render(engine, in, in, 100);
    EXPECT_FALSE(engine.prepared);
    EXPECT_EQ(out.left, in);
    EXPECT_EQ(out.right, in);
}

// Reports exhaustion with a null pointer, whatever the size asked for, and does not throw.
float* failingAllocator(std::size_t) noexcept { return nullptr; }

class AllocationFailure : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so no later test inherits the failing
    // allocator.
    void TearDown() override { setSampleAllocator(nullptr); }
};

TEST_F(AllocationFailure, FirstPrepareFailsAndProcessingPassesThroughUntilMemoryReturns) {
    VocalEngine engine;
    setSampleAllocator(&failingAllocator);
    EXPECT_FALSE(engine.prepare(48000.0f));
    EXPECT_FALSE(engine.prepared);

    const std::vector<float> in = test::noise(512, 0.5f);
    test::Stereo out = test::render(engine, in, in, 512);
    EXPECT_EQ(out.left, in);
    EXPECT_EQ(out.right, in);

    setSampleAllocator(nullptr);
    // No call to prepare comes before this: rendering alone must bring the engine to the prepared
    // state once memory can be had.
    out = test::render(engine, in, in, 512);
    EXPECT_TRUE(engine.prepared);
    EXPECT_EQ(engine.channels[0].delayLine.size(), 48008);
    EXPECT_NE(out.left, in);
}

TEST_F(AllocationFailure, GrowingKeepsThePreviousRateAndBuffersShrinkingStillWorks) {
    VocalEngine engine;
    ASSERT_TRUE(engine.prepare(44100.0f));
    runNoise(engine, 5000);
    setSampleAllocator(&failingAllocator);

    // 96008 samples do not fit in the 44108 held, so this has to allocate and fails.
    EXPECT_FALSE(engine.prepare(96000.0f));
    EXPECT_EQ(engine.sampleRate, 44100.0f);
    EXPECT_EQ(engine.channels[0].delayLine.size(), 44108);
    // 5000 frames leave the index at 5000, short of wrapping at 44108, so a zero here could only
    // come from clearing.
    EXPECT_NE(engine.channels[0].delayWriteIndex, 0);  // nothing was cleared either

    EXPECT_TRUE(engine.prepare(22050.0f));  // fits the storage it has
    EXPECT_EQ(engine.channels[1].delayLine.size(), 22058);
    runNoise(engine, 5000);
}

}  // namespace
}  // namespace orvik
