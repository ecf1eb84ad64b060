// Two threads move knobs while a third processes. Meant to run under ThreadSanitizer, which
// reports any unsynchronised access; the checks below catch a mixed or lost update.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {
namespace {

bool sameSettings(const ChannelState& a, const ChannelState& b) {
    const BiquadSection* sa[] = {&a.lowCut, &a.bodyLow, &a.bodyMid, &a.midCut, &a.presence, &a.air, &a.sibilanceSplit};
    const BiquadSection* sb[] = {&b.lowCut, &b.bodyLow, &b.bodyMid, &b.midCut, &b.presence, &b.air, &b.sibilanceSplit};
    for (int i = 0; i < 7; ++i) {
        if (sa[i]->b0 != sb[i]->b0 || sa[i]->b1 != sb[i]->b1 || sa[i]->b2 != sb[i]->b2 || sa[i]->a1 != sb[i]->a1 ||
            sa[i]->a2 != sb[i]->a2)
            return false;
    }
    const CompressorStage* ca[] = {&a.compressor, &a.glue, &a.peak, &a.deEsser};
    const CompressorStage* cb[] = {&b.compressor, &b.glue, &b.peak, &b.deEsser};
    for (int i = 0; i < 4; ++i) {
        if (ca[i]->attackCoeff != cb[i]->attackCoeff || ca[i]->releaseCoeff != cb[i]->releaseCoeff ||
            ca[i]->thresholdDb != cb[i]->thresholdDb || ca[i]->ratio != cb[i]->ratio ||
            ca[i]->makeupGain != cb[i]->makeupGain)
            return false;
    }
    return a.smoothingCoeff == b.smoothingCoeff;
}

TEST(KnobHandOverStress, TwoWritersAndAProcessor) {
    VocalEngine engine;
    ASSERT_TRUE(engine.prepare(48000.0f));

    std::atomic<bool> stop{false};
    auto writer = [&](uint32_t seed, int32_t firstKnob) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<float> value(-0.2f, 1.2f);
        std::uniform_int_distribution<int32_t> offset(0, 3);
        while (!stop.load(std::memory_order_relaxed)) engine.setKnob(firstKnob + offset(gen), value(gen));
    };

    int32_t blocks = 0;
    bool finite = true;
    bool channelsAgree = true;
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        std::mt19937 gen(99);
        std::uniform_real_distribution<float> sample(-0.8f, 0.8f);
        for (; blocks < 3000; ++blocks) {
            for (std::size_t i = 0; i < left.size(); ++i) {
                left[i] = sample(gen);
                right[i] = sample(gen);
            }
            engine.process(left.data(), right.data(), static_cast<int32_t>(left.size()));
            for (std::size_t i = 0; i < left.size(); ++i)
                finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            // Both channels are always configured from one snapshot of the knobs.
            channelsAgree = channelsAgree && sameSettings(engine.channels[0], engine.channels[1]);
        }
    });
    // Knobs 0..3 and 4..7, so the writers overlap in nothing but the change counter.
    std::thread ui(writer, 1u, 0);
    std::thread automation(writer, 2u, 4);

    audio.join();
    stop = true;
    ui.join();
    automation.join();

    EXPECT_EQ(blocks, 3000);
    EXPECT_TRUE(finite);
    EXPECT_TRUE(channelsAgree);

    // The last changes are not lost: one more block derives exactly what the final knobs give.
    float left[8] = {}, right[8] = {};
    engine.process(left, right, 8);
    VocalEngine reference;
    for (int32_t i = 0; i < kNumKnobs; ++i) reference.setKnob(i, engine.knob(i));
    ASSERT_TRUE(reference.prepare(48000.0f));
    EXPECT_TRUE(sameSettings(engine.channels[0], reference.channels[0]));
    EXPECT_TRUE(sameSettings(engine.channels[1], reference.channels[1]));
}

}  // namespace
}  // namespace orvik
