// Audio through processReplacing, and the dispatcher calls that drive the
// engine's life: effOpen, effSetSampleRate, effMainsChanged.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include <gtest/gtest.h>

#include "TestHost.h"

namespace testhost {
namespace {

constexpr int32_t kBlock = 1000;  // longer than any internal step, so steps are crossed
constexpr int32_t kBlocks = 3;
constexpr double kTwoPi = 6.283185307179586;

std::vector<float> voiceLike(int32_t frames, float phaseOffset) {
    std::vector<float> signal(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        signal[static_cast<size_t>(i)] =
            static_cast<float>(0.3 * std::sin(kTwoPi * 220.0 * t + phaseOffset) + 0.1 * std::sin(kTwoPi * 3100.0 * t));
    }
    return signal;
}

const std::vector<float>& leftInput() {
    static const std::vector<float> signal = voiceLike(kBlock * kBlocks, 0.0f);
    return signal;
}
const std::vector<float>& rightInput() {
    static const std::vector<float> signal = voiceLike(kBlock * kBlocks, 1.0f);
    return signal;
}

// Both channels processed with separate input and output buffers: the plain host layout.
std::array<std::vector<float>, 2> referenceOutput() {
    Plugin plugin;
    plugin.dispatch(effOpen);
    return plugin.render(leftInput(), rightInput(), kBlock);
}

float peak(const std::vector<float>& signal, size_t from = 0, size_t to = SIZE_MAX) {
    float result = 0.0f;
    for (size_t i = from; i < std::min(to, signal.size()); ++i) result = std::max(result, std::fabs(signal[i]));
    return result;
}

TEST(Process, NullSecondInputFeedsTheFirstInputToBothStrips) {
    Plugin withNull;
    Plugin withBoth;
    withNull.dispatch(effOpen);
    withBoth.dispatch(effOpen);
    std::vector<float> nullOut[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    std::vector<float> bothOut[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    for (int32_t b = 0; b < kBlocks; ++b) {
        const float* in = leftInput().data() + b * kBlock;
        withNull.process(in, nullptr, nullOut[0].data(), nullOut[1].data(), kBlock);
        withBoth.process(in, in, bothOut[0].data(), bothOut[1].data(), kBlock);
        ASSERT_EQ(nullOut[0], bothOut[0]) << "block " << b;
        ASSERT_EQ(nullOut[1], bothOut[1]) << "block " << b;
    }
    EXPECT_NE(nullOut[0], nullOut[1]) << "the two strips differ in their modulation phase";
}

// How a host may hand over its buffers. a and b start as copies of the left and
// right input, c is spare; each layout names which buffer ends up holding the
// left and the right result (-1: none).
enum Buffer { A = 0, B = 1, C = 2, None = -1 };
struct Layout {
    const char* what;
    Buffer in0, in1, out0, out1;
    Buffer leftResult, rightResult;
};

TEST(Process, EveryBufferLayoutGivesTheSameSamples) {
    const Layout layouts[] = {
        {"in place", A, B, A, B, A, B},
        {"outputs crossed over the inputs", A, B, B, A, B, A},
        {"first output is the second input", A, B, B, C, B, C},
        {"second output missing", A, B, C, None, C, None},
        {"one output buffer for both", A, B, C, C, C, None},
    };
    const auto reference = referenceOutput();
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        Plugin plugin;
        plugin.dispatch(effOpen);
        std::vector<float> buffers[3];
        for (int32_t b = 0; b < kBlocks; ++b) {
            const size_t start = static_cast<size_t>(b * kBlock);
            buffers[A].assign(leftInput().begin() + static_cast<long>(start),
                              leftInput().begin() + static_cast<long>(start + kBlock));
            buffers[B].assign(rightInput().begin() + static_cast<long>(start),
                              rightInput().begin() + static_cast<long>(start + kBlock));
            buffers[C].assign(kBlock, -7.0f);
            auto at = [&](Buffer which) { return which == None ? nullptr : buffers[which].data(); };
            plugin.process(at(layout.in0), at(layout.in1), at(layout.out0), at(layout.out1), kBlock);
            const std::vector<float> expectedLeft(reference[0].begin() + static_cast<long>(start),
                                                  reference[0].begin() + static_cast<long>(start + kBlock));
            const std::vector<float> expectedRight(reference[1].begin() + static_cast<long>(start),
                                                   reference[1].begin() + static_cast<long>(start + kBlock));
            ASSERT_EQ(buffers[layout.leftResult], expectedLeft) << "block " << b;
            if (layout.rightResult != None) {
                ASSERT_EQ(buffers[layout.rightResult], expectedRight) << "block " << b;
            }
        }
    }
}

TEST(Process, BypassedEveryBufferLayoutGetsTheInputsUnchanged) {
    // Same layouts as above; each result buffer must now hold its input.
    const Layout layouts[] = {
        {"in place", A, B, A, B, A, B},
        {"outputs crossed over the inputs", A, B, B, A, B, A},
        {"first output is the second input", A, B, B, C, B, C},
        {"second output missing", A, B, C, None, C, None},
        {"one output buffer for both", A, B, C, C, C, None},
        {"second input missing", A, None, B, C, B, C},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        Plugin plugin;
        plugin.dispatch(effOpen);
        ASSERT_EQ(plugin.dispatch(effSetBypass, 0, 1), 1);
        const std::vector<float> left(leftInput().begin(), leftInput().begin() + kBlock);
        const std::vector<float> right(rightInput().begin(), rightInput().begin() + kBlock);
        std::vector<float> buffers[3] = {left, right, std::vector<float>(kBlock, -7.0f)};
        auto at = [&](Buffer which) { return which == None ? nullptr : buffers[which].data(); };
        plugin.process(at(layout.in0), at(layout.in1), at(layout.out0), at(layout.out1), kBlock);
        EXPECT_EQ(buffers[layout.leftResult], left);
        // A missing second input means the first one feeds both sides.
        if (layout.rightResult != None) {
            EXPECT_EQ(buffers[layout.rightResult], layout.in1 == None ? left : right);
        }
    }

    Plugin plugin;
    plugin.dispatch(effSetBypass, 0, 1);
    std::vector<float> out0(256, -3.0f);
    std::vector<float> out1(256, -3.0f);
    float* outputs[2] = {out0.data(), out1.data()};
    plugin.effect()->processReplacing(plugin.effect(), nullptr, outputs, 256);
    EXPECT_EQ(out0, std::vector<float>(256, 0.0f)) << "no inputs: silence";
    EXPECT_EQ(out1, std::vector<float>(256, 0.0f));
}

// A host that bypasses through effSetBypass keeps calling processReplacing.
// The strip must stand still meanwhile: after resuming, the output continues
// exactly as if the bypassed blocks had never been played, with the knob
// changes made during the bypass.
TEST(Process, BypassHoldsTheStripAndKnobChangesLandForTheNextProcessedBlock) {
    std::vector<float> loud(kBlock, 0.9f);
    for (intptr_t on : {intptr_t{1}, intptr_t{-1}, intptr_t{0x100000000LL}}) {
        SCOPED_TRACE(static_cast<long long>(on));
        Plugin bypassed;
        Plugin plain;
        bypassed.dispatch(effOpen);
        plain.dispatch(effOpen);
        std::vector<float> bypassedOut[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
        std::vector<float> plainOut[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};

        bypassed.process(leftInput().data(), rightInput().data(), bypassedOut[0].data(), bypassedOut[1].data(), kBlock);
        plain.process(leftInput().data(), rightInput().data(), plainOut[0].data(), plainOut[1].data(), kBlock);

        EXPECT_EQ(bypassed.dispatch(effSetBypass, 0, on), 1);
        for (int32_t b = 0; b < 3; ++b) {
            bypassed.process(loud.data(), loud.data(), bypassedOut[0].data(), bypassedOut[1].data(), kBlock);
            ASSERT_EQ(bypassedOut[0], loud);
            ASSERT_EQ(bypassedOut[1], loud);
            if (b == 1) {
                bypassed.set(7, 0.9f);
                bypassed.setChunk(chunkOf({0.2f, 0.8f, 0.5f, 0.5f, 0.5f, 0.9f, 0.1f, 0.9f}));
            }
        }
        plain.setChunk(chunkOf({0.2f, 0.8f, 0.5f, 0.5f, 0.5f, 0.9f, 0.1f, 0.9f}));
        EXPECT_EQ(bypassed.get(1), 0.8f) << "knob values are taken while bypassed";
        EXPECT_EQ(bypassed.chunk(), plain.chunk()) << "the bypass is not part of the saved state";

        EXPECT_EQ(bypassed.dispatch(effSetBypass, 0, 0), 1);
        for (int32_t b = 1; b < kBlocks; ++b) {
            const float* in0 = leftInput().data() + b * kBlock;
            const float* in1 = rightInput().data() + b * kBlock;
            bypassed.process(in0, in1, bypassedOut[0].data(), bypassedOut[1].data(), kBlock);
            plain.process(in0, in1, plainOut[0].data(), plainOut[1].data(), kBlock);
            ASSERT_EQ(bypassedOut[0], plainOut[0]) << "block " << b;
            ASSERT_EQ(bypassedOut[1], plainOut[1]) << "block " << b;
        }
        EXPECT_NE(plainOut[0], std::vector<float>(leftInput().begin() + 2 * kBlock, leftInput().end()))
            << "processed again after resuming";
    }
}

TEST(Process, MissingInputsAreSilenceAndMissingOutputsAreNotWritten) {
    Plugin plugin;
    plugin.dispatch(effOpen);
    std::vector<float> out0(256, -3.0f);
    std::vector<float> out1(256, -3.0f);
    float* outputs[2] = {out0.data(), out1.data()};
    plugin.effect()->processReplacing(plugin.effect(), nullptr, outputs, 256);
    EXPECT_EQ(out0, std::vector<float>(256, 0.0f));
    EXPECT_EQ(out1, std::vector<float>(256, 0.0f));

    std::vector<float> in(256, 0.25f);
    float* inputs[2] = {in.data(), in.data()};
    plugin.effect()->processReplacing(plugin.effect(), inputs, nullptr, 256);
    float* noOutputs[2] = {nullptr, nullptr};
    plugin.effect()->processReplacing(plugin.effect(), inputs, noOutputs, 256);
    EXPECT_EQ(in, std::vector<float>(256, 0.25f));
}

TEST(Process, ZeroOrNegativeFrameCountLeavesOutputsUntouched) {
    Plugin plugin;
    std::vector<float> in(64, 0.5f);
    for (int32_t frames : {0, -1, -1000}) {
        std::vector<float> out0(64, -3.0f);
        std::vector<float> out1(64, -3.0f);
        plugin.process(in.data(), in.data(), out0.data(), out1.data(), frames);
        EXPECT_EQ(out0, std::vector<float>(64, -3.0f)) << frames;
        EXPECT_EQ(out1, std::vector<float>(64, -3.0f)) << frames;
    }
}

TEST(Process, ProcessingBeforeOpenPreparesTheEngineItself) {
    Plugin plugin;
    const auto out = plugin.render(leftInput(), rightInput(), kBlock);
    EXPECT_GT(peak(out[0]), 0.01f);
    EXPECT_EQ(out, referenceOutput());
}

TEST(Process, NonFiniteAndHugeInputsGiveBoundedFiniteOutput) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> hostile(4096);
    for (size_t i = 0; i < hostile.size(); ++i) {
        const float values[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f, 100.0f};
        hostile[i] = values[i % 6];
    }
    Plugin plugin;
    plugin.dispatch(effOpen);
    const auto out = plugin.render(hostile, hostile, 512);
    const auto after = plugin.render(leftInput(), rightInput(), kBlock);
    for (const auto* signals : {&out, &after}) {
        for (const auto& channel : *signals) {
            for (float y : channel) {
                ASSERT_TRUE(std::isfinite(y));
                ASSERT_LE(std::fabs(y), 1.2f);
            }
        }
    }
    EXPECT_GT(peak(out[0]), 1.1f) << "very loud input drives the clipper to its bound";
}

TEST(Process, OutKnobFromSetParameterScalesTheOutput) {
    Plugin quiet;
    Plugin loud;
    quiet.set(7, 0.0f);  // -12 dB
    loud.set(7, 1.0f);   // +12 dB
    const float quietPeak = peak(quiet.render(leftInput(), rightInput(), kBlock)[0], kBlock);
    const float loudPeak = peak(loud.render(leftInput(), rightInput(), kBlock)[0], kBlock);
    EXPECT_GT(loudPeak, 2.0f * quietPeak);
}

// The delay time is a quarter of a second at the prepared rate: the first
// repeat of an impulse shows when the engine runs at which rate.
int32_t echoFrame(Plugin& plugin) {
    std::vector<float> impulse(16000, 0.0f);
    impulse[0] = 0.5f;
    const auto out = plugin.render(impulse, impulse, 512);
    const float direct = peak(out[0], 0, 4000);
    for (size_t i = 4000; i < out[0].size(); ++i)
        if (std::fabs(out[0][i]) > 0.05f * direct) return static_cast<int32_t>(i);
    return -1;
}

void useEchoSettings(Plugin& plugin) {
    plugin.set(5, 1.0f);  // Delay: loudest echo
    plugin.set(6, 0.0f);  // Verb: none
}

TEST(Process, SampleRateFromTheHostSetsTheEchoTime) {
    Plugin plugin;
    useEchoSettings(plugin);
    plugin.dispatch(effOpen);
    const int32_t at48k = echoFrame(plugin);
    EXPECT_GE(at48k, 12000);
    EXPECT_LT(at48k, 12016);

    EXPECT_EQ(plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f), 0);
    plugin.dispatch(effMainsChanged, 0, 0);
    const int32_t at44k = echoFrame(plugin);
    EXPECT_EQ(at44k - 11025, at48k - 12000);
}

TEST(Process, UnusableSampleRatesAreNotStoredAndKeepThePreparation) {
    const float inf = std::numeric_limits<float>::infinity();
    Plugin plugin;
    useEchoSettings(plugin);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin.dispatch(effOpen);
    const int32_t expected = echoFrame(plugin);
    ASSERT_GE(expected, 11025);
    for (float rate : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.0f, -0.0f, -44100.0f, 3e9f}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate), 0);
        plugin.dispatch(effMainsChanged, 0, 0);
        EXPECT_EQ(echoFrame(plugin), expected);
        // A later effOpen prepares at the last good rate.
        plugin.dispatch(effOpen);
        EXPECT_EQ(echoFrame(plugin), expected);
    }
}

