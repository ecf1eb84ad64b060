#include "ChainMath.h"
#include "TolvanexProcessor.h"
#include "VocalChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (ChainMath, DelayLinesHoldThreeQuartersOfASecondPlusFour)
{
    struct Case
    {
        double rate;
        int length;
    };
    const Case cases[] = { { 22050, 16541 }, { 44100, 33079 }, { 48000, 36004 },
                           { 88200, 66154 }, { 96000, 72004 }, { 192000, 144004 } };

    for (const auto& c : cases)
    {
        tolvanex::VocalChain chain;
        chain.prepare (c.rate);
        EXPECT_EQ (chain.delayLineLength(), c.length) << c.rate;
        EXPECT_EQ ((int)chain.delayLine (0).size(), c.length) << c.rate;
        EXPECT_EQ ((int)chain.delayLine (1).size(), c.length) << c.rate;
    }
}

TEST (ChainMath, BlockSizeArgumentSizesNothing)
{
    TolvanexProcessor small, large;
    small.prepareToPlay (48000, 16);
    large.prepareToPlay (48000, 8192);
    EXPECT_EQ (small.chain().delayLineLength(), large.chain().delayLineLength());
}

TEST (ChainMath, DelayLengthInWholeSamples)
{
    struct Case
    {
        float ms;
        double rate;
        int bufferSize;
        int samples;
    };
    const Case cases[] = {
        { 320.0f, 44100, 33079, 14111 }, // 320 / 1000 in single precision is just below 0.32
        { 320.0f, 48000, 36004, 15359 },
        { 250.0f, 44100, 33079, 11025 },
        { 600.0f, 44100, 33079, 26460 },
        { 40.0f, 44100, 33079, 1763 },
        { 0.0f, 44100, 33079, 1 },
        { -5.0f, 44100, 33079, 1 },
        { 1.0e6f, 44100, 33079, 33078 },
        { 600.0f, 8000, 6004, 4800 },
        { 600.0f, 1000, 754, 600 },
        { 1000.0f, 700, 529, 528 },
        { std::numeric_limits<float>::quiet_NaN(), 44100, 33079, 1 },
        { std::numeric_limits<float>::infinity(), 44100, 33079, 33078 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tolvanex::delayLengthSamples (c.ms, c.rate, c.bufferSize), c.samples) << c.ms << " ms at " << c.rate;
}

TEST (ChainMath, DelayReadIndexWrapsAroundTheLine)
{
    EXPECT_EQ (tolvanex::delayReadIndex (100, 14111, 33079), 19068);
    EXPECT_EQ (tolvanex::delayReadIndex (14111, 14111, 33079), 0);
    EXPECT_EQ (tolvanex::delayReadIndex (20000, 14111, 33079), 5889);
    EXPECT_EQ (tolvanex::delayReadIndex (0, 1, 33079), 33078);
}

TEST (ChainMath, FollowerCoefficientsAt44100)
{
    const auto s = tolvanex::dynamicsSettings (0.2f, 0.45f, 0.35f, 0.0f, 44100.0);
    EXPECT_NEAR (s.compAttack, 0.992470, 1e-6);
    EXPECT_NEAR (s.compRelease, 0.999811, 1e-6);
    EXPECT_NEAR (s.deEssAttack, 0.972053, 1e-6);
    EXPECT_NEAR (s.deEssRelease, 0.999433, 1e-6);

    // The product is rounded to float before a single-precision division and expf.
    EXPECT_EQ (s.compAttack, expf (-1.0f / (float)(0.003 * 44100.0)));
    EXPECT_EQ (s.deEssRelease, expf (-1.0f / (float)(0.04 * 44100.0)));
}

TEST (ChainMath, DynamicsSettingsAcrossTheControls)
{
    const auto defaults = tolvanex::dynamicsSettings (0.2f, 0.45f, 0.35f, 0.0f, 48000.0);
    EXPECT_NEAR (defaults.compThreshold, 0.17783, 1e-5);
    EXPECT_FLOAT_EQ (defaults.compRatio, 3.525f);
    EXPECT_NEAR (defaults.makeupGain, 1.51356, 1e-5);
    EXPECT_NEAR (defaults.gateThreshold, 0.0039811, 1e-7);
    EXPECT_EQ (defaults.outputGain, 1.0f);
    EXPECT_EQ (defaults.deEssAmount, 0.35f);

    const auto noComp = tolvanex::dynamicsSettings (0.0f, 0.0f, 0.0f, -24.0f, 48000.0);
    EXPECT_NEAR (noComp.compThreshold, 0.501187, 1e-6);
    EXPECT_EQ (noComp.compRatio, 1.5f);
    EXPECT_EQ (noComp.makeupGain, 1.0f);
    EXPECT_NEAR (noComp.gateThreshold, std::pow (10.0, -55.0 / 20.0), 1e-8);
    EXPECT_NEAR (noComp.outputGain, 0.0630957, 1e-7);

    const auto fullComp = tolvanex::dynamicsSettings (1.0f, 1.0f, 1.0f, 12.0f, 48000.0);
    EXPECT_NEAR (fullComp.compThreshold, std::pow (10.0, -26.0 / 20.0), 1e-6);
    EXPECT_EQ (fullComp.compRatio, 6.0f);
    EXPECT_NEAR (fullComp.makeupGain, std::pow (10.0, 8.0 / 20.0), 1e-5);
    EXPECT_NEAR (fullComp.gateThreshold, 0.1, 1e-6);
}

TEST (ChainMath, ReverbSettingsFollowTheReverbLevel)
{
    const auto p = tolvanex::reverbParameters (0.4f);
    EXPECT_EQ (p.roomSize, 0.62f);
    EXPECT_EQ (p.damping, 0.45f);
    EXPECT_EQ (p.wetLevel, 0.4f);
    EXPECT_EQ (p.dryLevel, 1.0f - 0.15f * 0.4f);
    EXPECT_EQ (p.width, 1.0f);
    EXPECT_EQ (p.freezeMode, 0.0f);
}
