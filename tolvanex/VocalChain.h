#pragma once

#include "ChainMath.h"
#include "ParameterTable.h"
#include "Reverb.h"
#include "SecondOrderSection.h"

#include <array>
#include <vector>

namespace tolvanex
{
// The Tolvanex vocal chain: low cut, gate, compressor with makeup gain, de-esser, presence and
// air EQ, feedback delay and output gain per sample, then a reverb over the block. It takes its
// controls as plain values and its audio as plain float channels; the plug-in's processor owns
// one and hands it the parameters' values with every block.
//
// prepare allocates; process never allocates, locks or waits. The two never overlap.
class VocalChain
{
public:
    // The controls for one block, in the units of parameterTable. Every value is finite.
    struct Parameters
    {
        float hpf = defaultValueOf (ids::hpf); // low cut corner, Hz
        float gate = defaultValueOf (ids::gate); // 0..1
        float comp = defaultValueOf (ids::comp); // 0..1
        float presence = defaultValueOf (ids::presence); // dB
        float air = defaultValueOf (ids::air); // dB
        float deess = defaultValueOf (ids::deess); // 0..1
        float verb = defaultValueOf (ids::verb); // 0..1
        float delayMix = defaultValueOf (ids::delaymix); // 0..1
        float delayTime = defaultValueOf (ids::delaytime); // ms
        float delayFeedback = defaultValueOf (ids::delayfb); // 0..0.85
        float output = defaultValueOf (ids::output); // dB
    };

    // Sizes the delay lines and the reverb for the rate and clears every filter, follower, delay
    // line and the reverb. A rate that cannot size the delay lines (zero, negative, not a number
    // or above 3072 kHz) leaves the chain unprepared.
    void prepare (double sampleRate);

    // Until a prepare with a usable rate, blocks pass through untouched.
    bool isPrepared() const noexcept { return ! delayLines[0].empty(); }

    // Runs a block through the chain in place. Channel 0 and channel 1 each have their own
    // filters and delay line; a third channel and beyond reuse those of channel 0 and 1 in turn,
    // and only channels 0 and 1 pass through the reverb.
    void process (float* const* channels, int numChannels, int numSamples, const Parameters& parameters) noexcept;

    // The state, for inspection. Element k of every per-channel pair serves channel k.
    int delayLineLength() const noexcept { return delayLength; }
    int delayWritePosition() const noexcept { return writePosition; }
    const std::vector<float>& delayLine (int k) const noexcept { return delayLines[(size_t)k]; }
    float gateEnvelope() const noexcept { return gateFollower; }
    float compEnvelope() const noexcept { return compFollower; }
    float deEssEnvelope() const noexcept { return deEssFollower; }
    const SecondOrderSection& lowCutFilter (int k) const noexcept { return lowCutFilters[(size_t)k]; }
    const SecondOrderSection& deEssFilter (int k) const noexcept { return deEssFilters[(size_t)k]; }
    // The designs of the last block, each used by both filters of its pair.
    const SecondOrderSection::Coefficients& lowCutDesign() const noexcept { return lowCutCoefficients; }
    const SecondOrderSection::Coefficients& presenceDesign() const noexcept { return presenceCoefficients; }
    const SecondOrderSection::Coefficients& airDesign() const noexcept { return airCoefficients; }
    const SecondOrderSection::Coefficients& deEssDesign() const noexcept { return deEssCoefficients; }

private:
    using Section = SecondOrderSection;

    struct DelaySettings
    {
        float mix;
        float feedback;
        int samples;
    };

    // Designs the low cut, presence, air and de-esser band-split filters; a filter's state carries
    // over into its new design.
    void updateDesigns (const Parameters& parameters) noexcept;

    template <int fixedChannels>
    void processSamples (float* const* channels, int numChannels, int numSamples, const DynamicsSettings& dynamics,
                         const DelaySettings& delay, bool withDeEsser, bool withDelay) noexcept;
    template <int fixedChannels, bool withDeEsser, bool withDelay>
    void processSamples (float* const* channels, int numChannels, int numSamples, const DynamicsSettings& dynamics,
                         const DelaySettings& delay) noexcept;

    std::array<Section, 2> lowCutFilters;
    std::array<Section, 2> presenceFilters;
    std::array<Section, 2> airFilters;
    std::array<Section, 2> deEssFilters;
    Section::Coefficients lowCutCoefficients, presenceCoefficients, airCoefficients, deEssCoefficients;
    Reverb reverb;
    std::array<std::vector<float>, 2> delayLines;
    int delayLength = 1;
    int writePosition = 0;
    double sampleRate = 44100.0;
    // Level followers, shared by both channels.
    float gateFollower = 1.0f;
    float compFollower = 0.0f;
    float deEssFollower = 0.0f;
};
} // namespace tolvanex
