// The calls of CLAP's audio thread touch no heap: process with parameter events, flush, reset,
// the tail, and starting and stopping processing. The allocation counter of the reliability tests
// counts every heap operation on the calling thread (Linux) or every one of the module's own
// (Windows, through its imports).
#include <gtest/gtest.h>

#include "ClapTestHost.h"
#include "reliability/AllocationCounter.h"
#if defined(_WIN32)
#include "reliability/ModuleHeapHooks.h"
#endif

namespace claptest {
namespace {

TEST(ClapAudioThread, TouchesNoHeap) {
#if defined(_WIN32)
    TestHost host;
    ClapPlugin plugin(host);  // loads the module, whose imports are then redirected
    ASSERT_GT(reliability::countHeapOperationsOfModule("OrvikVocal.clap"), 0);
#else
    ASSERT_TRUE(reliability::heapCountingAvailable());
    TestHost host;
    ClapPlugin plugin(host);
#endif
    ASSERT_TRUE(plugin.activate(48000.0, 512));
    std::vector<float> left(512), right(512);
    for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    std::vector<InputEvents> blocks(16);
    for (size_t b = 0; b < blocks.size(); ++b)
        for (clap_id k = 0; k < kNumParams; ++k) blocks[b].add(static_cast<uint32_t>(k * 40), k, (b + k) % 11 / 10.0);
    OutputEvents out;
    out.events.reserve(64);
    const auto* tail = plugin.extension<clap_plugin_tail>(CLAP_EXT_TAIL);
    ASSERT_NE(tail, nullptr);
    const clap_plugin* p = plugin.plugin();
    plugin.process(left.data(), right.data(), 512, &blocks[0], &out);  // processing started outside

    const int64_t before = reliability::countedHeapOperations();
    {
        reliability::CountedRegion counting;
        for (int round = 0; round < 4; ++round)
            for (const InputEvents& events : blocks) plugin.process(left.data(), right.data(), 512, &events, &out);
        p->stop_processing(p);
        plugin.params().flush(p, blocks[3].list(), out.list());
        p->reset(p);
        EXPECT_GT(tail->get(p), 0u);
        p->start_processing(p);
        plugin.process(left.data(), right.data(), 512, &blocks[5], &out);
    }
    EXPECT_EQ(reliability::countedHeapOperations() - before, 0);
}

}  // namespace
}  // namespace claptest
