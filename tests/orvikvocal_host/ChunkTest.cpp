// effGetChunk / effSetChunk: the 32-byte state of eight little-endian float32 knob values.

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "TestHost.h"

namespace testhost {
namespace {

using Knobs = std::array<float, kNumKnobs>;

TEST(Chunk, FreshInstanceSavesEightHalvesInLittleEndian) {
    Plugin plugin;
    void* data = nullptr;
    EXPECT_EQ(plugin.dispatch(effGetChunk, 0, 0, &data), 32);
    ASSERT_NE(data, nullptr);
    // Hosts may read the values in place as floats.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % alignof(float), 0u);
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int32_t k = 0; k < kNumKnobs; ++k) {
        // 0.5f is 0x3F000000.
        EXPECT_EQ(bytes[4 * k + 0], 0x00);
        EXPECT_EQ(bytes[4 * k + 1], 0x00);
        EXPECT_EQ(bytes[4 * k + 2], 0x00);
        EXPECT_EQ(bytes[4 * k + 3], 0x3F);
    }
    // Bank and program requests get the same chunk; a null pointer still answers the size.
    EXPECT_EQ(plugin.dispatch(effGetChunk, 1, 0, &data), 32);
    EXPECT_EQ(plugin.dispatch(effGetChunk, 0, 0, nullptr), 32);
}

TEST(Chunk, SetThenGetRoundTripsAndReachesTheParameters) {
    const Knobs values = {0.0f, 0.125f, 0.25f, 0.375f, 0.625f, 0.75f, 0.875f, 1.0f};
    Plugin plugin;
    EXPECT_EQ(plugin.setChunk(chunkOf(values)), 1);
    EXPECT_EQ(plugin.knobs(), values);
    EXPECT_EQ(plugin.chunk(), chunkOf(values));
}

TEST(Chunk, ValuesOutsideTheUnitRangeAreClamped) {
    const float inf = std::numeric_limits<float>::infinity();
    Plugin plugin;
    EXPECT_EQ(plugin.setChunk(chunkOf({-1.0f, 2.0f, inf, -inf, 0.3f, 1.0001f, -0.0001f, 0.5f})), 1);
    const Knobs clamped = {0.0f, 1.0f, 1.0f, 0.0f, 0.3f, 1.0f, 0.0f, 0.5f};
    EXPECT_EQ(plugin.knobs(), clamped);
    EXPECT_EQ(valuesOf(plugin.chunk()), clamped);
}

TEST(Chunk, NotANumberInAChunkKeepsThatKnob) {
    Plugin plugin;
    plugin.set(2, 0.8f);
    Knobs values = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    values[2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(plugin.setChunk(chunkOf(values)), 1);
    EXPECT_EQ(plugin.get(2), 0.8f);
    EXPECT_EQ(plugin.get(3), 0.1f);
}

TEST(Chunk, ShortOrMissingChunkIsRejectedAndChangesNothing) {
    Plugin plugin;
    plugin.set(6, 0.9f);
    const auto before = plugin.knobs();
    const std::vector<unsigned char> full = chunkOf({0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f});

    EXPECT_EQ(plugin.setChunk(std::vector<unsigned char>(full.begin(), full.begin() + 31)), 0);
    EXPECT_EQ(plugin.setChunk({}), 0);
    std::vector<unsigned char> copy = full;
    EXPECT_EQ(plugin.dispatch(effSetChunk, 0, -1, copy.data()), 0);
    EXPECT_EQ(plugin.dispatch(effSetChunk, 0, 32, nullptr), 0);
    EXPECT_EQ(plugin.knobs(), before);
}

TEST(Chunk, LongerChunkIsReadFromItsFirst32Bytes) {
    const Knobs values = {0.9f, 0.8f, 0.7f, 0.6f, 0.4f, 0.3f, 0.2f, 0.1f};
    std::vector<unsigned char> bytes = chunkOf(values);
    const std::vector<unsigned char> trailing = chunkOf({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    bytes.insert(bytes.end(), trailing.begin(), trailing.begin() + 8);  // 40 bytes
    Plugin plugin;
    EXPECT_EQ(plugin.setChunk(bytes), 1);
    EXPECT_EQ(plugin.knobs(), values);
}

TEST(Chunk, UnalignedChunkIsReadCorrectly) {
    const Knobs values = {0.9f, 0.8f, 0.7f, 0.6f, 0.4f, 0.3f, 0.2f, 0.1f};
    const std::vector<unsigned char> bytes = chunkOf(values);
    std::vector<unsigned char> shifted(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
    Plugin plugin;
    EXPECT_EQ(plugin.dispatch(effSetChunk, 0, 32, shifted.data() + 1), 1);
    EXPECT_EQ(plugin.knobs(), values);
}

TEST(Chunk, MovesStateBetweenInstancesWithoutTalkingToTheHost) {
    Plugin source;
    source.set(0, 0.2f);
    source.set(7, 0.95f);
    Plugin target;
    hostCalls().clear();
    EXPECT_EQ(target.setChunk(source.chunk()), 1);
    EXPECT_EQ(target.knobs(), source.knobs());
    EXPECT_TRUE(hostCalls().empty());
}

}  // namespace
}  // namespace testhost
