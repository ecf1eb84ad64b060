// The VST3 renders exactly what the VST 2.4 module renders when a host drives both alike: knob
// changes through parameter queues in one, setParameter between blocks in the other; the host's
// bypass through the bypass parameter and effSetBypass; deactivation and effMainsChanged.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "../engine/VariedAudio.h"
#include "../orvikvocal_host/TestHost.h"
#include "Vst3TestSupport.h"

namespace vst3test {
namespace {

using namespace Steinberg;

using Knobs = std::array<float, 8>;

using KnobPlan = std::function<std::optional<Knobs>(int32 b, uint32_t start)>;
using BypassPlan = std::function<std::optional<bool>(int32 b)>;

// One entry of the test's table: a signal length and block pattern with the host actions to play
// against both modules. The constructor takes what each run needs; the chained calls below switch
// on the extras and return the same object, so an entry can be written as a single expression.
struct Scenario {
    Scenario(const char* what, double rate, std::vector<int32> blocks, KnobPlan knobs)
        : what(what), rate(rate), blocks(std::move(blocks)), knobs(std::move(knobs)) {}

    Scenario& withCrowdedQueues() {
        crowdedQueues = true;
        return *this;
    }
    Scenario& inPlaceOnTheVst3() {
        inPlace = true;
        return *this;
    }
    Scenario& withBypass(BypassPlan plan) {
        bypass = std::move(plan);
        return *this;
    }
    // A newRate of 0 or less restarts both modules at the rate they had.
    Scenario& suspendedBefore(int32 block, double newRate) {
        suspendBeforeBlock = block;
        rateAfterSuspend = newRate;
        return *this;
    }

    const char* what;
    double rate;
    std::vector<int32> blocks;  // frame counts, taken in turn
    KnobPlan knobs;             // the knobs a host sets before block b (at frame `start`), if any
    // Extra earlier points in each queue before the one that counts (the VST 2.4 host sets only
    // the last value).
    bool crowdedQueues = false;
    bool inPlace = false;
    BypassPlan bypass;              // the host's bypass switched before block b, if at all
    // Blocks are counted from 0, so -1 matches none and the run is never interrupted.
    int32 suspendBeforeBlock = -1;  // deactivated and activated again before this block
    double rateAfterSuspend = 0.0;  // and prepared for this rate meanwhile
};

// Gives the knobs before block 0 and nothing afterwards, so both modules have to hold the values
// by themselves, also across a deactivation.
std::optional<Knobs> fixedKnobs(const Knobs& knobs, int32 b) {
    return b == 0 ? std::optional<Knobs>(knobs) : std::nullopt;
}

// The knobs depend on the start frame and the rate alone, so a run gives the same values each time
// it is repeated.
Knobs movingKnobs(uint32_t start, double rate) {
    Knobs knobs{};
    for (int k = 0; k < 8; ++k) knobs[static_cast<size_t>(k)] = orvik::varied::knob(start, k, rate);
    return knobs;
}

struct Render {
    std::vector<float> left, right;
};

constexpr uint32_t kSeconds = 6;

// Compares the bits, not the values: 0.0 and -0.0 count as different, and a NaN equals a NaN with
// the same bits. Only the first differing frame is reported. The right channel is indexed by the
// left one's size, so both must be equally long, as renderBoth makes them.
void compare(const Render& vst2, const Render& vst3) {
    ASSERT_EQ(vst2.left.size(), vst3.left.size());
    for (size_t i = 0; i < vst2.left.size(); ++i) {
        if (std::memcmp(&vst2.left[i], &vst3.left[i], 4) != 0 || std::memcmp(&vst2.right[i], &vst3.right[i], 4) != 0) {
            FAIL() << "first difference at frame " << i << ": VST 2.4 " << vst2.left[i] << ", " << vst2.right[i]
                   << "; VST3 " << vst3.left[i] << ", " << vst3.right[i];
        }
    }
}

// Feeds one input signal to both modules block by block and compares the two outputs at the end. A
// failed ASSERT leaves only this function, so the caller's loop still goes on to the next
// scenario.
void renderBoth(const Scenario& s) {
    // The length follows the rate at the start: 48000 Hz gives 288000 frames, and a later change
    // of rate leaves that count and the input as they are.
    const auto frames = static_cast<uint32_t>(s.rate) * kSeconds;
    std::vector<float> in0(frames), in1(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        in0[i] = orvik::varied::sample(i, 0, s.rate);
        in1[i] = orvik::varied::sample(i, 1, s.rate);
    }
    // The VST3 is told its largest block before it starts, so the maximum is taken over the whole
    // pattern.
    const int32 maxBlock = *std::max_element(s.blocks.begin(), s.blocks.end());

    testhost::Plugin vst2;
    ASSERT_NE(vst2.effect(), nullptr);
    vst2.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(s.rate));
    vst2.dispatch(effMainsChanged, 0, 1);
    Instance vst3;
    ASSERT_TRUE(vst3.valid());
    ASSERT_TRUE(vst3.start(s.rate, maxBlock));

