// OrvikVocal.lv2's plug-in, instantiated through lilv from LV2_PATH and driven as an LV2 host
// drives it: control ports read at block start, the lv2:enabled bypass, ports reconnected
// between runs, the saved state, refused instantiations, and no heap operation in run.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "Lv2UridMap.h"
#include "Lv2World.h"

namespace {

// SetUp connects knobs to ports 0 to 7, audio inputs to 8 and 9 and audio outputs to 10 and 11,
// which leaves 12 for the switch.
constexpr uint32_t kEnabledPort = 12;
// The audio buffers hold this many samples, so no run may ask for more.
constexpr uint32_t kBlock = 512;

// One instance with every port connected to a buffer of the test's.
class OrvikLv2 : public ::testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, which is why TearDown checks
    // the instance for null.
    void SetUp() override {
        plugin = world.plugin(ORVIK_LV2_URI);
        ASSERT_NE(plugin, nullptr);
        instance = instantiate(48000.0, features);
        ASSERT_NE(instance, nullptr);
        for (float& k : knobs) k = 0.5f;
        // The plug-in is given addresses, not values: a test turns a knob by writing knobs[k], and
        // the next run reads it.
        for (uint32_t k = 0; k < 8; ++k) lilv_instance_connect_port(instance, k, &knobs[k]);
        for (uint32_t c = 0; c < 2; ++c) {
            // The buffers get their full size before their addresses are handed over. A later
            // change of size could move the storage and leave the plug-in with a stale pointer.
            in[c].assign(kBlock, 0.0f);
            out[c].assign(kBlock, 0.0f);
            lilv_instance_connect_port(instance, 8 + c, in[c].data());
            lilv_instance_connect_port(instance, 10 + c, out[c].data());
        }
        lilv_instance_connect_port(instance, kEnabledPort, &enabled);
        lilv_instance_activate(instance);
        state =
            static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override {
        if (instance != nullptr) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    LilvInstance* instantiate(double rate, const LV2_Feature* const* with) {
        return lilv_plugin_instantiate(plugin, rate, with);
    }

    // A voice-like test signal, different on each channel.
    void fillInput(uint32_t offset) {
        for (uint32_t i = 0; i < kBlock; ++i) {
            // The offset counts samples already played, so successive blocks continue the sines
            // without a jump: offset 512 starts at 512 / 48000, about 10.7 ms.
            const double t = static_cast<double>(offset + i) / 48000.0;
            in[0][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 3100 * t));
            in[1][i] = static_cast<float>(0.25 * std::sin(2 * M_PI * 330 * t));
        }
    }

    // The chunk of the knobs now, through the state interface.
    std::vector<unsigned char> savedChunk() {
        // Emptied first, so a save that stores nothing yields an empty chunk and not the one from
        // an earlier call.
        saved.clear();
        // The plug-in calls storeProperty before save returns, with this fixture as its handle, so
        // the bytes are already in saved on the next line.
        EXPECT_EQ(state->save(lilv_instance_get_handle(instance), storeProperty, this, LV2_STATE_IS_POD, nullptr),
                  LV2_STATE_SUCCESS);
        return saved;
    }
    // Copies the value, since the plug-in's pointer need not outlive the call. A second property
    // would overwrite the first, and the stores count is what reveals it.
    static LV2_State_Status storeProperty(LV2_State_Handle self, uint32_t key, const void* value, size_t size,
                                          uint32_t type, uint32_t flags) {
        auto* test = static_cast<OrvikLv2*>(self);
        test->storedKey = key;
        test->storedType = type;
        test->storedFlags = flags;
        test->saved.assign(static_cast<const unsigned char*>(value), static_cast<const unsigned char*>(value) + size);
        ++test->stores;
        return LV2_STATE_SUCCESS;
    }

    // What restore finds: one property, or none.
    struct Offer {
        uint32_t key = 0;
        uint32_t type = 0;
        std::vector<unsigned char> bytes;
    };
    // The offer is copied into the fixture because retrieveProperty returns a pointer into it,
    // which has to stay valid while the plug-in reads.
    LV2_State_Status restore(const Offer& offer) {
        offered = offer;
        return state->restore(lilv_instance_get_handle(instance), retrieveProperty, this, 0, nullptr);
    }
    static const void* retrieveProperty(LV2_State_Handle self, uint32_t key, size_t* size, uint32_t* type,
                                        uint32_t* flags) {
        auto* test = static_cast<OrvikLv2*>(self);
        // A null return is how an LV2 host says that the property is absent; size, type and flags
        // are then left unset.
        if (key != test->offered.key) return nullptr;
        *size = test->offered.bytes.size();
        *type = test->offered.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return test->offered.bytes.data();
    }

    // Builds the expected chunk, four bytes per value with the lowest byte first whatever the
    // machine's own order: 0.5f has the bits 0x3F000000 and becomes 00 00 00 3F. Eight knobs make
    // 32 bytes.
    static std::vector<unsigned char> chunkOf(const std::vector<float>& values) {
        std::vector<unsigned char> bytes;
        for (float v : values) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(bits >> (8 * b)));
        }
        return bytes;
    }

    // Owns the lilv data that plugin points into, so it has to outlive the instance; TearDown
    // frees that before any member is destroyed.
    lv2test::World world;
    const LilvPlugin* plugin = nullptr;
    // Declared ahead of mapFeature and features, whose initialisers take pointers into the member
    // before them.
    render::Lv2UridMap urids;
    LV2_Feature mapFeature{LV2_URID__map, urids.mapFeatureData()};
    const LV2_Feature* features[2]{&mapFeature, nullptr};
    LilvInstance* instance = nullptr;
    const LV2_State_Interface* state = nullptr;
    float knobs[8]{};
    float enabled = 1.0f;
    std::vector<float> in[2], out[2];

    std::vector<unsigned char> saved;
    uint32_t storedKey = 0, storedType = 0, storedFlags = 0;
    int stores = 0;
    Offer offered;
};

