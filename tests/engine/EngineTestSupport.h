/*
 * Builds repeatable noise, drives a VocalEngine with it block by block and sets the knobs to one
 * value, giving engine tests a common stimulus and driver.
 */
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "orvikvocal/engine/VocalEngine.h"

namespace orvik::test {

// Deterministic noise in -amplitude..amplitude.
inline std::vector<float> noise(std::size_t n, float amplitude, uint32_t seed = 1) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v) x = dist(gen);
    return v;
}

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// Processes copies of the two signals in blocks of `blockSize` frames.
inline Stereo render(VocalEngine& engine, std::vector<float> left, std::vector<float> right, int32_t blockSize) {
    // The length comes from left alone, so right must be at least as long.
    const auto n = static_cast<int32_t>(left.size());
    for (int32_t start = 0; start < n; start += blockSize) {
        // The last block takes what remains: 100 frames in blocks of 48 run as 48, 48 and 4.
        const int32_t count = std::min(blockSize, n - start);
        engine.process(left.data() + start, right.data() + start, count);
    }
    return {std::move(left), std::move(right)};
}

inline void setAllKnobs(VocalEngine& engine, float value) {
    for (int32_t i = 0; i < kNumKnobs; ++i) engine.setKnob(i, value);
}

}  // namespace orvik::test