    Render a{std::vector<float>(frames), std::vector<float>(frames)};
    Render b{std::vector<float>(frames), std::vector<float>(frames)};
    vst3host::ParameterChanges changes;
    uint32_t start = 0;
    for (int32 block = 0; start < frames; ++block) {
        // The pattern repeats, and the last block is cut to what remains: with 288000 frames in
        // blocks of 512, 562 full blocks leave a final one of 256.
        const auto n = static_cast<int32>(std::min<uint32_t>(
            static_cast<uint32_t>(s.blocks[static_cast<size_t>(block) % s.blocks.size()]), frames - start));
        // Both modules are switched off before the new rate is set and switched on after it, at
        // the same block, so neither renders a frame the other does not.
        if (block == s.suspendBeforeBlock) {
            vst2.dispatch(effMainsChanged, 0, 0);
            vst3.stop();
            if (s.rateAfterSuspend > 0.0)
                vst2.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(s.rateAfterSuspend));
            vst2.dispatch(effMainsChanged, 0, 1);
            ASSERT_TRUE(vst3.start(s.rateAfterSuspend > 0.0 ? s.rateAfterSuspend : s.rate, maxBlock));
        }
        // The list is reused for each block; points left from the block before would be played
        // again.
        changes.clear();
        if (const std::optional<Knobs> knobs = s.knobs(block, start)) {
            for (int32 k = 0; k < 8; ++k) {
                const float v = (*knobs)[static_cast<size_t>(k)];
                vst2.set(k, v);
                // Decoy points come first, in rising offset order. With n = 256 they lie at frames
                // 0 and 85, and the value that counts at 255. The VST 2.4 module has v from the
                // block's first frame, so equal output asks the VST3 to use the last point for the
                // whole block.
                if (s.crowdedQueues) {
                    changes.add(static_cast<Vst::ParamID>(k), 0, 1.0 - v);
                    changes.add(static_cast<Vst::ParamID>(k), n / 3, 0.5);
                }
                changes.add(static_cast<Vst::ParamID>(k), s.crowdedQueues ? std::max(0, n - 1) : 0, v);
            }
        }
        // A scenario without a bypass plan holds an empty std::function, and calling that would
        // throw. The knob plan is called unchecked and must be set.
        if (s.bypass) {
            if (const std::optional<bool> on = s.bypass(block)) {
                vst2.dispatch(effSetBypass, 0, *on ? 1 : 0);
                // The knobs have the ids 0 to 7, the bypass follows as 8.
                changes.add(8, 0, *on ? 1.0 : 0.0);
            }
        }
        vst2.process(&in0[start], &in1[start], &a.left[start], &a.right[start], n);
        // The input is copied into the output buffers first, and the VST3 then gets the same
        // pointers for both. The VST 2.4 module still renders from separate buffers, so the
        // comparison also shows whether working in place changes the result.
        if (s.inPlace) {
            std::copy_n(&in0[start], n, &b.left[start]);
            std::copy_n(&in1[start], n, &b.right[start]);
            ASSERT_EQ(vst3.process(&b.left[start], &b.right[start], &b.left[start], &b.right[start], n, &changes),
                      kResultOk);
        } else {
            ASSERT_EQ(vst3.process(&in0[start], &in1[start], &b.left[start], &b.right[start], n, &changes), kResultOk);
        }
        start += static_cast<uint32_t>(n);
    }
    compare(a, b);
}

TEST(Vst3Render, SameBitsAsTheVst2Module) {
    // The scenarios' lambdas hold these three by reference, so they must live until the loop below
    // has ended.
    const Knobs home = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    const Knobs hot = {0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f};
    const Knobs ends = {0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    const Scenario scenarios[] = {
        Scenario("home, 48 kHz, blocks of 512", 48000.0, {512}, [&](int32 b, uint32_t) { return fixedKnobs(home, b); }),
        Scenario("knobs away from home, 44.1 kHz, blocks of 333", 44100.0, {333},
                 [&](int32 b, uint32_t) { return fixedKnobs(hot, b); }),
        Scenario("knobs at their ends, 96 kHz, in place", 96000.0, {4096},
                 [&](int32 b, uint32_t) { return fixedKnobs(ends, b); })
            .inPlaceOnTheVst3(),
        Scenario("knobs moving every block, blocks from 1 to 4096 frames", 48000.0, {1, 7, 64, 4096, 300, 2, 1024},
                 [](int32, uint32_t start) { return std::optional<Knobs>(movingKnobs(start, 48000.0)); }),
        Scenario("several points in each queue, the last one counts", 44100.0, {256, 97},
                 [](int32, uint32_t start) { return std::optional<Knobs>(movingKnobs(start, 44100.0)); })
            .withCrowdedQueues(),
        Scenario("knobs moving now and then, bypass switched on and off", 48000.0, {480},
                 [](int32 b, uint32_t start) {
                     // A block of 480 frames lasts 10 ms here, so the knobs move every 250 ms. The
                     // bypass switches at blocks 17, 57, 97 and so on: 17 / 40 = 0 is even and
                     // turns it on, 57 / 40 = 1 is odd and turns it off.
                     return b % 25 == 0 ? std::optional<Knobs>(movingKnobs(start, 48000.0)) : std::nullopt;
                 })
            .withBypass([](int32 b) { return b % 40 == 17 ? std::optional<bool>((b / 40) % 2 == 0) : std::nullopt; }),
        Scenario("deactivated mid-way, then at 22.05 kHz", 48000.0, {512},
                 [&](int32 b, uint32_t) { return fixedKnobs(hot, b); })
            .suspendedBefore(200, 22050.0),
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        renderBoth(s);
    }
}

TEST(Vst3Render, ABlockOfNoFramesCarriesParameterChanges) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    ASSERT_TRUE(plugin.start(48000.0, 512));
    vst3host::ParameterChanges changes;
    changes.add(4, 0, 0.8);
    changes.add(8, 0, 1.0);
    // No buses or buffers are set, so the plugin must take the changes without touching any audio.
    Vst::ProcessData data;
    data.numSamples = 0;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(plugin.processor->process(data), kResultOk);
    // The knob is compared as a float with a small tolerance, as 0.8 has no exact binary form; 1.0
    // has one, so the bypass is compared exactly.
    EXPECT_FLOAT_EQ(static_cast<float>(plugin.controller->getParamNormalized(4)), 0.8f);
    EXPECT_EQ(plugin.controller->getParamNormalized(8), 1.0);
}

