/*
 * Runs a voice channel strip over a buffer in place, sample by sample, then passes the whole block
 * through a reverb. Each sample goes through low cut, gate, compressor, optional de-esser,
 * presence and air filters, optional delay and output gain. The prepare step must come first,
 * because it sizes the delay lines and clears the filters, reverb and envelopes. Each block then
 * refreshes the filter designs and settings and picks one of four forms of the sample loop.
 * Envelopes, filter memories and the delay position carry over, so consecutive blocks join without
 * a break.
 */
#pragma once

// The Tolvanex chain as it ran before its filters and reverb were rewritten for speed: JUCE's
// juce::dsp::IIR::Filter<float> (one out-of-line processSample per filter and sample) and
// juce::Reverb, around the same dynamics, delay and output code as the processor. Kept frozen as
// the baseline that tolvanex_bench measures the processor against, in the same run; it gives the
// same samples as the processor.
#include "ChainMath.h"
#include "FilterDesigns.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <vector>

class BaselineTolvanexChain {
public:
    // Plain units, as the processor reads its parameters.
    struct Params {
        float hpf, gate, comp, presence, air, deess, verb, delaymix, delaytime, delayfb, output;
    };

    // The design objects must exist before updateFilters writes through their pointers. The
    // initial first-order values, b0 = 1 and a0 = 1 with the rest 0, pass a signal unchanged.
    BaselineTolvanexChain() {
        for (auto* design : {&lowCutDesign, &presenceDesign, &airDesign, &deEssDesign})
            *design = new Design(1.0f, 0.0f, 1.0f, 0.0f);
    }

    // The rate is stored first because updateFilters reads it. The filters are reset after they
    // receive their designs, since JUCE sizes a filter's memory from the order of its
    // coefficients.
    void prepare(double sampleRate, const Params& p) {
        currentSampleRate = sampleRate;
        updateFilters(p);
        for (auto* filters : {&lowCutFilters, &presenceFilters, &airFilters, &deEssFilters})
            for (auto& filter : *filters) filter.reset();
        reverb.reset();
        reverb.setSampleRate(sampleRate);
        const int length = tolvanex::delayLineLength(sampleRate);
        for (auto& line : delayBuffers) line.assign((size_t)length, 0.0f);
        delayBufferSize = length;
        delayWritePos = 0;
        // The gate starts open: from 1 in silence the envelope needs about 1000 updates to fall to
        // 0.37, so the first quiet samples are not cut at once.
        gateEnvelope = 1.0f;
        compEnvelope = 0.0f;
        deEssEnvelope = 0.0f;
    }

    void process(juce::AudioBuffer<float>& buffer, const Params& p) {
        juce::ScopedNoDenormals noDenormals;
        const int numSamples = buffer.getNumSamples();
        // Designs are recomputed for each block, even an empty one, so parameter changes take
        // effect at block boundaries.
        updateFilters(p);

        const auto dynamics = tolvanex::dynamicsSettings(p.gate, p.comp, p.deess, p.output, currentSampleRate);
        reverb.setParameters(tolvanex::reverbParameters(p.verb));
        DelaySettings delay{p.delaymix, p.delayfb,
                            tolvanex::delayLengthSamples(p.delaytime, currentSampleRate, delayBufferSize)};

        const int numChannels = buffer.getNumChannels();
        if (numSamples > 0 && numChannels > 0) {
            auto* const* channels = buffer.getArrayOfWritePointers();
            const bool withDeEsser = dynamics.deEssAmount > 0.001f;
            // At a mix of 0.001 or less the delay lines are neither read nor written, but the
            // write position still advances.
            const bool withDelay = delay.mix > 0.001f;

            if (withDeEsser && withDelay)
                processSamples<true, true>(channels, numChannels, numSamples, dynamics, delay);
            else if (withDeEsser)
                processSamples<true, false>(channels, numChannels, numSamples, dynamics, delay);
            else if (withDelay)
                processSamples<false, true>(channels, numChannels, numSamples, dynamics, delay);
            else
                processSamples<false, false>(channels, numChannels, numSamples, dynamics, delay);
        }

        // The reverb follows the output gain, so it hears the scaled signal. It handles the first
        // two channels, and its state stands still while the amount is 0.001 or less.
        if (p.verb > 0.001f && numSamples > 0) {
            if (numChannels > 1)
                reverb.processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), numSamples);
            else if (numChannels == 1)
                reverb.processMono(buffer.getWritePointer(0), numSamples);
        }
    }

