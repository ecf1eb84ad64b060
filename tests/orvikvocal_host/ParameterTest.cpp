// getParameter and setParameter: clamping, out-of-range indices, no host traffic.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "TestHost.h"

namespace testhost {
namespace {

TEST(Parameters, FreshInstanceHoldsHalfOnEveryKnob) {
    Plugin plugin;
    for (int32_t k = 0; k < kNumKnobs; ++k) EXPECT_EQ(plugin.get(k), 0.5f) << "knob " << k;
}

struct StoreCase {
    float value;
    float stored;
};

TEST(Parameters, SetClampsToTheUnitRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const StoreCase cases[] = {
        {1.7f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {0.0f, 0.0f},     {1.0f, 1.0f},
        {inf, 1.0f},  {-inf, 0.0f},  {-0.0f, 0.0f},  {1e-30f, 1e-30f},
    };
    Plugin plugin;
    for (const StoreCase& c : cases) {
        plugin.set(3, c.value);
        EXPECT_EQ(plugin.get(3), c.stored) << "set " << c.value;
    }
}

TEST(Parameters, NotANumberLeavesTheKnobAsItWas) {
    Plugin plugin;
    plugin.set(4, 0.75f);
    plugin.set(4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(plugin.get(4), 0.75f);
}

TEST(Parameters, OutOfRangeIndicesAreIgnoredAndReadAsZero) {
    Plugin plugin;
    const auto before = plugin.knobs();
    for (int32_t index : {8, 9, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        plugin.set(index, 0.3f);
        EXPECT_EQ(plugin.get(index), 0.0f) << "index " << index;
    }
    EXPECT_EQ(plugin.knobs(), before);
}

TEST(Parameters, EveryIndexIsItsOwnKnob) {
    Plugin plugin;
    for (int32_t k = 0; k < kNumKnobs; ++k) plugin.set(k, static_cast<float>(k) / 10.0f);
    for (int32_t k = 0; k < kNumKnobs; ++k) EXPECT_EQ(plugin.get(k), static_cast<float>(k) / 10.0f);
}

TEST(Parameters, SettingSendsNothingToTheHost) {
    Plugin plugin;
    hostCalls().clear();
    plugin.set(1, 0.9f);
    plugin.set(9, 0.9f);
    EXPECT_TRUE(hostCalls().empty());
}

}  // namespace
}  // namespace testhost
