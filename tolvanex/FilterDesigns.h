#pragma once

#include <array>

// The four biquad designs of the chain, as normalised coefficient arrays
// (b0, b1, b2, a0, a1, a2) from JUCE's allocation-free designers.
namespace tolvanex
{
struct FilterDesigns
{
    std::array<float, 6> lowCut; // Butterworth high-pass at "hpf", held within 30..300 Hz
    std::array<float, 6> presence; // peak at 4200 Hz, Q 0.9
    std::array<float, 6> air; // high shelf at 11000 Hz, Q 0.6
    std::array<float, 6> deEss; // Butterworth high-pass at 5500 Hz: the sibilance band
};

// A corner at or above half the sample rate is designed at 0.45 times the rate instead.
FilterDesigns designFilters (double sampleRate, float hpfHz, float presenceDb, float airDb);
} // namespace tolvanex
