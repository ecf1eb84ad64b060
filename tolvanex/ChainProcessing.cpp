#include "VocalChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tolvanex
{
// Runs on the host's audio thread. Nothing here allocates, locks or waits.
void VocalChain::process (float* const* channels, int numChannels, int numSamples,
                          const Parameters& parameters) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    if (! isPrepared())
        return;

    updateDesigns (parameters);

    const auto dynamics
        = dynamicsSettings (parameters.gate, parameters.comp, parameters.deess, parameters.output, sampleRate);
    reverb.setParameters (reverbParameters (parameters.verb));

    DelaySettings delay;
    delay.mix = parameters.delayMix;
    delay.feedback = parameters.delayFeedback;
    delay.samples = delayLengthSamples (parameters.delayTime, sampleRate, delayLength);

    if (numSamples > 0 && numChannels > 0)
    {
        const bool withDeEsser = dynamics.deEssAmount > 0.001f;
        const bool withDelay = delay.mix > 0.001f;

        if (numChannels == 2)
            processSamples<2> (channels, numChannels, numSamples, dynamics, delay, withDeEsser, withDelay);
        else if (numChannels == 1)
            processSamples<1> (channels, numChannels, numSamples, dynamics, delay, withDeEsser, withDelay);
        else
            processSamples<0> (channels, numChannels, numSamples, dynamics, delay, withDeEsser, withDelay);
    }

    // The reverb follows the output gain and mixes dry and wet itself; while it is off its tail
    // is held, not cleared.
    if (parameters.verb > 0.001f && numSamples > 0)
    {
        if (numChannels > 1)
            reverb.processStereo (channels[0], channels[1], numSamples);
        else if (numChannels == 1)
            reverb.processMono (channels[0], numSamples);
    }
}

template <int fixedChannels>
void VocalChain::processSamples (float* const* channels, int numChannels, int numSamples,
                                 const DynamicsSettings& dynamics, const DelaySettings& delay, bool withDeEsser,
                                 bool withDelay) noexcept
{
    if (withDeEsser && withDelay)
        processSamples<fixedChannels, true, true> (channels, numChannels, numSamples, dynamics, delay);
    else if (withDeEsser)
        processSamples<fixedChannels, true, false> (channels, numChannels, numSamples, dynamics, delay);
    else if (withDelay)
        processSamples<fixedChannels, false, true> (channels, numChannels, numSamples, dynamics, delay);
    else
        processSamples<fixedChannels, false, false> (channels, numChannels, numSamples, dynamics, delay);
}

// Samples are interleaved by channel: at each sample index channel 0 runs first, then channel 1,
// and both move the same three followers (so stereo material drives them twice per sample
// period). Element ch & 1 of every filter pair and delay line serves channel ch.
//
// The loop works on local copies of the filters, designs, settings and delay-line pointers, which
// the compiler can keep in registers (the buffer's samples could alias members); with a channel
// count fixed at compile time (1 or 2; 0: any) the channel loop unrolls.
template <int fixedChannels, bool withDeEsser, bool withDelay>
void VocalChain::processSamples (float* const* channels, int numChannels, int numSamples,
                                 const DynamicsSettings& dynamics, const DelaySettings& delay) noexcept
{
    const int channelCount = fixedChannels > 0 ? fixedChannels : numChannels;
    const auto s = dynamics;
    const float delayFeedback = delay.feedback;
    const float delayMix = delay.mix;
    const int delaySamples = delay.samples;

    const Section::Coefficients lowCut = lowCutCoefficients, presence = presenceCoefficients, air = airCoefficients,
                                deEss = deEssCoefficients;
    Section lowCutState[2] = { lowCutFilters[0], lowCutFilters[1] };
    Section presenceState[2] = { presenceFilters[0], presenceFilters[1] };
    Section airState[2] = { airFilters[0], airFilters[1] };
    Section deEssState[2] = { deEssFilters[0], deEssFilters[1] };
    float* const lines[2] = { delayLines[0].data(), delayLines[1].data() };

    float gateEnv = gateFollower;
    float compEnv = compFollower;
    float deEssEnv = deEssFollower;
    int writePos = writePosition;
    const int lineLength = delayLength;
    const float compExponent = 1.0f / s.compRatio - 1.0f;

    for (int n = 0; n < numSamples; ++n)
    {
        const int readPos = delayReadIndex (writePos, delaySamples, lineLength);

        for (int ch = 0; ch < channelCount; ++ch)
        {
            const auto k = (size_t)(ch & 1);

            // A non-finite sample would stay in the filters, followers, delay lines and reverb
            // for good; it enters the chain as silence instead.
            float x = channels[ch][n];
            if (! std::isfinite (x))
                x = 0.0f;

            x = lowCutState[k].process (x, lowCut);

            // Gate: a downward expander below its threshold, scaling by level / threshold.
            float a = std::abs (x);
            gateEnv = a > gateEnv ? a : gateEnv * 0.999f + 0.001f * a;
            if (gateEnv < s.gateThreshold)
            {
                float g = gateEnv / (s.gateThreshold + 1e-9f);
                if (! (g > 0.0f))
                    g = 0.0f;
                x *= g;
                a = std::abs (x);
            }

            // Compressor on the gated level, no knee, then makeup gain.
            const float c = a > compEnv ? s.compAttack : s.compRelease;
            compEnv = (1.0f - c) * a + c * compEnv;
            if (compEnv > s.compThreshold)
                x *= powf (compEnv / s.compThreshold, compExponent);
            x *= s.makeupGain;

            if constexpr (withDeEsser)
            {
                // Subtracts part of the band above 5500 Hz once its level passes 0.04.
                const float sibilance = deEssState[k].process (x, deEss);
                const float b = std::abs (sibilance);
                const float cd = b > deEssEnv ? s.deEssAttack : s.deEssRelease;
                deEssEnv = deEssEnv * cd + (1.0f - cd) * b;
                if (deEssEnv > 0.04f)
                {
                    float g = 1.0f - (1.0f - 0.04f / (deEssEnv + 1e-9f)) * s.deEssAmount;
                    if (g < 0.0f)
                        g = 0.0f;
                    x = x - sibilance * (1.0f - g);
                }
            }

            x = airState[k].process (presenceState[k].process (x, presence), air);

            if constexpr (withDelay)
            {
                // Read before write; the echo is added on top of the dry signal.
                float* const line = lines[k];
                const float y = line[readPos];
                line[writePos] = delayFeedback * y + x;
                x = x + delayMix * y;
            }

            channels[ch][n] = x * s.outputGain;
        }

        // One write position for both lines; it moves even while the delay stage is off.
        writePos = writePos + 1 < lineLength ? writePos + 1 : 0;
    }

    for (size_t k = 0; k < 2; ++k)
    {
        lowCutFilters[k] = lowCutState[k];
        presenceFilters[k] = presenceState[k];
        airFilters[k] = airState[k];
        deEssFilters[k] = deEssState[k];
    }
    gateFollower = gateEnv;
    compFollower = compEnv;
    deEssFollower = deEssEnv;
    writePosition = writePos;
}
} // namespace tolvanex
