#pragma once

#include <array>

namespace tolvanex
{
// A second-order IIR section (transposed direct form II), run inline. Its arithmetic is that of
// juce::dsp::IIR::Filter<float>::processSample for a second-order design, operation for
// operation and in the same order, so it gives the same bits; there is no per-sample call, check
// of the design's order or loop over a generic order.
struct SecondOrderSection
{
    // The design normalised as juce::dsp::IIR::Coefficients<float> stores it: every coefficient
    // times 1 / a0 (0 when a0 is 0), a0 left out.
    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

        // From (b0, b1, b2, a0, a1, a2), as JUCE's designers give them.
        static Coefficients normalised (const std::array<float, 6>& design) noexcept
        {
            const float a0 = design[3];
            const float a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;
            return { design[0] * a0Inverse, design[1] * a0Inverse, design[2] * a0Inverse, design[4] * a0Inverse,
                     design[5] * a0Inverse };
        }
    };

    float s1 = 0.0f, s2 = 0.0f;

    void reset() noexcept { s1 = s2 = 0.0f; }

    float process (float x, const Coefficients& c) noexcept
    {
        const float y = (c.b0 * x) + s1;
        s1 = (c.b1 * x) - (c.a1 * y) + s2;
        s2 = (c.b2 * x) - (c.a2 * y);
        return y;
    }
};
} // namespace tolvanex
