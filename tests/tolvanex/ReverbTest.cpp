// The chain's reverb against juce::Reverb, driven the same way: the same output bits in every
// situation the chain or a host can bring about.
#include "Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
using Parameters = juce::Reverb::Parameters;

Parameters parameters (float room, float damping, float wet, float dry, float width, float freeze)
{
    Parameters p;
    p.roomSize = room;
    p.damping = damping;
    p.wetLevel = wet;
    p.dryLevel = dry;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

// What happens before block b: new parameters (every block, as the chain sets them), and now
// and then a reset or a new sample rate.
struct Scenario
{
    // The callbacks receive the block number, and the last two have defaults so that a scenario
    // can leave them out.
    const char* name;
    double rate;
    int channels;
    std::function<Parameters (int block)> parametersAt;
    std::function<double (int block)> newRateAt = [] (int) { return 0.0; }; // 0: none
    std::function<bool (int block)> resetAt = [] (int) { return false; };
};

// Feeds the same input to both reverbs for 60 blocks and compares the output after each block.
// State carries over between blocks, so a difference inside a reverb can also surface in a later
// block. A failed ASSERT leaves only this function, so the remaining scenarios still run.
void expectSameBits (const Scenario& s, bool flushDenormals)
{
    SCOPED_TRACE (std::string (s.name) + (flushDenormals ? ", denormals flushed" : ""));
    // The sizes include an empty block, a single sample and odd lengths. There are eight of them,
    // while silence comes every ninth block, so the silent blocks meet different sizes: block 4
    // has 7 samples, block 13 has 4096 and block 22 has 441.
    const int blockSizes[] = { 64, 512, 1, 0, 7, 4096, 441, 128 };
    // A fixed seed makes every run use the same input.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);

    juce::Reverb juces;
    tolvanex::Reverb ours;
    juces.setSampleRate (s.rate);
    ours.setSampleRate (s.rate);

    std::vector<float> expected[2], actual[2];
    for (int block = 0; block < 60; ++block)
    {
        const double newRate = s.newRateAt (block);
        // A new rate is applied before a reset and before the parameters, in the same order for
        // both reverbs, since their states must stay in step.
        if (newRate > 0.0)
        {
            juces.setSampleRate (newRate);
            ours.setSampleRate (newRate);
        }
        if (s.resetAt (block))
        {
            juces.reset();
            ours.reset();
        }
        const auto p = s.parametersAt (block);
        juces.setParameters (p);
        ours.setParameters (p);

        const int n = blockSizes[block % (int)std::size (blockSizes)];
        for (int c = 0; c < s.channels; ++c)
        {
            expected[c].resize ((size_t)n);
            for (auto& x : expected[c])
                x = block % 9 == 4 ? 0.0f : sample (rng); // now and then silence, for the tail
            // Both reverbs work in place, so each needs its own copy of the input.
            actual[c] = expected[c];
        }

        {
            // The scoped object turns flushing on and restores the previous mode at the end of the
            // block. For the other run the next call turns denormals back on inside that scope, so
            // neither run changes the mode for later code.
            juce::ScopedNoDenormals noDenormals;
            if (! flushDenormals)
                juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
            if (s.channels == 2)
            {
                juces.processStereo (expected[0].data(), expected[1].data(), n);
                ours.processStereo (actual[0].data(), actual[1].data(), n);
            }
            else
            {
                juces.processMono (expected[0].data(), n);
                ours.processMono (actual[0].data(), n);
            }
        }

        // Comparing bytes is stricter than comparing floats: it tells 0 from -0 and accepts a NaN
        // only if its bits match.
        for (int c = 0; c < s.channels; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (std::memcmp (&actual[c][(size_t)i], &expected[c][(size_t)i], sizeof (float)), 0)
                    << "block " << block << ", channel " << c << ", sample " << i << ": " << actual[c][(size_t)i]
                    << " instead of " << expected[c][(size_t)i];
    }
}
} // namespace

TEST (Reverb, GivesTheBitsOfJucesReverb)
{
    // Reverb amount climbs from 0 to 1 in steps of 0.1 and then drops back to 0 at block 11. Dry
    // level follows the chain's formula, so full reverb gives 0.85.
    const auto chainSettings = [] (int b)
    {
        const float verb = (float)(b % 11) / 10.0f;
        return parameters (0.62f, 0.45f, verb, 1.0f - 0.15f * verb, 1.0f, 0.0f);
    };

    // Freeze values of 0.5 and 0.49 sit on either side of the point where JUCE starts to freeze.
    // The rate changes include setting the rate already in use, at block 20 in stereo and block 15
    // in mono.
    const Scenario scenarios[] = {
        { "the chain's settings, stereo, 48 kHz", 48000.0, 2, chainSettings },
        { "the chain's settings, mono, 44.1 kHz", 44100.0, 1, chainSettings },
        { "JUCE's defaults, stereo, 8 kHz", 8000.0, 2, [] (int) { return Parameters(); } },
        { "every setting moving, stereo, 96 kHz", 96000.0, 2,
          [] (int b)
          {
              const float t = (float)b / 59.0f;
              return parameters (t, 1.0f - t, 0.5f * t, 1.0f - t, (float)(b % 4) / 3.0f, 0.0f);
          } },
        { "freeze switched on and off, stereo", 44100.0, 2,
          [] (int b) { return parameters (0.8f, 0.3f, 0.6f, 0.4f, 0.7f, (b / 5) % 2 == 1 ? 1.0f : 0.0f); } },
        { "freeze switched on and off, mono", 22050.0, 1,
          [] (int b) { return parameters (0.5f, 0.9f, 0.3f, 0.5f, 0.2f, (b / 3) % 2 == 1 ? 0.5f : 0.49f); } },
        { "rate changes and resets in mid-stream, stereo", 44100.0, 2, chainSettings,
          [] (int b) {
              return b == 20 ? 44100.0 : b == 35 ? 192000.0 : b == 50 ? 11025.0 : 0.0;
          },
          [] (int b) { return b == 10 || b == 42; } },
        { "rate changes and resets in mid-stream, mono", 48000.0, 1, chainSettings,
          [] (int b) { return b == 15 ? 48000.0
                           : b == 30  ? 16000.0
                                      : 0.0; }, [] (int b) { return b == 25; } },
    };

    // Every scenario runs with and without flushing, because decaying tails can reach the denormal
    // range, where the two modes give different bits.
    for (const auto& s : scenarios)
        for (const bool flushDenormals : { true, false })
            expectSameBits (s, flushDenormals);
}

// Below about 200 Hz JUCE's shortest delay lines have no samples (and JUCE would divide by
// zero); above about 1.3 MHz JUCE's int arithmetic for the line sizes overflows. At both ends
// of the rates the processor accepts, the chain's reverb still runs and gives finite output.
TEST (Reverb, RunsAtSampleRatesOutsideJucesRange)
{
    // There is no JUCE output to compare with at these rates, so the test only asks for finite
    // samples.
    for (const double rate : { 100.0, 3072000.0 })
    {
        tolvanex::Reverb reverb;
        reverb.setSampleRate (rate);
        reverb.setParameters (parameters (0.62f, 0.45f, 1.0f, 0.85f, 1.0f, 0.0f));
        std::vector<float> left (1000, 0.5f), right (1000, -0.25f);
        reverb.processStereo (left.data(), right.data(), (int)left.size());
        // Mono runs on the same instance straight after stereo, so it starts from the state and
        // the left output which that call left behind.
        reverb.processMono (left.data(), (int)left.size());
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << rate << " Hz, sample " << i;
    }
}
