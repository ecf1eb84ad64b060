// Seeded random host sessions against the real OrvikVocal module (the .so natively, the .dll under
// Wine, where the editor is driven too).
#include <cstdio>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "OrvikEditorDriver.h"
#include "OrvikModule.h"
#include "OrvikTortureSession.h"
#include "TortureOptions.h"
#include "tests/Skip.h"

namespace reliability {
namespace {

// Runs seeded sessions and turns the counters in each TortureResult into test failures. The
// concurrent test runs one session per seed and also checks heap use, while the serial test runs
// each seed twice and compares the outputs. The last test proves the heap counter against a call
// that must allocate. The expectations here are non-fatal, so a failing seed still prints its
// summary and later seeds still run.
void expectSound(const TortureResult& result) {
    EXPECT_EQ(result.nonFiniteSamples, 0) << "output samples that are not finite";
    EXPECT_EQ(result.samplesOverLimit, 0) << "output samples beyond +-1.2";
    EXPECT_EQ(result.bypassedBlocksAltered, 0) << "bypassed blocks whose output was not their input";
    for (const std::string& fault : result.faults) ADD_FAILURE() << fault;
    // A session that processed nothing would pass the zero checks above, so some work is demanded
    // too.
    EXPECT_GT(result.blocks, 0);
    EXPECT_GT(result.stateChecks, 0);
}

class OrvikVocalTorture : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // module without checking it again.
        ASSERT_TRUE(orvikModule().error.empty()) << orvikModule().error;
        editor = makeEditorDriver();
    }

    // Sessions borrow this as a raw pointer; the fixture keeps it alive until the test body has
    // ended.
    std::unique_ptr<EditorDriver> editor;
};

TEST_F(OrvikVocalTorture, ConcurrentHostSessionsStaySoundAndNeverTouchTheHeapWhileProcessing) {
    const TortureOptions& options = tortureOptions();
    for (int32_t i = 0; i < options.sessions; ++i) {
        TortureSettings settings;
        // With firstSeed 5 and three sessions the seeds are 5, 6 and 7. Starting at 7 with one
        // session draws that session again, though its threads may interleave differently.
        settings.seed = options.firstSeed + static_cast<uint64_t>(i);
        settings.concurrent = true;
        settings.countAudioHeap = heapCountingAvailable();
        settings.editor = editor.get();
        SCOPED_TRACE("seed " + std::to_string(settings.seed));

        const TortureResult result = runOrvikTortureSession(settings);
        expectSound(result);
        if (settings.countAudioHeap) {
            EXPECT_EQ(result.audioHeapOperations, 0) << "heap operations inside processReplacing or setParameter";
        }
        // The temporary string behind c_str() lives until the end of the full expression, so the
        // pointer stays valid throughout the call.
        std::printf(
            "seed %llu: %lld blocks (%lld bypassed), %lld frames, %d rate changes, %d state checks, "
            "%lld UI calls, %lld editor gestures, %s\n",
            static_cast<unsigned long long>(settings.seed), static_cast<long long>(result.blocks),
            static_cast<long long>(result.bypassedBlocks), static_cast<long long>(result.frames),
            result.sampleRateChanges, result.stateChecks, static_cast<long long>(result.uiCalls),
            static_cast<long long>(result.editorGestures),
            settings.countAudioHeap
                ? (std::to_string(result.audioHeapOperations) + " heap operations on the audio path").c_str()
                : "heap not counted");
    }
}

// With every call on one thread, a seed fixes the output down to the last bit: a difference
// between two runs means uninitialised memory or state leaking between instances.
TEST_F(OrvikVocalTorture, SerialSessionsAreReproducible) {
    for (uint64_t seed : {tortureOptions().firstSeed, tortureOptions().firstSeed + 1000}) {
        TortureSettings settings;
        settings.seed = seed;
        settings.concurrent = false;
        settings.editor = editor.get();
        SCOPED_TRACE("seed " + std::to_string(seed));

        const TortureResult first = runOrvikTortureSession(settings);
        const TortureResult second = runOrvikTortureSession(settings);
        expectSound(first);
        // Differing frame counts show that the runs diverged in length, not just in sample values.
        EXPECT_EQ(first.frames, second.frames);
        EXPECT_EQ(first.outputHash, second.outputHash);
    }
}

#if !defined(VOCAL_HEAP_NOT_COUNTED)
// The zero above means something only if the counter sees the module's own allocations.
TEST_F(OrvikVocalTorture, HeapCountingSeesTheModulesAllocations) {
    if (!heapCountingAvailable()) VOCAL_SKIP() << "heap operations are not counted here";
    AEffect* effect = orvikModule().vstPluginMain(nullptr);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    const int64_t before = countedHeapOperations();
    {
        // The inner scope ends counting before the second reading, so effClose stays outside the
        // measurement.
        CountedRegion counting;
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 192000.0f);  // the delay lines grow
    }
    // Non-fatal, so the instance is still closed when this fails.
    EXPECT_GT(countedHeapOperations() - before, 0);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
#endif

}  // namespace
}  // namespace reliability