TEST(Process, SuspendClearsTheMemoriesAndResumeKeepsThem) {
    std::vector<float> silence(2048, 0.0f);
    for (intptr_t mains : {0, 1}) {
        Plugin plugin;
        plugin.dispatch(effOpen);
        plugin.render(leftInput(), rightInput(), kBlock);
        EXPECT_EQ(plugin.dispatch(effMainsChanged, 0, mains), 0);
        const auto tail = plugin.render(silence, silence, 512);
        if (mains == 0) {
            EXPECT_EQ(peak(tail[0]), 0.0f) << "suspend leaves nothing to ring out";
            EXPECT_EQ(peak(tail[1]), 0.0f);
        } else {
            EXPECT_GT(peak(tail[0]), 0.0f) << "resume keeps the reverb and delay memories";
        }
    }
}

#if defined(__SSE2__) || defined(_M_X64)
// A host may leave another rounding mode than round-to-nearest set on its threads (MXCSR bits
// 13-14); the plug-in gives the same bits under every mode and hands the control word back as it
// found it.
TEST(Process, CallersRoundingModeChangesNoOutputBitAndIsRestored) {
    const unsigned original = _mm_getcsr();
    const float knobs[kNumKnobs] = {0.9f, 0.2f, 0.75f, 0.6f, 0.35f, 0.8f, 0.7f, 0.4f};
    auto run = [&](unsigned callerMode) {
        // Every call into the plug-in runs under the caller's control word; the test's own float
        // work is done outside.
        auto call = [&](const char* what, auto&& f) {
            _mm_setcsr(callerMode);
            f();
            const unsigned after = _mm_getcsr();
            _mm_setcsr(original);
            EXPECT_EQ(after, callerMode) << what;
        };
        Plugin plugin;
        call("open", [&] {
            plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
            plugin.dispatch(effOpen);
            plugin.dispatch(effMainsChanged, 0, 1);
        });
        std::array<std::vector<float>, 2> out{std::vector<float>(leftInput().size()),
                                              std::vector<float>(rightInput().size())};
        for (int32_t b = 0; b < kBlocks; ++b) {
            if (b == 1)
                call("setParameter", [&] {
                    for (int32_t k = 0; k < kNumKnobs; ++k) plugin.set(k, knobs[k]);
                });
            const size_t at = static_cast<size_t>(b * kBlock);
            call("processReplacing", [&] {
                plugin.process(leftInput().data() + at, rightInput().data() + at, out[0].data() + at,
                               out[1].data() + at, kBlock);
            });
        }
        return out;
    };

    const auto nearest = run(original & ~0x6000u);
    const struct {
        const char* name;
        unsigned bits;
    } modes[] = {{"down", 0x2000u}, {"up", 0x4000u}, {"towards zero", 0x6000u}};
    for (const auto& mode : modes) {
        const auto out = run((original & ~0x6000u) | mode.bits);
        EXPECT_EQ(out[0], nearest[0]) << mode.name;
        EXPECT_EQ(out[1], nearest[1]) << mode.name;
    }
}
#endif

}  // namespace
}  // namespace testhost