private:
    using Filter = juce::dsp::IIR::Filter<float>;
    using Design = juce::dsp::IIR::Coefficients<float>;

    struct DelaySettings {
        float mix;
        float feedback;
        int samples;
    };

    // New values go into the existing design objects, which both channels share. The filters'
    // memories are separate from them and are left alone, so a parameter change does not restart
    // the filters.
    void updateFilters(const Params& p) {
        const auto designs = tolvanex::designFilters(currentSampleRate, p.hpf, p.presence, p.air);
        *lowCutDesign = designs.lowCut;
        *presenceDesign = designs.presence;
        *airDesign = designs.air;
        *deEssDesign = designs.deEss;
        for (size_t ch = 0; ch < 2; ++ch) {
            lowCutFilters[ch].coefficients = lowCutDesign;
            presenceFilters[ch].coefficients = presenceDesign;
            airFilters[ch].coefficients = airDesign;
            deEssFilters[ch].coefficients = deEssDesign;
        }
    }

    // The two flags are compile-time values, so a stage that is off costs no test per sample. Each
    // envelope is shared by the channels and updated once per channel: the right sample starts
    // from what the left one left behind.
    template <bool withDeEsser, bool withDelay>
    void processSamples(float* const* channels, int numChannels, int numSamples, const tolvanex::DynamicsSettings& s,
                        const DelaySettings& delay) noexcept {
        float gateEnv = gateEnvelope;
        float compEnv = compEnvelope;
        float deEssEnv = deEssEnvelope;
        int writePos = delayWritePos;
        const int lineLength = delayBufferSize;
        // Turns the excess over the threshold into a gain. With ratio 4 the exponent is -0.75, so
        // an envelope at twice the threshold gives 2^-0.75, about 0.59.
        const float compExponent = 1.0f / s.compRatio - 1.0f;

        for (int n = 0; n < numSamples; ++n) {
            for (int ch = 0; ch < numChannels; ++ch) {
                // Even channels use the first set of filters and delay line, odd ones the second,
                // which keeps the index within the two-element arrays.
                const auto k = (size_t)(ch & 1);

                float x = channels[ch][n];
                // A NaN or infinity would otherwise stay in the filter memories and envelopes and
                // spoil later samples.
                if (!std::isfinite(x)) x = 0.0f;

                x = lowCutFilters[k].processSample(x);

                float a = std::abs(x);
                gateEnv = a > gateEnv ? a : gateEnv * 0.999f + 0.001f * a;
                // Below the threshold the gain is the envelope's share of it: half the threshold
                // gives about 0.5. The level is measured again so that the compressor follows the
                // gated sample.
                if (gateEnv < s.gateThreshold) {
                    float g = gateEnv / (s.gateThreshold + 1e-9f);
                    if (!(g > 0.0f)) g = 0.0f;
                    x *= g;
                    a = std::abs(x);
                }

                // The coefficient is the weight of the old envelope, so a value nearer 1 reacts
                // more slowly.
                const float c = a > compEnv ? s.compAttack : s.compRelease;
                compEnv = (1.0f - c) * a + c * compEnv;
                if (compEnv > s.compThreshold) x *= powf(compEnv / s.compThreshold, compExponent);
                x *= s.makeupGain;

                if constexpr (withDeEsser) {
                    // The band filter runs even when no reduction follows, which keeps its memory
                    // in step with the signal.
                    const float sibilance = deEssFilters[k].processSample(x);
                    const float b = std::abs(sibilance);
                    const float cd = b > deEssEnv ? s.deEssAttack : s.deEssRelease;
                    deEssEnv = deEssEnv * cd + (1.0f - cd) * b;
                    if (deEssEnv > 0.04f) {
                        // With an envelope of 0.08 and amount 0.5, g is 1 - 0.5 * 0.5 = 0.75, so a
                        // quarter of the band is subtracted. Only an amount above 1 can make g
                        // negative.
                        float g = 1.0f - (1.0f - 0.04f / (deEssEnv + 1e-9f)) * s.deEssAmount;
                        if (g < 0.0f) g = 0.0f;
                        x = x - sibilance * (1.0f - g);
                    }
                }

                x = airFilters[k].processSample(presenceFilters[k].processSample(x));

                if constexpr (withDelay) {
                    auto& line = delayBuffers[k];
                    // The read precedes the write, so the stored sample can include the echo: with
                    // feedback 0.5, an impulse returns at 1, 0.5, 0.25, each scaled by the mix.
                    const float y = line[(size_t)tolvanex::delayReadIndex(writePos, delay.samples, lineLength)];
                    line[(size_t)writePos] = delay.feedback * y + x;
                    x = x + delay.mix * y;
                }

                channels[ch][n] = x * s.outputGain;
            }

            // Moves once per frame, after all channels, so that both lines share one position.
            writePos = writePos + 1 < lineLength ? writePos + 1 : 0;
        }

        gateEnvelope = gateEnv;
        compEnvelope = compEnv;
        deEssEnvelope = deEssEnv;
        delayWritePos = writePos;
    }

    std::array<Filter, 2> lowCutFilters, presenceFilters, airFilters, deEssFilters;
    juce::Reverb reverb;
    std::array<std::vector<float>, 2> delayBuffers;
    int delayBufferSize = 1;
    int delayWritePos = 0;
    double currentSampleRate = 44100.0;
    float gateEnvelope = 1.0f;
    float compEnvelope = 0.0f;
    float deEssEnvelope = 0.0f;
    Design::Ptr lowCutDesign, presenceDesign, airDesign, deEssDesign;
};
