// OrvikVocal.clap as a host finds it: the entry, the factory and its descriptor, the extensions,
// the parameters and the state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ClapTestHost.h"
#include "Vst2Reference.h"

namespace claptest {
namespace {

// The position in this array is the parameter id: the parameter test compares entry i with the
// name the module reports for index i and also demands id i there. Moving an entry therefore means
// changing the order of the module's parameters, which saved states and automation depend on.
const char* const kKnobNames[kNumParams] = {"Low", "Comp", "Air", "Deess", "Body", "Delay", "Verb", "Out"};

// Sets knob values through a flush, as a host does while the plug-in is not processing.
void setThroughFlush(ClapPlugin& plugin, const std::array<float, kNumParams>& values) {
    // The array index serves as the parameter id, and all events carry time 0 in a single flush.
    // The floats widen to double without rounding, so tests can compare the values they get back
    // exactly.
    InputEvents in;
    for (clap_id p = 0; p < kNumParams; ++p) in.add(0, p, values[p]);
    OutputEvents out;
    plugin.params().flush(plugin.plugin(), in.list(), out.list());
}

// A host casts the returned pointer to the type that the id stands for, so an id the module does
// not serve has to give null rather than the plug-in factory.
TEST(ClapEntry, HandsOutThePluginFactoryOnly) {
    const clap_plugin_entry* entry = clapEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->clap_version.major, 1u);
    EXPECT_NE(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    // Two real CLAP factory ids and the empty string: a match on a prefix such as "clap.plugin"
    // would wrongly answer the second one.
    for (const char* other : {"clap.preset-discovery-factory/2", "clap.plugin-invalidation-factory/1", ""})
        EXPECT_EQ(entry->get_factory(other), nullptr) << other;
}

TEST(ClapFactory, DescribesOneOrvikVocalGold) {
    const clap_plugin_factory* factory = clapFactory();
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    // With a count of one, index 1 is the first one out of range.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    // Hosts store the id with their projects: it must never change.
    EXPECT_STREQ(d->id, "com.zarnholt.orvikvocal");
    EXPECT_STREQ(d->name, "Orvik Vocal GOLD");
    EXPECT_STREQ(d->vendor, "Zarnholt / Orvik");
    EXPECT_STREQ(d->version, ORVIKVOCAL_RELEASE_VERSION);
    // These texts may be empty, but a host may read them without a null check.
    for (const char* text : {d->url, d->manual_url, d->support_url, d->description}) EXPECT_NE(text, nullptr);

    std::vector<std::string> features;
    ASSERT_NE(d->features, nullptr);
    // The features array carries no count and ends with a null pointer, so the loop needs the null
    // check on the array itself before it.
    for (const char* const* f = d->features; *f != nullptr; ++f) features.emplace_back(*f);
    auto has = [&](const char* feature) {
        return std::find(features.begin(), features.end(), feature) != features.end();
    };
    EXPECT_TRUE(has("audio-effect"));
    EXPECT_TRUE(has("stereo"));
    EXPECT_FALSE(has("instrument"));
    EXPECT_FALSE(has("mono"));
}

// Three calls spoil one argument each: a foreign id, a null id and a null host. A refusal can thus
// be traced to that argument, since the valid call further down succeeds with the others
// unchanged.
TEST(ClapFactory, CreatesOnlyItsOwnPluginForACompatibleHost) {
    const clap_plugin_factory* factory = clapFactory();
    ASSERT_NE(factory, nullptr);
    TestHost host;
    EXPECT_EQ(factory->create_plugin(factory, host.host(), "com.zarnholt.other"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, host.host(), nullptr), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, nullptr, "com.zarnholt.orvikvocal"), nullptr);

    // A copy of the working host with a changed version, so the version alone can cause the
    // refusal. CLAP counts a host as compatible from major version 1 on, which 0.26.0 does not
    // reach.
    clap_host preRelease = *host.host();
    preRelease.clap_version = {0, 26, 0};
    EXPECT_EQ(factory->create_plugin(factory, &preRelease, "com.zarnholt.orvikvocal"), nullptr);

