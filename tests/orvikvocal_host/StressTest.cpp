// Knob changes through the real entry points while processReplacing runs on
// another thread: setParameter from both threads (host automation arrives on
// the audio thread), effSetChunk and reads on the UI thread. Meant to run under
// ThreadSanitizer too; without it, it still checks that audio stays sound.

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestHost.h"

namespace testhost {
namespace {

constexpr int32_t kFrames = 128;
constexpr int32_t kAudioBlocks = 1500;

TEST(Concurrency, KnobChangesThroughTheEntryPointsWhileProcessing) {
    Plugin plugin(nullptr);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin.dispatch(effOpen);
    plugin.dispatch(effMainsChanged, 0, 1);

    std::atomic<bool> audioDone{false};
    std::atomic<int32_t> unsoundSamples{0};
    std::thread audio([&] {
        std::vector<float> in(kFrames);
        std::vector<float> out0(kFrames);
        std::vector<float> out1(kFrames);
        for (int32_t block = 0; block < kAudioBlocks; ++block) {
            for (int32_t i = 0; i < kFrames; ++i)
                in[static_cast<size_t>(i)] = 0.6f * std::sin(0.05f * static_cast<float>(block * kFrames + i));
            plugin.set(0, static_cast<float>(block % 100) / 99.0f);  // automation on the audio thread
            plugin.process(in.data(), in.data(), out0.data(), out1.data(), kFrames);
            for (int32_t i = 0; i < kFrames; ++i) {
                for (float y : {out0[static_cast<size_t>(i)], out1[static_cast<size_t>(i)]})
                    if (!std::isfinite(y) || std::fabs(y) > 1.2f) unsoundSamples.fetch_add(1);
            }
        }
        audioDone.store(true);
    });

    int64_t uiRounds = 0;
    while (!audioDone.load()) {
        const float v = static_cast<float>(uiRounds % 37) / 36.0f;
        for (int32_t k = 1; k < kNumKnobs; ++k) plugin.set(k, v);
        plugin.setChunk(chunkOf({v, 1.0f - v, v, 1.0f - v, v, 1.0f - v, v, 1.5f}));
        char display[8] = {};
        plugin.dispatch(effGetParamDisplay, static_cast<int32_t>(uiRounds % kNumKnobs), 0, display);
        const std::vector<unsigned char> saved = plugin.chunk();
        EXPECT_EQ(saved.size(), 32u);
        plugin.dispatch(effEditIdle);
        ++uiRounds;
    }
    audio.join();

    EXPECT_EQ(unsoundSamples.load(), 0);
    EXPECT_GT(uiRounds, 0);
    // Once the threads are quiet, the last values set are the values held.
    const std::array<float, kNumKnobs> last = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f};
    EXPECT_EQ(plugin.setChunk(chunkOf(last)), 1);
    EXPECT_EQ(plugin.knobs(), last);
}

}  // namespace
}  // namespace testhost
