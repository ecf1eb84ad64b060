#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace tolvanex
{
// The reverb of juce::Reverb (eight parallel comb filters and four series all-passes per channel,
// JUCE 7's tunings, parameter smoothing, freeze and damping handling, mono and stereo paths),
// computed faster and giving the same bits. Per sample every comb's read, damping and write are
// done side by side; their outputs are summed in JUCE's order. The delay lines advance in runs
// that end where the first line wraps, so no modulo is taken per line and sample.
class Reverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    Reverb();

    void setParameters (const Parameters& newParameters) noexcept;
    // Sizes the delay lines (allocates when a size changes) and settles the smoothed values.
    void setSampleRate (double sampleRate);
    // Clears the delay lines.
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;

    // A circular delay line. `size` is JUCE's size for the line; it is 0 at sample rates below
    // about 200 Hz, where JUCE's line would take a modulo by 0: such a line holds one sample.
    struct Line
    {
        std::vector<float> buffer;
        int size = -1;
        int index = 0;

        void setSize (int newSize);
        void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }
        int length() const noexcept { return (int)buffer.size(); }
        int samplesToWrap() const noexcept { return length() - index; }
        void advance (int samples) noexcept
        {
            index += samples;
            if (index == length())
                index = 0;
        }
    };

    template <int numChannels> void process (float* const* channels, int numSamples) noexcept;

    // Combs 0..7 serve the left (or only) channel, 8..15 the right; likewise the all-passes.
    std::array<Line, 2 * numCombs> combs;
    std::array<float, 2 * numCombs> combLast {};
    std::array<Line, 2 * numAllPasses> allPasses;

    Parameters parameters;
    float gain = 0.015f;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
} // namespace tolvanex
