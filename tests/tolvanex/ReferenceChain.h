/*
 * Processes audio through low cut, gate, compressor, de-esser, presence, air, delay and output
 * gain sample by sample, then runs the reverb over the whole block. Call prepare first, since it
 * sizes the delay lines and clears the filters and followers that process carries from block to
 * block. Filters and delay lines exist once per channel, but the three level followers and the
 * write position are shared by both. Because results are compared by bits, the order of operations
 * and the single-precision maths are part of the contract.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <vector>

// The Tolvanex chain written out step by step in its plainest form, on JUCE's own filters with
// their allocating designers (four new designs per block) and JUCE's reverb, for the processor's
// output to be compared with bit for bit. Parameter values are given in plain units, already on
// their steps.
class ReferenceChain
{
public:
    struct Params
    {
        float hpf = 90.0f, gate = 0.2f, comp = 0.45f, presence = 3.0f, air = 3.5f, deess = 0.35f, verb = 0.18f,
              delaymix = 0.15f, delaytime = 320.0f, delayfb = 0.3f, output = 0.0f, engage = 1.0f;
    };

    void prepare (double sampleRate, const Params& p)
    {
        rate = sampleRate;
        for (auto* pair : { &lowCut, &presence, &air, &deEss })
            for (auto& f : *pair)
                f.reset();
        design (p);
        reverb.reset();
        reverb.setSampleRate (sampleRate);
        // The line holds 0.75 s plus 4 samples, 33079 at 44.1 kHz, so the longest delay of 600 ms
        // (26460 samples) fits.
        const int n = (int)(sampleRate * 0.75) + 4;
        for (auto& line : lines)
            line.assign ((size_t)n, 0.0f);
        size = n;
        writePos = 0;
        // Starting at full level keeps the gate open for the first samples, until the follower has
        // decayed.
        gateEnv = 1.0f;
        compEnv = 0.0f;
        deEssEnv = 0.0f;
    }

    void process (juce::AudioBuffer<float>& buffer, const Params& p)
    {
        juce::ScopedNoDenormals noDenormals;
        // Bypass returns before the designs and followers are touched, so processing later resumes
        // from the same state.
        if (p.engage < 0.5f)
            return;
        design (p);

        // The gate control spans -55 to -20 dB; 0.2 gives -48 dB.
        const float gateThr = powf (10.0f, (35.0f * p.gate - 55.0f) * 0.05f);
        // At comp 0.45 the threshold is -15 dB, the ratio 3.525 and the make-up gain 3.6 dB.
        const float compThr = powf (10.0f, (-6.0f - 20.0f * p.comp) * 0.05f);
        const float ratio = 4.5f * p.comp + 1.5f;
        const float makeup = powf (10.0f, (8.0f * p.comp) * 0.05f);
        const float outGain = powf (10.0f, p.output * 0.05f);
        const float cAtt = expf (-1.0f / (float)(0.003 * rate));
        const float cRel = expf (-1.0f / (float)(0.12 * rate));
        const float dAtt = expf (-1.0f / (float)(0.0008 * rate));
        const float dRel = expf (-1.0f / (float)(0.04 * rate));

        juce::Reverb::Parameters rp;
        rp.roomSize = 0.62f;
        rp.damping = 0.45f;
        rp.wetLevel = p.verb;
        rp.dryLevel = 1.0f - 0.15f * p.verb;
        rp.width = 1.0f;
        rp.freezeMode = 0.0f;
        reverb.setParameters (rp);

        // The fraction is cut off, and 250 ms at 44.1 kHz gives 11025 samples. The clamp keeps the
        // read position inside the line and off the slot being written.
        int d = (int)((double)(p.delaytime / 1000.0f) * rate);
        if (d < 1)
            d = 1;
        else if (d > size - 1)
            d = size - 1;

        const int numSamples = buffer.getNumSamples();
        const int numChannels = buffer.getNumChannels();

        for (int n = 0; n < numSamples; ++n)
        {
            // Channels are the inner loop because they share the followers: each sample of the
            // right channel sees the envelope the left has just updated.
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const int k = ch & 1;
                float x = lowCut[k].processSample (buffer.getSample (ch, n));

                // The gate follower jumps up to a louder sample at once and falls slowly, keeping
                // 0.999 of its value per update.
                float a = std::abs (x);
                if (a > gateEnv)
                    gateEnv = a;
                else
                    gateEnv = gateEnv * 0.999f + 0.001f * a;
                if (gateEnv < gateThr)
                {
                    float g = gateEnv / (gateThr + 1e-9f);
                    // Written as a negated comparison so that a NaN gain also becomes zero.
                    if (! (g > 0.0f))
                        g = 0.0f;
                    x *= g;
                    // The compressor has to follow the level after gating, so it is measured
                    // again.
                    a = std::abs (x);
                }

                const float c = a > compEnv ? cAtt : cRel;
                compEnv = (1.0f - c) * a + c * compEnv;
                // At ratio 2 the exponent is -0.5, so an envelope four times the threshold halves
                // the signal.
                if (compEnv > compThr)
                    x *= powf (compEnv / compThr, 1.0f / ratio - 1.0f);
                x *= makeup;

                if (p.deess > 0.001f)
                {
                    const float s = deEss[k].processSample (x);
                    const float b = std::abs (s);
                    const float cd = b > deEssEnv ? dAtt : dRel;
                    deEssEnv = deEssEnv * cd + (1.0f - cd) * b;
                    if (deEssEnv > 0.04f)
                    {
                        // With the follower at 0.08 and deess at 1 the band's gain is 0.5; only
                        // the high band is turned down, by subtracting the removed part from x.
                        float g = 1.0f - (1.0f - 0.04f / (deEssEnv + 1e-9f)) * p.deess;
                        if (g < 0.0f)
                            g = 0.0f;
                        x = x - s * (1.0f - g);
                    }
                }

                x = air[k].processSample (presence[k].processSample (x));

                if (p.delaymix > 0.001f)
                {
                    // The read comes before the write. With the write position at 100, a delay of
                    // 11025 and a size of 33079, it wraps to 22154.
                    int r = writePos - d;
                    if (r < 0)
                        r += size;
                    const float y = lines[k][r];
                    lines[k][writePos] = p.delayfb * y + x;
                    x = x + p.delaymix * y;
                }

                buffer.setSample (ch, n, x * outGain);
            }

            // Advances once per sample, after all channels, and also while the delay is off.
            writePos = writePos + 1 < size ? writePos + 1 : 0;
        }

        if (p.verb > 0.001f && numSamples > 0)
        {
            if (numChannels > 1)
                reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
            else
                reverb.processMono (buffer.getWritePointer (0), numSamples);
        }
    }

private:
    using Coeffs = juce::dsp::IIR::Coefficients<float>;

    void design (const Params& p)
    {
        float f = p.hpf;
        if (f < 30.0f)
            f = 30.0f;
        if (f > 300.0f)
            f = 300.0f;
        auto low = Coeffs::makeHighPass (rate, f);
        auto pres = Coeffs::makePeakFilter (rate, 4200.0f, 0.9f, powf (10.0f, p.presence * 0.05f));
        auto high = Coeffs::makeHighShelf (rate, 11000.0f, 0.6f, powf (10.0f, p.air * 0.05f));
        auto split = Coeffs::makeHighPass (rate, 5500.0f);
        // Both channels share one set of coefficients but keep their own filter state.
        for (int ch = 0; ch < 2; ++ch)
        {
            lowCut[ch].coefficients = low;
            presence[ch].coefficients = pres;
            air[ch].coefficients = high;
            deEss[ch].coefficients = split;
        }
    }

    double rate = 44100.0;
    std::array<juce::dsp::IIR::Filter<float>, 2> lowCut, presence, air, deEss;
    juce::Reverb reverb;
    std::array<std::vector<float>, 2> lines;
    int size = 1, writePos = 0;
    float gateEnv = 1.0f, compEnv = 0.0f, deEssEnv = 0.0f;
};