TEST(Vst3Render, BypassedTheInputPassesUntouched) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    ASSERT_TRUE(plugin.start(48000.0, 256));
    vst3host::ParameterChanges changes;
    changes.add(8, 0, 1.0);
    std::vector<float> in0(256), in1(256), out0(256), out1(256);
    for (uint32_t i = 0; i < 256; ++i) {
        // The left channel takes the test signal from frame 384000 on, eight seconds in.
        in0[i] = orvik::varied::sample(i + 48000 * 8, 0, 48000.0);
        in1[i] = std::nanf("");
    }
    // One sample far beyond full scale, followed by NaNs: clipping or any arithmetic on the way
    // through could change these bits. A NaN is unequal even to itself, hence memcmp below.
    in1[0] = 30.0f;
    ASSERT_EQ(plugin.process(in0.data(), in1.data(), out0.data(), out1.data(), 256, &changes), kResultOk);
    EXPECT_EQ(std::memcmp(in0.data(), out0.data(), 256 * 4), 0);
    EXPECT_EQ(std::memcmp(in1.data(), out1.data(), 256 * 4), 0) << "even samples that are not finite";
}

// After the reported tail, what an impulse leaves in the strip (with the most delay and reverb)
// has fallen 60 dB below the output's peak.
TEST(Vst3Render, TailCoversTheEchoesAndTheReverb) {
    for (const double rate : {44100.0, 96000.0}) {
        SCOPED_TRACE(rate);
        Instance plugin;
        ASSERT_TRUE(plugin.valid());
        ASSERT_TRUE(plugin.start(rate, 512));
        // The tail is asked for after start, when the rate is known, and before the two knobs are
        // turned up.
        const uint32 tail = plugin.processor->getTailSamples();
        EXPECT_GT(tail, static_cast<uint32>(2.0 * rate));
        EXPECT_LT(tail, static_cast<uint32>(5.0 * rate));
        plugin.controller->setParamNormalized(5, 1.0);
        plugin.controller->setParamNormalized(6, 1.0);
        // One second is rendered beyond the tail, so that there is something to measure after it.
        const size_t frames = tail + static_cast<size_t>(rate);
        std::vector<float> in(frames, 0.0f), left(frames), right(frames);
        // The impulse is a burst of 64 frames at 0.5, sent to both channels alike; only the left
        // output is measured.
        for (size_t i = 0; i < 64; ++i) in[i] = 0.5f;
        for (size_t start = 0; start < frames; start += 512) {
            const auto n = static_cast<int32>(std::min<size_t>(512, frames - start));
            ASSERT_EQ(plugin.process(&in[start], &in[start], &left[start], &right[start], n), kResultOk);
        }
        float peak = 0.0f, after = 0.0f;
        size_t lastAudible = 0;
        for (size_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(left[i]));
        // Serves the messages only: it shows how far the tail is from the last frame that matters.
        for (size_t i = 0; i < frames; ++i)
            if (std::fabs(left[i]) > 0.001f * peak) lastAudible = i;
        for (size_t i = tail; i < frames; ++i) after = std::max(after, std::fabs(left[i]));
        // A factor of 0.001 is -60 dB. The strict comparison also fails a silent output, where
        // both sides are 0.
        EXPECT_LT(after, 0.001f * peak) << "the last frame above -60 dB is " << lastAudible << ", the tail " << tail;
        std::printf("rate %.0f: tail %u frames, last frame above -60 dB: %zu\n", rate, tail, lastAudible);
    }
}

}  // namespace
}  // namespace vst3test
