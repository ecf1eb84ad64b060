// OrvikVocal.clap's sound: the VST 2.4 module's samples, bit for bit, with the knobs set and moved
// through CLAP parameter events; the events' rules; the tail it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ClapTestHost.h"
#include "Vst2Reference.h"
#include "engine/VariedAudio.h"

namespace claptest {
namespace {

using Stereo = std::array<std::vector<float>, 2>;

// Each sample depends on its index, channel and rate alone, so repeated calls give the same
// signal. Two seconds at 44100 Hz make 88200 frames per channel.
Stereo programme(double rate, double seconds) {
    const auto frames = static_cast<size_t>(rate * seconds);
    Stereo signal{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) signal[c][i] = orvik::varied::sample(static_cast<uint32_t>(i), c, rate);
    return signal;
}

// The first frame where the two renders differ in any bit, or -1.
int64_t firstDifference(const Stereo& a, const Stereo& b) {
    // Channel 0 is searched to its end before channel 1, so a result may come from either channel.
    // Different lengths count as a difference at frame 0.
    for (int c = 0; c < 2; ++c) {
        if (a[c].size() != b[c].size()) return 0;
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 differ here, while two
        // NaNs with the same bits are equal.
        for (size_t i = 0; i < a[c].size(); ++i)
            if (std::memcmp(&a[c][i], &b[c][i], sizeof(float)) != 0) return static_cast<int64_t>(i);
    }
    return -1;
}

// Knob moves every few blocks: for the CLAP module as events somewhere inside the block (a first
// value and the last one, which counts, and an event of another space that does not), for the
// VST 2.4 module as setParameter calls before the block.
void scheduleMoves(size_t blocks, uint32_t blockFrames, std::map<size_t, InputEvents>& clap,
                   Vst2Plugin::Changes& vst2) {
    // Block 0 is left to the caller's initial setting. Stepping by 5 moves the knob number by 15,
    // or 7 modulo 8, so eight moves in a row reach all eight knobs. For b = 2 the knob is 6, first
    // is 0.05 and last is 0.74; the VST 2.4 side receives just the 0.74.
    for (size_t b = 2; b < blocks; b += 5) {
        const auto knob = static_cast<clap_id>((b * 3) % kNumParams);
        const float first = static_cast<float>((b * 53) % 101) / 100.0f;
        const float last = static_cast<float>((b * 37) % 101) / 100.0f;
        InputEvents& events = clap[b];
        events.add(0, knob, first);
        clap_event_param_value foreign{};
        // The third field is the event space, and 1 is not the core space. If the module took this
        // event anyway, the next knob would drop to 0 and the renders would part.
        foreign.header = {sizeof foreign, 0, 1, CLAP_EVENT_PARAM_VALUE, 0};
        foreign.param_id = (knob + 1) % kNumParams;
        foreign.value = 0.0;
        events.addRaw(foreign);
        // The modulo keeps the time inside the block: for b = 2 and blocks of 128 frames, 15838
        // becomes 94. Since the other two events are at time 0, the list stays sorted by time, as
        // CLAP requires.
        events.add(static_cast<uint32_t>((b * 7919) % blockFrames), knob, last);
        vst2[b].emplace_back(static_cast<int>(knob), last);
    }
}

// Two rates, four settings, four block sizes and still or moving knobs make 64 pairs of renders.
// The VST 2.4 side gets its values before the block, so equal bits also mean that the CLAP module
// applies a block's last value from the block's first frame, wherever the event lies.
TEST(ClapRender, EqualsTheVst2ModuleBitForBit) {
    struct Setting {
        const char* what;
        std::array<float, kNumParams> knobs;
    } const settings[] = {
        {"home", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"all at 0", {}},
        {"all at 1", {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {"mixed", {0.0f, 0.65f, 0.5f, 0.3f, 0.51f, 0.8f, 0.45f, 1.0f}},
    };
    const uint32_t blocks[] = {17, 128, 1000, 4096};
    for (double rate : {44100.0, 96000.0}) {
        const Stereo input = programme(rate, 2.0);
        for (const Setting& setting : settings) {
            for (uint32_t block : blocks) {
                for (bool moving : {false, true}) {
                    SCOPED_TRACE(testing::Message() << setting.what << ", " << rate << " Hz, blocks of " << block
                                                    << (moving ? ", knobs moving" : ""));
                    // Both maps are keyed by block number and have to describe the same moves, or
                    // the renders would differ for reasons outside the modules.
                    std::map<size_t, InputEvents> events;
                    Vst2Plugin::Changes changes;
                    // The setting arrives with the first block.
                    for (clap_id k = 0; k < kNumParams; ++k) {
                        events[0].add(k * 3, k, setting.knobs[k]);
                        changes[0].emplace_back(static_cast<int>(k), setting.knobs[k]);
                    }
                    // The integer division counts full blocks, so no move falls into a shorter
                    // rest at the end.
                    if (moving) scheduleMoves(input[0].size() / block, block, events, changes);

                    // Both modules are created anew for each combination, so no echo or reverb
                    // from the previous render reaches this one.
                    TestHost host;
                    ClapPlugin clap(host);
                    ASSERT_TRUE(clap.activate(rate, block));
                    const Stereo clapOut = clap.render(input, block, events);
                    Vst2Plugin vst2(static_cast<float>(rate));
                    ASSERT_TRUE(vst2.valid());
                    const Stereo vst2Out = vst2.render(input, static_cast<int>(block), changes);

                    EXPECT_EQ(firstDifference(clapOut, vst2Out), -1);
                    // CLAP reports doubles and VST 2.4 floats, hence the cast before the exact
                    // comparison.
                    for (int k = 0; k < static_cast<int>(kNumParams); ++k)
                        EXPECT_EQ(static_cast<float>(clap.value(static_cast<clap_id>(k))), vst2.get(k)) << k;
                }
            }
        }
    }
}

// Valid, out-of-range and unusable events share one block. Knobs 1, 3 and 4 end at 0.9, 1 and 0;
// the others have to stay at 0.5, including those named by ignored events.
TEST(ClapParams, EventsOfABlockLeaveTheLastValueOfEachKnob) {
    TestHost host;
    ClapPlugin plugin(host);
    ASSERT_TRUE(plugin.activate(48000.0));
    InputEvents in;
    in.add(0, 1, 0.2);
    in.add(10, 1, 0.9);                                       // the last of knob 1 wins
    in.add(11, 2, std::numeric_limits<double>::quiet_NaN());  // ignored
    in.add(12, 3, 7.0);                                       // clamped
    in.add(13, 4, -1e300);                                    // clamped
    in.add(14, kNumParams, 0.1);                              // no such parameter
    in.add(15, CLAP_INVALID_ID, 0.1);
    clap_event_param_value event{};
    // The type number matches, but types have a meaning only within their space, so knob 5 must
    // not take the 0.0.
    event.header = {sizeof event, 20, 7, CLAP_EVENT_PARAM_VALUE, 0};  // another event space
    event.param_id = 5;
    event.value = 0.0;
    in.addRaw(event);
    // Right space and type, but the declared size ends 8 bytes early, and the value is the last
    // field of the structure. The size has to be checked before the value is read.
    event.header = {sizeof event - 8, 21, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};  // too short
    in.addRaw(event);
    // Modulation is an offset on top of a parameter and does not replace its value, so knob 6
    // keeps 0.5.
    event.header = {sizeof event, 22, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};  // not a value
    event.param_id = 6;
    in.addRaw(event);

    std::vector<float> left(64, 0.1f), right(64, -0.1f);
    EXPECT_EQ(plugin.process(left.data(), right.data(), 64, &in), CLAP_PROCESS_CONTINUE);
    const std::array<float, kNumParams> expected = {0.5f, 0.9f, 0.5f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(plugin.values(), expected);
}

// The flush has to work in both states a host may call it in: before activation, and active
// without processing. The values 0.25 and 0.75 are exact in float, so no cast is needed.
TEST(ClapParams, FlushAppliesEventsWhileNotProcessing) {
    TestHost host;
    ClapPlugin plugin(host);
    InputEvents in;
    in.add(0, 6, 0.25);
    OutputEvents out;
    plugin.params().flush(plugin.plugin(), in.list(), out.list());
    EXPECT_EQ(plugin.value(6), 0.25) << "before activation";
    ASSERT_TRUE(plugin.activate(44100.0));
    in.clear();
    in.add(0, 6, 0.75);
    plugin.params().flush(plugin.plugin(), in.list(), out.list());
    EXPECT_EQ(plugin.value(6), 0.75) << "active, not processing";
    // One output list serves both flushes, so this check covers them together.
    EXPECT_TRUE(out.events.empty()) << "nothing to tell the host without an editor";
}

TEST(ClapProcess, CopesWithWhatHostsHandOver) {
    TestHost host;
    ClapPlugin plugin(host);
    ASSERT_TRUE(plugin.activate(48000.0));
    std::vector<float> left(256, 0.25f), right(256, 0.25f);
    EXPECT_EQ(plugin.process(left.data(), right.data(), 0), CLAP_PROCESS_CONTINUE) << "an empty block";

    // No buffers at all, no events lists, a mono output.
    clap_process block{};
    block.frames_count = 256;
    const clap_plugin* p = plugin.plugin();
    EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(p->process(p, nullptr), CLAP_PROCESS_ERROR);
    // The array has one channel pointer, so reading a second one for a stereo write would run past
    // its end. The missing input stays missing here as well.
    float* mono[1] = {left.data()};
    clap_audio_buffer output{mono, nullptr, 1, 0, 0};
    block.audio_outputs = &output;
    block.audio_outputs_count = 1;
    EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_CONTINUE);
    for (float sample : left) EXPECT_TRUE(std::isfinite(sample));
}

// NaN needs care because it makes ordinary range comparisons false, and 1e7 + 1 probes the upper
// limit closely. The last call uses the same instance, so refused activations must leave it ready
// for a usable rate.
TEST(ClapActivation, TakesUsableRatesOnly) {
    TestHost host;
    ClapPlugin plugin(host);
    for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 1e300, 1e7 + 1.0})
        EXPECT_FALSE(plugin.activate(rate)) << rate;
    EXPECT_TRUE(plugin.activate(22050.0));
}

// The tail it reports covers the echoes and the reverb of a loud burst with both at full level:
// after it, the output stays 60 dB below the burst's peak. And it is not much longer than that.
TEST(ClapTail, CoversTheEchoesAndTheReverb) {
    for (double rate : {44100.0, 96000.0}) {
        SCOPED_TRACE(rate);
        TestHost host;
        ClapPlugin plugin(host);
        ASSERT_TRUE(plugin.activate(rate, 512));
        const auto* tail = plugin.extension<clap_plugin_tail>(CLAP_EXT_TAIL);
        const auto* latency = plugin.extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
        ASSERT_NE(tail, nullptr);
        ASSERT_NE(latency, nullptr);
        EXPECT_EQ(latency->get(plugin.plugin()), 0u);
        // The tail is read before the events raise Delay and Verb, with the knobs still at 0.5. It
        // therefore has to allow for full level already.
        const uint32_t frames = tail->get(plugin.plugin());

        std::map<size_t, InputEvents> events;
        events[0].add(0, 5, 1.0);  // Delay
        events[0].add(0, 6, 1.0);  // Verb
        // The burst lasts a tenth of a second, 4410 frames at 44100 Hz. The input then holds
        // silence for the reported tail and one more second, so sound that outlasts the tail is
        // still recorded.
        const auto burst = static_cast<size_t>(rate / 10);
        Stereo input{std::vector<float>(burst + frames + static_cast<size_t>(rate)), {}};
        for (size_t i = 0; i < burst; ++i) input[0][i] = orvik::varied::whiteNoise(static_cast<uint32_t>(i), 0);
        input[1] = input[0];
        const Stereo out = plugin.render(input, 512, events);
        // The peak is taken over both channels, and a factor of 0.001 is 60 dB below it.
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (float sample : out[c]) peak = std::max(peak, std::fabs(sample));
        size_t lastAudible = 0;
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < out[c].size(); ++i)
                if (std::fabs(out[c][i]) > 0.001f * peak) lastAudible = std::max(lastAudible, i);
        // The subtraction is unsigned: if nothing were audible after the burst began, it would
        // wrap to a huge number and fail the first check. For a reported tail of 100000 frames,
        // ringing from 50000 to 100000 frames passes.
        const size_t ringing = lastAudible - burst;
        EXPECT_LE(ringing, frames) << "rings beyond the tail it reports";
        EXPECT_GE(ringing, frames / 2) << "reports a tail of " << frames << " frames";
    }
}

}  // namespace
}  // namespace claptest
