#include "TolvanexProcessor.h"
#include "ParameterTable.h"

// Runs on the host's audio thread. Parameters are read once per block, in the order engage;
// hpf, presence, air (updateFilters); gate, comp, deess, output; verb; delaymix, delayfb,
// delaytime. Nothing here allocates, locks or waits.
void TolvanexProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    using tolvanex::readParameter, tolvanex::defaultValueOf;
    namespace ids = tolvanex::ids;

    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    // Bypassed blocks leave the audio and every filter, follower, delay line and the reverb as
    // they are; there is no crossfade.
    if (readParameter (*engageParam, defaultValueOf (ids::engage)) < 0.5f || ! isPrepared())
        return;

    updateFilters();

    const float gate = readParameter (*gateParam, defaultValueOf (ids::gate));
    const float comp = readParameter (*compParam, defaultValueOf (ids::comp));
    const float deess = readParameter (*deessParam, defaultValueOf (ids::deess));
    const float output = readParameter (*outputParam, defaultValueOf (ids::output));
    const auto dynamics = tolvanex::dynamicsSettings (gate, comp, deess, output, currentSampleRate);

    const float verb = readParameter (*verbParam, defaultValueOf (ids::verb));
    reverb.setParameters (tolvanex::reverbParameters (verb));

    DelaySettings delay;
    delay.mix = readParameter (*delayMixParam, defaultValueOf (ids::delaymix));
    delay.feedback = readParameter (*delayFbParam, defaultValueOf (ids::delayfb));
    const float delayTime = readParameter (*delayTimeParam, defaultValueOf (ids::delaytime));
    delay.samples = tolvanex::delayLengthSamples (delayTime, currentSampleRate, delayBufferSize);

    const int numChannels = buffer.getNumChannels();

    if (numSamples > 0 && numChannels > 0)
    {
        auto* const* channels = buffer.getArrayOfWritePointers();
        const bool withDeEsser = dynamics.deEssAmount > 0.001f;
        const bool withDelay = delay.mix > 0.001f;

        if (withDeEsser && withDelay)  processSamples<true, true>   (channels, numChannels, numSamples, dynamics, delay);
        else if (withDeEsser)          processSamples<true, false>  (channels, numChannels, numSamples, dynamics, delay);
        else if (withDelay)            processSamples<false, true>  (channels, numChannels, numSamples, dynamics, delay);
        else                           processSamples<false, false> (channels, numChannels, numSamples, dynamics, delay);
    }

    // The reverb follows the output gain and mixes dry and wet itself; while it is off its tail
    // is held, not cleared.
    if (verb > 0.001f && numSamples > 0)
    {
        if (numChannels > 1)
            reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
        else if (numChannels == 1)
            reverb.processMono (buffer.getWritePointer (0), numSamples);
    }
}

// Samples are interleaved by channel: at each sample index channel 0 runs first, then channel 1,
// and both move the same three followers (so stereo material drives them twice per sample
// period). Element ch & 1 of every filter pair and delay line serves channel ch.
template <bool withDeEsser, bool withDelay>
void TolvanexProcessor::processSamples (float* const* channels, int numChannels, int numSamples,
                                        const tolvanex::DynamicsSettings& s, const DelaySettings& delay) noexcept
{
    float gateEnv = gateEnvelope;
    float compEnv = compEnvelope;
    float deEssEnv = deEssEnvelope;
    int writePos = delayWritePos;
    const int lineLength = delayBufferSize;
    const float compExponent = 1.0f / s.compRatio - 1.0f;

    for (int n = 0; n < numSamples; ++n)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto k = (size_t) (ch & 1);

            // A non-finite sample would stay in the filters, followers, delay lines and reverb
            // for good; it enters the chain as silence instead.
            float x = channels[ch][n];
            if (! std::isfinite (x))
                x = 0.0f;

            x = lowCutFilters[k].processSample (x);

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
                const float sibilance = deEssFilters[k].processSample (x);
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

            x = airFilters[k].processSample (presenceFilters[k].processSample (x));

            if constexpr (withDelay)
            {
                // Read before write; the echo is added on top of the dry signal.
                auto& line = delayBuffers[k];
                const float y = line[(size_t) tolvanex::delayReadIndex (writePos, delay.samples, lineLength)];
                line[(size_t) writePos] = delay.feedback * y + x;
                x = x + delay.mix * y;
            }

            channels[ch][n] = x * s.outputGain;
        }

        // One write position for both lines; it moves even while the delay stage is off.
        writePos = writePos + 1 < lineLength ? writePos + 1 : 0;
    }

    gateEnvelope = gateEnv;
    compEnvelope = compEnv;
    deEssEnvelope = deEssEnv;
    delayWritePos = writePos;
}
