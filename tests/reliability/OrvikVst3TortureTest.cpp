// Seeded random host sessions against the built OrvikVocal.vst3, through the raw VST3 interfaces
// (tests/orvikvocal_vst3's host): sample rates from 8 kHz to 384 kHz, activation and
// deactivation, blocks of 0 to 4096 frames in the buffer layouts hosts use, parameter queues of
// several points with values hosts should not send, the bypass parameter switched for runs of
// blocks, and, on a second thread while audio runs, the calls of a host's user-interface thread
// (states in every form, good and broken, parameter values and texts).
//
// The plug-in must not touch the heap in process. On Linux every heap operation of the audio
// thread is counted (the test host allocates nothing there); on Windows the module's imported
// heap functions are (ModuleHeapHooks.h).
//
// orvikvocal_vst3_torture [gtest flags] [--seed=N] [--sessions=N] [BUNDLE]
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ModuleHeapHooks.h"
#include "SeededRandom.h"
#include "TortureOptions.h"
#include "Vst3TestHost.h"
#include "tests/Skip.h"

namespace reliability {
namespace {

using namespace Steinberg;

constexpr int32 kMaxBlock = 4096;
constexpr float kOutputLimit = 1.2f;
constexpr Vst::ParamID kBypassId = 8;

std::string& bundlePath() {
#if defined(ORVIKVOCAL_VST3_BUNDLE)
    static std::string path = ORVIKVOCAL_VST3_BUNDLE;
#else
    static std::string path;
#endif
    return path;
}

const vst3host::Module& bundle() {
    static const vst3host::Module module(bundlePath());
#if defined(_WIN32)
    static const int counted = countHeapOperationsOfModule("OrvikVocal.vst3");
    (void)counted;
#endif
    return module;
}

// A value as a host or a saved project may send it: mostly in range, sometimes beyond or not a number.
double hostValue(SeededRandom& random) {
    switch (random.between(0, 9)) {
        case 0:
            return 0.0;
        case 1:
            return 1.0;
        case 2:
            return random.unit() * 3.0 - 1.0;
        case 3:
            return random.chance(0.5) ? std::numeric_limits<double>::quiet_NaN()
                                      : std::numeric_limits<double>::infinity();
        default:
            return random.unit();
    }
}

double hostSampleRate(SeededRandom& random) {
    static const double common[] = {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0};
    return random.chance(0.7) ? random.pick(common) : 8000.0 + random.unit() * 376000.0;
}

// A state as a host may hand it over: this plug-in's, a VST 2 form, or bytes that are none.
std::vector<unsigned char> hostState(SeededRandom& random) {
    std::vector<unsigned char> bytes(static_cast<size_t>(random.between(0, 200)));
    for (auto& b : bytes) b = static_cast<unsigned char>(random.between(0, 255));
    if (random.chance(0.3) && bytes.size() >= 20) std::memcpy(bytes.data(), "CcnK\0\0\0\0FBCh", 12);
    if (random.chance(0.2) && bytes.size() >= 20) std::memcpy(bytes.data() + 16, "OkiC", 4);
    return bytes;
}

struct Tally {
    int64_t blocks = 0, frames = 0, nonFinite = 0, overLimit = 0, heapOperations = 0;
    int64_t bypassedBlocks = 0, bypassedBlocksAltered = 0;
};

// The audio thread's side. Buffers are sized before it starts: nothing here allocates.
class AudioSide {
public:
    AudioSide() {
        for (auto* buffer : {&in0, &in1, &out0, &out1}) buffer->assign(kMaxBlock, 0.0f);
    }

    void run(vst3host::Plugin& plugin, uint64_t seed, int32_t blocks, int32 maxBlock) {
        SeededRandom random(seed);
        for (int32_t b = 0; b < blocks; ++b) block(plugin, random, maxBlock);
    }