    const clap_plugin* plugin = factory->create_plugin(factory, host.host(), "com.zarnholt.orvikvocal");
    ASSERT_NE(plugin, nullptr);
    // Pointer equality: the instance has to refer to the factory's own descriptor, not to a copy
    // with equal texts.
    EXPECT_EQ(plugin->desc, factory->get_plugin_descriptor(factory, 0));
    // This test uses the raw pointer instead of the ClapPlugin wrapper, so it makes the calls
    // itself. CLAP wants init first, and after destroy the pointer is dead.
    ASSERT_TRUE(plugin->init(plugin));
    plugin->destroy(plugin);  // without activation
}

TEST(ClapPlugin, OffersItsExtensionsAndNoOthers) {
    TestHost host;
    ClapPlugin plugin(host);
    ASSERT_NE(plugin.plugin(), nullptr);
#if defined(_WIN32)
    // Windows expects the editor and its timer but no file descriptors. Elsewhere all three follow
    // ORVIKVOCAL_X11_EDITOR, so a build without the editor has to answer null for each of them.
    constexpr bool editor = true, posixFd = false;
#else
    constexpr bool editor = ORVIKVOCAL_X11_EDITOR, posixFd = ORVIKVOCAL_X11_EDITOR;
#endif
    struct Case {
        const char* id;
        bool offered;
    } const cases[] = {
        {CLAP_EXT_AUDIO_PORTS, true},
        {CLAP_EXT_PARAMS, true},
        {CLAP_EXT_STATE, true},
        {CLAP_EXT_LATENCY, true},
        {CLAP_EXT_TAIL, true},
        {CLAP_EXT_GUI, editor},
        {CLAP_EXT_TIMER_SUPPORT, editor},
        {CLAP_EXT_POSIX_FD_SUPPORT, posixFd},
        {"clap.note-ports", false},
        {"clap.render", false},
        {"clap.audio-ports-config", false},
        {"clap.params.draft", false},
        {"", false},
    };
    // The comparison goes both ways: a missing extension fails, and so does one that is offered
    // against the table, such as the draft id of the parameters.
    for (const Case& c : cases) {
        const void* extension = plugin.plugin()->get_extension(plugin.plugin(), c.id);
        EXPECT_EQ(extension != nullptr, c.offered) << c.id;
    }
}

TEST(ClapAudioPorts, OneStereoMainPortEachWayThatMayShareItsBuffers) {
    TestHost host;
    ClapPlugin plugin(host);
    const auto* ports = plugin.extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(ports, nullptr);
    // The same expectations hold for both directions, and the trace names the one that failed.
    for (bool isInput : {true, false}) {
        SCOPED_TRACE(isInput ? "input" : "output");
        ASSERT_EQ(ports->count(plugin.plugin(), isInput), 1u);
        clap_audio_port_info info{};
        ASSERT_TRUE(ports->get(plugin.plugin(), 0, isInput, &info));
        EXPECT_EQ(info.id, 0u);
        EXPECT_GT(std::strlen(info.name), 0u);
        // Equality rather than a mask test: an extra flag, for instance one announcing 64-bit
        // samples, would promise the host something that this test does not expect.
        EXPECT_EQ(info.flags, static_cast<uint32_t>(CLAP_AUDIO_PORT_IS_MAIN));
        EXPECT_EQ(info.channel_count, 2u);
        ASSERT_NE(info.port_type, nullptr);
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
        // The field holds the id of the port on the opposite side that may share the buffer. Both
        // ports have id 0, so input and output name each other; CLAP_INVALID_ID would rule out
        // processing in place.
        EXPECT_EQ(info.in_place_pair, 0u);
        EXPECT_FALSE(ports->get(plugin.plugin(), 1, isInput, &info));
    }
}

TEST(ClapParams, TheEightKnobsWithTheirNamesRangeAndHome) {
    TestHost host;
    ClapPlugin plugin(host);
    const clap_plugin_params& params = plugin.params();
    ASSERT_NE(params.count, nullptr);
    ASSERT_EQ(params.count(plugin.plugin()), kNumParams);
    for (uint32_t i = 0; i < kNumParams; ++i) {
        SCOPED_TRACE(i);
        clap_param_info info{};
        ASSERT_TRUE(params.get_info(plugin.plugin(), i, &info));
        EXPECT_EQ(info.id, i) << "ids are the VST 2.4 indices";
        EXPECT_STREQ(info.name, kKnobNames[i]);
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        EXPECT_EQ(info.default_value, 0.5);
        EXPECT_TRUE(info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        // The knobs are continuous, so a stepped, hidden, read-only or bypass flag would make a
        // host treat them differently.
        EXPECT_FALSE(info.flags &
                     (CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN));
        // Read from a fresh instance: the current value has to start at the default that get_info
        // announces.
        EXPECT_EQ(plugin.value(i), 0.5);
    }
    clap_param_info info{};
    EXPECT_FALSE(params.get_info(plugin.plugin(), kNumParams, &info));
    // The value -1 lies outside the range 0 to 1, so finding it again shows that the refused call
    // left the output alone.
    double value = -1.0;
    EXPECT_FALSE(params.get_value(plugin.plugin(), kNumParams, &value));
    EXPECT_EQ(value, -1.0);
}

// The text names a zone, not a number: 0.49 still reads GOLD like 0.5, while 0.3 reads less and
// 0.6 reads more. Values far outside the range get the text of the nearer end. A capacity of 3
// leaves room for "GO" and the terminator; a capacity of 0 cannot hold even the terminator and is
// refused.
TEST(ClapParams, DisplayTheKnobTexts) {
    TestHost host;
    ClapPlugin plugin(host);
    const clap_plugin_params& params = plugin.params();
    struct Case {
        clap_id id;
        double value;
        uint32_t capacity;
        bool answered;
        const char* text;
    } const cases[] = {
        {0, 0.5, 64, true, "GOLD"},
        {3, 0.49, 64, true, "GOLD"},
        {3, 0.6, 64, true, "more"},
        {7, 0.3, 64, true, "less"},
        {7, 0.0, 64, true, "less"},
        {7, 1.0, 64, true, "more"},
        {2, 1e300, 64, true, "more"},
        {2, -1e300, 64, true, "less"},
        {1, 0.5, 3, true, "GO"},  // cut to the buffer, still terminated
        {1, 0.5, 0, false, ""},
        {8, 0.5, 64, false, ""},
        {CLAP_INVALID_ID, 0.5, 64, false, ""},
    };
    for (const Case& c : cases) {
        char text[64];
        std::memset(text, 0, sizeof text);
        // The capacity comes from the case and not from the array, which makes the module work
        // with less room than there really is.
        EXPECT_EQ(params.value_to_text(plugin.plugin(), c.id, c.value, text, c.capacity), c.answered)
            << c.id << " " << c.value;
        if (c.answered) {
            EXPECT_STREQ(text, c.text) << c.id << " " << c.value;
        }
    }
}

// Expected values are floats widened to double: 0.7f is not the double 0.7, and the comparison is
// exact, so the module has to round to float. "70%" has to give the same float as "0.7". Numbers
// out of range are clamped (1.5 to 1, -3 to 0), while a zone name like "more" fixes no value and
// is refused, as is a decimal comma.
TEST(ClapParams, ReadTypedTextsBack) {
    TestHost host;
    ClapPlugin plugin(host);
    const clap_plugin_params& params = plugin.params();
    struct Case {
        clap_id id;
        const char* text;
        bool read;
        double value;
    } const cases[] = {
        {0, "GOLD", true, 0.5}, {0, " gold ", true, 0.5}, {4, "0.7", true, 0.7f}, {4, "70%", true, 0.7f},
        {4, "1.5", true, 1.0},  {4, "-3", true, 0.0},     {4, "more", false, 0},  {4, "", false, 0},
        {4, "0,7", false, 0},   {8, "0.5", false, 0},
    };
    for (const Case& c : cases) {
        double value = -1.0;
        EXPECT_EQ(params.text_to_value(plugin.plugin(), c.id, c.text, &value), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// A CLAP stream may take fewer bytes than it is offered, so save has to continue from where the
// last write stopped. With one byte taken per call, the 32-byte chunk needs exactly 32 calls.
TEST(ClapState, SavesTheVst2ChunkThroughAStreamTakingOneByteAtATime) {
    const std::array<float, kNumParams> values = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.1f, 0.9f, 0.333f};
    TestHost host;
    ClapPlugin plugin(host);
    setThroughFlush(plugin, values);

    MemoryOutStream out(1);
    ASSERT_TRUE(plugin.state().save(plugin.plugin(), out.stream()));
    EXPECT_EQ(out.calls, 32);
    EXPECT_EQ(out.bytes, chunkOf(values));

    // The second reference is the VST 2.4 module itself, given the same knob values. It guards
    // against an error that chunkOf and the CLAP module might share.
    Vst2Plugin vst2(48000.0f);
    ASSERT_TRUE(vst2.valid());
    for (int k = 0; k < static_cast<int>(kNumParams); ++k) vst2.set(k, values[k]);
    EXPECT_EQ(out.bytes, vst2.chunk()) << "the same bytes as the VST 2.4 module's chunk";
}

// A read may also deliver less than was asked for, so load has to collect pieces until the chunk
// is complete.
TEST(ClapState, LoadsThroughAStreamGivingOneByteAtATime) {
    const std::array<float, kNumParams> values = {1.0f, 0.0f, 0.125f, 0.5f, 0.51f, 0.49f, 0.875f, 0.2f};
    TestHost host;
    ClapPlugin plugin(host);
    MemoryInStream in(chunkOf(values), 1);
    ASSERT_TRUE(plugin.state().load(plugin.plugin(), in.stream()));
    EXPECT_EQ(plugin.values(), values);
    // The vector comparison demands exactly one rescan request with exactly the values flag.
    // Without it a host would go on showing the old knob positions.
    EXPECT_EQ(host.rescans, std::vector<uint32_t>{CLAP_PARAM_RESCAN_VALUES}) << "the host reads the values again";
    EXPECT_EQ(plugin.save(7), chunkOf(values));
}

// Load has to check the complete state before it applies anything. The knobs start at values other
// than 0.5, while the good chunk and the untouched knobs of the broken ones hold 0.5, so even one
// knob applied too early shows up.
TEST(ClapState, RefusesShortLongForeignAndBrokenStatesWithoutAnyChange) {
    const std::array<float, kNumParams> before = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f};
    const std::vector<unsigned char> good = chunkOf({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    auto withValue = [&](int knob, float value) {
        std::array<float, kNumParams> values{};
        values.fill(0.5f);
        values[knob] = value;
        return chunkOf(values);
    };
    // One byte too many can be noticed only by reading on after byte 32. That extra read is also
    // where the last case fails: all 32 bytes have arrived by then, yet the state is refused.
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int64_t failAt;
    } const cases[] = {
        {"empty", {}, -1},
        {"31 bytes", std::vector<unsigned char>(good.begin(), good.end() - 1), -1},
        {"33 bytes", longer, -1},
        {"a VST 2.4 bank's worth", std::vector<unsigned char>(4096, 0), -1},
        {"NaN", withValue(2, std::numeric_limits<float>::quiet_NaN()), -1},
        {"infinity", withValue(3, std::numeric_limits<float>::infinity()), -1},
        {"above 1", withValue(7, 1.5f), -1},
        {"below 0", withValue(0, -0.01f), -1},
        {"read error at the start", good, 0},
        {"read error half way", good, 16},
        {"read error after the chunk", good, 32},
    };
    // A new host per case keeps the rescan list free of requests from earlier cases.
    for (const Case& c : cases) {
        TestHost host;
        ClapPlugin plugin(host);
        setThroughFlush(plugin, before);
        MemoryInStream in(c.bytes, 1, c.failAt);
        EXPECT_FALSE(plugin.state().load(plugin.plugin(), in.stream())) << c.what;
        EXPECT_EQ(plugin.values(), before) << c.what;
        EXPECT_TRUE(host.rescans.empty()) << c.what;
    }
}

TEST(ClapState, SaveFailsOnAStreamThatFailsOrTakesNothing) {
    TestHost host;
    ClapPlugin plugin(host);
    // The failure comes at the first byte, the second and the last of the 32, so an error after
    // partial success still counts as failure.
    for (int64_t failAt : {0, 1, 31}) {
        MemoryOutStream out(1, failAt);
        EXPECT_FALSE(plugin.state().save(plugin.plugin(), out.stream())) << failAt;
    }
    // Zero bytes written is not an error code, but repeating the write would loop forever. The
    // single call shows that save gives up at once.
    MemoryOutStream stuck(0);  // takes no byte, and never fails
    EXPECT_FALSE(plugin.state().save(plugin.plugin(), stuck.stream()));
    EXPECT_EQ(stuck.calls, 1);
}

}  // namespace
}  // namespace claptest
