// The strip's output, bit for bit: against its plain per-sample form on the same maths, and
// against digests of what it rendered before it was made block-wise.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "PerSampleStrip.h"
#include "VariedAudio.h"
#include "orvikvocal/engine/FlushToZero.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {
namespace {

struct Scenario {
    const char* name;
    float rate;
    int32_t blockSize;
    double seconds;
    bool movingKnobs;
    float inputGain;
    uint64_t digest;  // of the output's bits, both channels
};

// FNV-1a over the bits of every sample.
class Digest {
public:
    void add(const float* samples, int32_t n) noexcept {
        for (int32_t i = 0; i < n; ++i) {
            uint32_t bits = 0;
            std::memcpy(&bits, &samples[i], sizeof bits);
            for (int b = 0; b < 4; ++b) {
                value ^= (bits >> (8 * b)) & 0xffu;
                value *= 0x100000001b3ull;
            }
        }
    }
    uint64_t get() const noexcept { return value; }

private:
    uint64_t value = 0xcbf29ce484222325ull;
};

// Renders the varied programme; `perSample` runs the plain per-sample strip on the engine's
// memories instead of the engine's own block-wise processing.
uint64_t render(const Scenario& s, bool perSample) {
    VocalEngine engine;
    engine.prepare(s.rate);
    const auto frames = static_cast<uint32_t>(s.seconds * s.rate);
    std::vector<float> left(static_cast<std::size_t>(s.blockSize));
    std::vector<float> right(left.size());
    Digest digest;
    for (uint32_t start = 0; start < frames; start += static_cast<uint32_t>(s.blockSize)) {
        const auto n = static_cast<int32_t>(std::min<uint32_t>(frames - start, s.blockSize));
        if (s.movingKnobs)
            for (int k = 0; k < kNumKnobs; ++k) engine.setKnob(k, varied::knob(start, k, s.rate));
        for (int32_t i = 0; i < n; ++i) {
            left[i] = s.inputGain * varied::sample(start + i, 0, s.rate);
            right[i] = s.inputGain * varied::sample(start + i, 1, s.rate);
        }
        if (perSample) {
            const ScopedFlushToZero ftz;
            engine.updateSettings();
            reference::processBlock(engine, left.data(), right.data(), n);
        } else {
            engine.process(left.data(), right.data(), n);
        }
        digest.add(left.data(), n);
        digest.add(right.data(), n);
    }
    return digest.get();
}

const Scenario kScenarios[] = {
    {"home_48k_512", 48000.0f, 512, 30.0, false, 1.0f, 0x7d5c5ae14d1505ff},
    {"moving_48k_64", 48000.0f, 64, 30.0, true, 1.0f, 0x3d868b29858f4f1d},
    {"moving_44k1_333", 44100.0f, 333, 30.0, true, 1.0f, 0x34cbc79847060c84},
    {"moving_96k_1024", 96000.0f, 1024, 12.0, true, 1.0f, 0x207a862802a24f71},
    {"hot_48k_128", 48000.0f, 128, 12.0, true, 40.0f, 0x6dee898762d88aa},
    {"low_rate_8k_7", 8000.0f, 7, 30.0, true, 1.0f, 0x83c59bd8ff9d8b3a},
    {"odd_rate_3_1", 3.0f, 1, 40.0, true, 1.0f, 0xbfb4928ad494e1e0},
    {"high_rate_768k_4096", 768000.0f, 4096, 1.5, true, 1.0f, 0x11735f7ba703b9e7},
};

TEST(StripRegression, BlockWiseStripMatchesThePerSampleStrip) {
    for (const Scenario& s : kScenarios) EXPECT_EQ(render(s, false), render(s, true)) << s.name;
}

// Rates at which the echo (a quarter second) is shorter than the engine's chunk of 128 frames, so
// that reads of the delay line meet writes of the same chunk; odd block sizes for partial chunks.
TEST(StripRegression, EchoesShorterThanAChunkMatchThePerSampleStrip) {
    const Scenario cases[] = {
        {"echo_100_at_400", 400.0f, 512, 20.0, true, 1.0f, 0},
        {"echo_5_at_20", 20.0f, 300, 120.0, true, 4.0f, 0},
    };
    for (const Scenario& s : cases) EXPECT_EQ(render(s, false), render(s, true)) << s.name;
}

TEST(StripRegression, OutputIsWhatItWas) {
    for (const Scenario& s : kScenarios)
        EXPECT_EQ(render(s, false), s.digest) << s.name << ": 0x" << std::hex << render(s, false);
}

}  // namespace
}  // namespace orvik
