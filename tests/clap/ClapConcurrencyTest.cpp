// The two threads of a CLAP session at once: the audio thread processes blocks with parameter
// events while the main thread reads and sets knobs, saves and loads state; and the editor's
// gesture queue between the main thread and the audio thread. Run under ThreadSanitizer by the
// tsan stage (label concurrency).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ClapTestHost.h"
#include "orvikvocal/clap/EditorEventQueue.h"

namespace claptest {
namespace {

TEST(ClapThreads, MainThreadCallsWhileTheAudioThreadProcesses) {
    TestHost host;
    ClapPlugin plugin(host);
    ASSERT_TRUE(plugin.activate(48000.0, 256));
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        host.audioThread = std::this_thread::get_id();
        std::vector<float> left(256, 0.1f), right(256, -0.1f);
        InputEvents events;
        for (clap_id k = 0; k < kNumParams; ++k) events.add(k * 30, k, 0.25);
        while (!done.load()) {
            plugin.process(left.data(), right.data(), 256, &events);
            blocks.fetch_add(1);
        }
    });
    const std::array<float, kNumParams> loaded = {0.9f, 0.8f, 0.7f, 0.6f, 0.4f, 0.3f, 0.2f, 0.1f};
    while (blocks.load() < 200) {
        EXPECT_TRUE(plugin.load(chunkOf(loaded), 5));
        EXPECT_EQ(plugin.save(3).size(), 32u);
        // Each knob holds one whole value, the state's or the automation's.
        for (clap_id k = 0; k < kNumParams; ++k) {
            const auto v = static_cast<float>(plugin.value(k));
            EXPECT_TRUE(v == 0.25f || v == loaded[k]) << k << ": " << v;
        }
    }
    done.store(true);
    audio.join();
    for (float v : plugin.values()) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
}

// Everything the writer queued comes out once, in order, to a reader on another thread that takes
// a few events at a time; pushes beyond the room they leave free are refused, never lost halfway.
TEST(EditorEventQueue, HandsEventsOverInOrderBetweenTwoThreads) {
    orvik::EditorEventQueue queue;
    constexpr uint32_t kEvents = 20000;
    std::atomic<bool> writerDone{false};
    std::vector<uint32_t> received;
    received.reserve(kEvents);
    std::thread reader([&] {
        orvik::EditorEventQueue::Event event;
        while (true) {
            int taken = 0;
            while (taken < 3 && queue.peek(event)) {
                received.push_back(event.param);
                queue.pop();
                ++taken;
            }
            if (taken == 0 && writerDone.load()) {
                if (!queue.peek(event)) break;
            }
        }
    });
    for (uint32_t i = 0; i < kEvents;) {
        if (queue.push({orvik::EditorEventQueue::Kind::value, i, 0.5}, 8))
            ++i;
        else
            std::this_thread::yield();  // full: the reader makes room
    }
    writerDone.store(true);
    reader.join();
    ASSERT_EQ(received.size(), kEvents);
    for (uint32_t i = 0; i < kEvents; ++i) ASSERT_EQ(received[i], i);
}

TEST(EditorEventQueue, KeepsTheRoomItIsAskedToKeep) {
    orvik::EditorEventQueue queue;
    uint32_t taken = 0;
    while (queue.push({orvik::EditorEventQueue::Kind::value, taken, 0.0}, 8)) ++taken;
    EXPECT_EQ(taken, orvik::EditorEventQueue::kCapacity - 8);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_TRUE(queue.push({orvik::EditorEventQueue::Kind::gestureEnd, i, 0.0}, 0));
    EXPECT_FALSE(queue.push({orvik::EditorEventQueue::Kind::gestureEnd, 9, 0.0}, 0)) << "full";
    orvik::EditorEventQueue::Event event;
    ASSERT_TRUE(queue.peek(event));
    EXPECT_EQ(event.param, 0u);
    queue.pop();
    EXPECT_TRUE(queue.push({orvik::EditorEventQueue::Kind::gestureEnd, 9, 0.0}, 0)) << "room again";
}

}  // namespace
}  // namespace claptest