    Tally tally;
    bool bypassed = false;  // as the queues left it

private:
    void block(vst3host::Plugin& plugin, SeededRandom& random, int32 maxBlock) {
        const int32 frames = random.chance(0.1) ? 0 : random.between(1, maxBlock);
        changes.clear();
        const int32_t knobMoves = random.chance(0.5) ? random.between(1, 8) : 0;
        for (int32_t i = 0; i < knobMoves; ++i) {
            const auto id = static_cast<Vst::ParamID>(random.between(0, 7));
            for (int32_t p = random.between(1, 3); p > 0; --p)
                changes.add(id, random.between(0, std::max(0, frames - 1)), hostValue(random));
        }
        if (random.chance(bypassed ? 0.15 : 0.03)) {
            bypassed = !bypassed;
            changes.add(kBypassId, 0, bypassed ? 1.0 : 0.0);
        }

        const double step = 0.001 + random.unit() * 0.3;
        const float level = random.chance(0.1) ? 30.0f : random.unitFloat();
        for (int32 i = 0; i < frames; ++i) {
            phase += step;
            in0[i] = level * static_cast<float>(std::sin(phase));
            in1[i] = random.chance(0.001) ? std::numeric_limits<float>::quiet_NaN()
                                          : level * static_cast<float>(std::cos(phase));
        }
        const float* inputs[2] = {in0.data(), in1.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        switch (random.between(0, 2)) {
            case 0:  // in place
                std::copy_n(in0.data(), frames, out0.data());
                std::copy_n(in1.data(), frames, out1.data());
                inputs[0] = out0.data();
                inputs[1] = out1.data();
                break;
            case 1:  // one buffer feeding both inputs
                inputs[1] = in0.data();
                break;
            default:
                break;
        }
        const float* expected[2] = {in0.data(), inputs[1] == in0.data() ? in0.data() : in1.data()};

        tresult answer = kResultOk;
        const int64_t before = countedHeapOperations();
        {
            CountedRegion counting;
            answer = plugin.process(inputs[0], inputs[1], outputs[0], outputs[1], frames, &changes);
        }
        tally.heapOperations += countedHeapOperations() - before;
        EXPECT_EQ(answer, kResultOk);

        const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
        if (bypassed) {
            ++tally.bypassedBlocks;
            if (std::memcmp(out0.data(), expected[0], bytes) != 0 || std::memcmp(out1.data(), expected[1], bytes) != 0)
                ++tally.bypassedBlocksAltered;
        } else {
            for (const float* out : {out0.data(), out1.data()}) {
                for (int32 i = 0; i < frames; ++i) {
                    if (!std::isfinite(out[i]))
                        ++tally.nonFinite;
                    else if (std::fabs(out[i]) > kOutputLimit)
                        ++tally.overLimit;
                }
            }
        }
        ++tally.blocks;
        tally.frames += frames;
    }

    std::vector<float> in0, in1, out0, out1;
    vst3host::ParameterChanges changes;
    double phase = 0.0;
};

// What a host's user-interface thread does while audio runs. The bypass is left to the queues, so
// the audio side knows which blocks must pass through.
void uiCall(vst3host::Plugin& plugin, SeededRandom& random, std::vector<std::string>& faults) {
    Vst::IEditController& controller = *plugin.controller;
    switch (random.between(0, 5)) {
        case 0:
            controller.setParamNormalized(static_cast<Vst::ParamID>(random.between(0, 7)), hostValue(random));
            break;
        case 1:
            plugin.setState(hostState(random), random.between(0, 3));
            break;
        case 2:
            if (plugin.state().size() != 33) faults.push_back("getState while processing did not write 33 bytes");
            break;
        case 3: {
            Vst::String128 text{};
            controller.getParamStringByValue(static_cast<Vst::ParamID>(random.between(0, 9)), hostValue(random), text);
            Vst::ParamValue value = 0.0;
            controller.getParamValueByString(static_cast<Vst::ParamID>(random.between(0, 9)), text, value);
            break;
        }
        default:
            for (Vst::ParamID id = 0; id < 9; ++id) {
                const Vst::ParamValue v = controller.getParamNormalized(id);
                if (!(v >= 0.0 && v <= 1.0)) faults.push_back("a parameter left 0..1: " + std::to_string(v));
            }
            break;
    }
}

struct SessionResult {
    Tally tally;
    std::vector<std::string> faults;
};

SessionResult runSession(uint64_t seed) {
    SessionResult result;
    SeededRandom random(seed);
    vst3host::Plugin plugin(bundle());
    if (!plugin.valid()) {
        result.faults.push_back("no instance: " + bundle().error);
        return result;
    }
    if (random.chance(0.3)) plugin.setState(hostState(random));
    AudioSide audio;
    for (int32_t phase = 0, phases = random.between(3, 10); phase < phases; ++phase) {
        const int32 maxBlock = random.chance(0.5) ? 512 : random.between(1, kMaxBlock);
        if (!plugin.start(hostSampleRate(random), maxBlock)) result.faults.push_back("the plug-in did not start");
        const int32_t blocks = random.between(1, 40);
        const uint64_t audioSeed = random.fork();
        SeededRandom uiRandom(random.fork());
        std::thread audioThread([&] { audio.run(plugin, audioSeed, blocks, maxBlock); });
        for (int32_t i = random.between(0, 20); i > 0; --i) {
            uiCall(plugin, uiRandom, result.faults);
            std::this_thread::yield();
        }
        audioThread.join();
        plugin.stop();

        // Stopped: the state taken now restores the same knobs in a fresh instance.
        const std::vector<unsigned char> state = plugin.state();
        vst3host::Plugin copy(bundle());
        if (copy.setState(state) != kResultOk || copy.knobs() != plugin.knobs() || copy.state() != state)
            result.faults.push_back("a saved state did not restore the same knobs in a fresh instance");
    }
    result.tally = audio.tally;
    return result;
}

TEST(OrvikVocalVst3Torture, ConcurrentHostSessionsStaySoundAndNeverTouchTheHeapWhileProcessing) {
    ASSERT_NE(bundle().factory, nullptr) << bundle().error;
    const TortureOptions& options = tortureOptions();
    for (int32_t i = 0; i < options.sessions; ++i) {
        const uint64_t seed = options.firstSeed + static_cast<uint64_t>(i);
        SCOPED_TRACE("seed " + std::to_string(seed));
        const SessionResult result = runSession(seed);
        for (const std::string& fault : result.faults) ADD_FAILURE() << fault;
        const Tally& t = result.tally;
        EXPECT_GT(t.blocks, 0);
        EXPECT_EQ(t.nonFinite, 0) << "output samples that are not finite";
        EXPECT_EQ(t.overLimit, 0) << "output samples beyond +-1.2";
        EXPECT_EQ(t.bypassedBlocksAltered, 0) << "bypassed blocks whose output was not their input";
        if (heapCountingAvailable()) {
            EXPECT_EQ(t.heapOperations, 0) << "heap operations inside process";
        }
        std::printf("seed %llu: %lld blocks (%lld bypassed), %lld frames, %s\n", static_cast<unsigned long long>(seed),
                    static_cast<long long>(t.blocks), static_cast<long long>(t.bypassedBlocks),
                    static_cast<long long>(t.frames),
                    heapCountingAvailable() ? (std::to_string(t.heapOperations) + " heap operations in process").c_str()
                                            : "heap not counted");
    }
}

// The zero above means something only if the counter sees the module's own allocations.
TEST(OrvikVocalVst3Torture, HeapCountingSeesTheModulesAllocations) {
    if (!heapCountingAvailable()) VOCAL_SKIP() << "heap operations are not counted on this platform";
    ASSERT_NE(bundle().factory, nullptr) << bundle().error;
    vst3host::Plugin plugin(bundle());
    ASSERT_TRUE(plugin.valid());
    const int64_t before = countedHeapOperations();
    {
        CountedRegion counting;
        plugin.start(192000.0, 512);  // the delay lines grow
    }
    EXPECT_GT(countedHeapOperations() - before, 0);
}

}  // namespace
}  // namespace reliability

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    reliability::parseTortureArguments(argc, argv, reliability::bundlePath());
    return RUN_ALL_TESTS();
}
