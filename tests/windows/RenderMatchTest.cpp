// The Windows module renders what the Linux module renders for the same input.
#include "RenderScenario.h"
#include "Vst3Loader.h"
#include "WineTestArguments.h"
#include "tests/Skip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
using namespace tolvanex::render;

// The chain's powf and expf come from each platform's maths library, whose results may differ
// in the last bit; the filters, envelopes, delay feedback and reverb carry such differences
// along, so the two renders agree to a few float roundings of the signal's peak, not exactly.
constexpr float relativeTolerance = 1.0e-5f;
}  // namespace

TEST(WindowsRender, MatchesTheLinuxBuildWithinFloatRounding) {
    const auto& referencePath = tolvanex::wine::linuxReferencePath();
    if (referencePath.empty()) VOCAL_SKIP() << "no render of the Linux build given";

    const auto reference = readSamples(referencePath);
    ASSERT_EQ(reference.size(), (size_t)numFrames * numChannels) << referencePath;

    std::string error;
    auto instance = loadVst3Instance(tolvanex::wine::bundlePath(), error, sampleRate, blockSize);
    ASSERT_NE(instance, nullptr) << error;
    const auto output = renderScenario(*instance);
    ASSERT_EQ(output.size(), reference.size());

    float peak = 0.0f, worst = 0.0f;
    size_t worstAt = 0;
    for (size_t i = 0; i < output.size(); ++i) {
        ASSERT_TRUE(std::isfinite(output[i])) << "sample " << i;
        peak = std::max(peak, std::abs(reference[i]));
        const auto difference = std::abs(output[i] - reference[i]);
        if (difference > worst) {
            worst = difference;
            worstAt = i;
        }
    }

    // Two silent renders would match trivially.
    ASSERT_GT(peak, 0.01f);
    EXPECT_LE(worst, relativeTolerance * peak)
        << "frame " << worstAt / numChannels << ", channel " << worstAt % numChannels << ": Windows " << output[worstAt]
        << ", Linux " << reference[worstAt] << ", peak " << peak;
}