TEST_F(OrvikLv2, SavesTheVst2ChunkOfTheKnobPortsAsPortableBytes) {
    const std::vector<float> values = {0.0f, 0.65f, 0.5f, 0.3f, 0.5f, 0.8f, 0.45f, 1.0f};
    for (uint32_t k = 0; k < 8; ++k) knobs[k] = values[k];
    lilv_instance_run(instance, 64);  // the ports are read at the start of a block

    EXPECT_EQ(savedChunk(), chunkOf(values));
    EXPECT_EQ(stores, 1);
    // URIDs are numbers handed out by the map, so they are turned back into URIs before being
    // compared.
    EXPECT_STREQ(urids.unmap(storedKey), ORVIK_LV2_URI "#chunk");
    EXPECT_STREQ(urids.unmap(storedType), LV2_ATOM__Chunk);
    EXPECT_EQ(storedFlags & (LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

TEST_F(OrvikLv2, RestoresAChunkAsEffSetChunkAndRefusesOthersUnchanged) {
    const uint32_t chunkKey = urids.map(ORVIK_LV2_URI "#chunk");
    const uint32_t chunkType = urids.map(LV2_ATOM__Chunk);
    const std::vector<float> home(8, 0.5f);
    std::vector<unsigned char> longer = chunkOf({0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f});
    // Two more floats' worth of 0xFF bytes, which would read as NaN if the plug-in took them for
    // knob values.
    longer.insert(longer.end(), 8, 0xFF);
    struct Case {
        const char* what;
        Offer offer;
        LV2_State_Status status;
        std::vector<float> knobsAfter;
    } const cases[] = {
        {"32 bytes",
         {chunkKey, chunkType, chunkOf({0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f})},
         LV2_STATE_SUCCESS,
         {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f}},
        {"40 bytes: the first 32 read",
         {chunkKey, chunkType, longer},
         LV2_STATE_SUCCESS,
         {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f}},
        {"out of range: clamped",
         {chunkKey, chunkType, chunkOf({-1.0f, 2.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f})},
         LV2_STATE_SUCCESS,
         {0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"31 bytes", {chunkKey, chunkType, std::vector<unsigned char>(31, 0)}, LV2_STATE_ERR_UNKNOWN, home},
        {"another type",
         {chunkKey, urids.map(LV2_ATOM__String), chunkOf(std::vector<float>(8, 0.0f))},
         LV2_STATE_ERR_BAD_TYPE,
         home},
        {"no chunk property",
         {urids.map("urn:other#state"), chunkType, chunkOf(std::vector<float>(8, 0.0f))},
         LV2_STATE_ERR_NO_PROPERTY,
         home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from 0.5 on all knobs. The refused offers carry zero bytes, so even a
        // partly applied one would show in the chunk saved afterwards.
        ASSERT_EQ(restore({chunkKey, chunkType, chunkOf(home)}), LV2_STATE_SUCCESS);
        EXPECT_EQ(restore(c.offer), c.status);
        EXPECT_EQ(savedChunk(), chunkOf(c.knobsAfter));
    }
}

TEST_F(OrvikLv2, ARestoredStateHoldsUntilAKnobPortMoves) {
    // Shows the plug-in the ports at 0.5 before the restore, so that the run after it finds them
    // unchanged.
    lilv_instance_run(instance, 64);
    const std::vector<float> restored = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f};
    ASSERT_EQ(restore({urids.map(ORVIK_LV2_URI "#chunk"), urids.map(LV2_ATOM__Chunk), chunkOf(restored)}),
              LV2_STATE_SUCCESS);
    lilv_instance_run(instance, 64);
    EXPECT_EQ(savedChunk(), chunkOf(restored)) << "ports that kept their values do not override the state";
    // Differs both from the port's earlier 0.5 and from the restored 0.4, so the saved value can
    // only have come from this move. The other seven knobs must keep their restored values.
    knobs[3] = 0.25f;
    lilv_instance_run(instance, 64);
    std::vector<float> expected = restored;
    expected[3] = 0.25f;
    EXPECT_EQ(savedChunk(), chunkOf(expected));
}

// Zero and below bypass, anything above zero runs the effect, and NaN counts as enabled.
TEST_F(OrvikLv2, TheEnabledPortBypassesWithTheAudioUntouched) {
    struct Case {
        float enabledValue;
        bool bypassed;
    } const cases[] = {
        {0.0f, true}, {-1.0f, true}, {1.0f, false}, {0.25f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
    };
    uint32_t offset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabledValue);
        enabled = c.enabledValue;
        fillInput(offset);
        offset += kBlock;
        lilv_instance_run(instance, kBlock);
        // The comparison is exact over the whole block and both channels, so a bypass that altered
        // a single sample would fail.
        EXPECT_EQ(out[0] == in[0] && out[1] == in[1], c.bypassed);
    }
    enabled = 1.0f;
    // A null address is how a host leaves a port unconnected, so the plug-in must not read through
    // it.
    lilv_instance_connect_port(instance, kEnabledPort, nullptr);
    fillInput(offset);
    lilv_instance_run(instance, kBlock);
    EXPECT_NE(out[0], in[0]) << "unconnected: enabled";
}

TEST_F(OrvikLv2, PortsReconnectedBetweenRunsAreUsedAtTheNextRun) {
    std::vector<float> other(kBlock, 7.0f);
    fillInput(0);
    lilv_instance_run(instance, kBlock);
    lilv_instance_connect_port(instance, 10, other.data());
    // The first run wrote its output here, so the buffer is filled again with 7, far above the
    // input's peak of about 0.4. The size is unchanged, so the storage stays where it was.
    out[0].assign(kBlock, 7.0f);
    lilv_instance_run(instance, kBlock);
    EXPECT_EQ(out[0], std::vector<float>(kBlock, 7.0f)) << "the old buffer is left alone";
    EXPECT_NE(other, std::vector<float>(kBlock, 7.0f));

    // In place: each output on its input.
    lilv_instance_connect_port(instance, 10, in[0].data());
    lilv_instance_connect_port(instance, 11, in[1].data());
    lilv_instance_run(instance, kBlock);
    // The output has overwritten the input, which leaves nothing to compare it with; only finite
    // samples are asked for.
    for (float sample : in[0]) ASSERT_TRUE(std::isfinite(sample));
}

TEST_F(OrvikLv2, InstantiationIsRefusedWithoutAUridMapOrAtAnUnusableRate) {
    // The terminating null comes first, which makes this a valid but empty feature list.
    const LV2_Feature* none[1]{nullptr};
    EXPECT_EQ(instantiate(48000.0, none), nullptr) << "no urid:map";
    for (const double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), 1e12}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(instantiate(rate, features), nullptr);
    }
    for (const double rate : {8000.0, 44100.0, 384000.0}) {
        // Never connected or activated, and freed here because TearDown knows only the fixture's
        // own instance.
        LilvInstance* other = instantiate(rate, features);
        EXPECT_NE(other, nullptr) << rate;
        if (other != nullptr) lilv_instance_free(other);
    }
}

TEST_F(OrvikLv2, RunMakesNoHeapOperation) {
    // Without working counters, the equality at the end would hold whatever run did.
    ASSERT_TRUE(reliability::heapCountingAvailable());
    // Covers a single sample, both sides of 256, the full buffer and an empty block; 40 rounds go
    // through the list five times.
    const uint32_t sizes[] = {1, 7, 64, 256, 257, kBlock, 0, 300};
    fillInput(0);
    const int64_t before = reliability::countedHeapOperations();
    {
        reliability::CountedRegion region;
        for (int round = 0; round < 40; ++round) {
            knobs[round % 8] = static_cast<float>(round % 11) / 10.0f;  // a knob moves every block
            // Every fifth round is bypassed. As 5 and 8 share no factor, the 40 rounds run each of
            // the eight block sizes bypassed exactly once.
            enabled = round % 5 == 4 ? 0.0f : 1.0f;
            // From halfway on the outputs lie on the inputs, and the reconnection itself falls
            // within the counted region.
            if (round == 20) {
                lilv_instance_connect_port(instance, 10, in[0].data());
                lilv_instance_connect_port(instance, 11, in[1].data());
            }
            lilv_instance_run(instance, sizes[round % 8]);
        }
    }
    // Compared after the region has closed, so that the assertion's own work lies outside it.
    EXPECT_EQ(reliability::countedHeapOperations(), before);
}

}  // namespace
