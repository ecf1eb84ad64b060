#include "Reverb.h"

#include <algorithm>
#include <cstdint>

// SSE2 is part of every x86-64 processor. Elsewhere the scalar loop does all the work.
#if defined(__SSE2__) || defined(_M_X64)
#define TOLVANEX_REVERB_SSE2 1
#include <emmintrin.h>
#else
#define TOLVANEX_REVERB_SSE2 0
#endif

namespace tolvanex
{
namespace
{
bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

// Delay in samples of a line tuned in samples at 44.1 kHz. The product is formed in 64 bits:
// JUCE's int product overflows above about 1.3 MHz; below that the sizes are the same.
int scaledSize (int sampleRate, int tuningAt44100) noexcept
{
    return (int)(((int64_t)sampleRate * tuningAt44100) / 44100);
}

// One all-pass step on its delay-line cell.
inline float allPass (float& cell, float input) noexcept
{
    const float buffered = cell;
    float temp = input + (buffered * 0.5f);
    JUCE_UNDENORMALISE (temp);
    cell = temp;
    return buffered - input;
}
} // namespace

void Reverb::Line::setSize (int newSize)
{
    if (newSize != size)
    {
        index = 0;
        buffer.assign ((size_t)std::max (1, newSize), 0.0f);
        size = newSize;
    }
    clear();
}

Reverb::Reverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void Reverb::setParameters (const Parameters& newParameters) noexcept
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParameters.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    gain = isFrozen (newParameters.freezeMode) ? 0.0f : 0.015f;
    parameters = newParameters;

    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;
    if (isFrozen (parameters.freezeMode))
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

void Reverb::setSampleRate (double sampleRate)
{
    static const short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static const short allPassTunings[] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int intSampleRate = (int)sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        combs[(size_t)i].setSize (scaledSize (intSampleRate, combTunings[i]));
        combs[(size_t)(numCombs + i)].setSize (scaledSize (intSampleRate, combTunings[i] + stereoSpread));
    }
    combLast.fill (0.0f);

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[(size_t)i].setSize (scaledSize (intSampleRate, allPassTunings[i]));
        allPasses[(size_t)(numAllPasses + i)].setSize (scaledSize (intSampleRate, allPassTunings[i] + stereoSpread));
    }

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

void Reverb::reset() noexcept
{
    for (auto& line : combs)
        line.clear();
    combLast.fill (0.0f);
    for (auto& line : allPasses)
        line.clear();
}

void Reverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    float* channels[] = { left, right };
    process<2> (channels, numSamples);
}

void Reverb::processMono (float* samples, int numSamples) noexcept { process<1> (&samples, numSamples); }

#if TOLVANEX_REVERB_SSE2
namespace
{
// Four consecutive samples through the combs and all-passes with SSE2, for `channels` channels.
// Time runs along the vectors where the lines' memories are read and written and where the comb
// outputs are summed (in JUCE's order, one vector add per comb); the combs' one-pole damping runs
// along time, so for it the comb outputs are transposed to one vector per sample with a lane per
// comb, and back. Every lane does the scalar code's operations in its order: the same bits.
template <int channels> struct FourSamples
{
    static constexpr int combs = 8 * channels;
    static constexpr int groups = combs / 4;

    float* const* comb; // per comb: its line at the first of the four samples
    float* const* pass; // per all-pass likewise
    float* last; // per comb: its damping filter's memory (16-byte aligned)

    void run (float* left, float* right, float gain, const float (&damp)[4], const float (&feedback)[4],
              const float (&dry)[4], const float (&wet1)[4], const float (&wet2)[4]) const noexcept
    {
        const __m128 undenormal = _mm_set1_ps (0.1f);
        const __m128 input = channels == 2
            ? _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (left), _mm_loadu_ps (right)), _mm_set1_ps (gain))
            : _mm_mul_ps (_mm_loadu_ps (left), _mm_set1_ps (gain));
        alignas (16) float inputs[4];
        _mm_store_ps (inputs, input);

        // Comb outputs: along time for the sums, transposed for the damping.
        __m128 out[combs];
        for (int j = 0; j < combs; ++j)
            out[j] = _mm_loadu_ps (comb[j]);

        __m128 sumL = _mm_setzero_ps(), sumR = _mm_setzero_ps();
        for (int j = 0; j < 8; ++j)
        {
            sumL = _mm_add_ps (sumL, out[j]);
            if constexpr (channels == 2)
                sumR = _mm_add_ps (sumR, out[8 + j]);
        }

        __m128 atSample[groups][4];
        for (int g = 0; g < groups; ++g)
        {
            __m128 r0 = out[4 * g], r1 = out[4 * g + 1], r2 = out[4 * g + 2], r3 = out[4 * g + 3];
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            atSample[g][0] = r0;
            atSample[g][1] = r1;
            atSample[g][2] = r2;
            atSample[g][3] = r3;
        }

        __m128 memory[groups];
        for (int g = 0; g < groups; ++g)
            memory[g] = _mm_load_ps (last + 4 * g);

        for (int t = 0; t < 4; ++t)
        {
            const __m128 d = _mm_set1_ps (damp[t]);
            const __m128 undamped = _mm_set1_ps (1.0f - damp[t]);
            const __m128 f = _mm_set1_ps (feedback[t]);
            const __m128 in = _mm_set1_ps (inputs[t]);
            for (int g = 0; g < groups; ++g)
            {
                __m128 l = _mm_add_ps (_mm_mul_ps (atSample[g][t], undamped), _mm_mul_ps (memory[g], d));
                l = _mm_sub_ps (_mm_add_ps (l, undenormal), undenormal);
                memory[g] = l;
                __m128 w = _mm_add_ps (in, _mm_mul_ps (l, f));
                atSample[g][t] = _mm_sub_ps (_mm_add_ps (w, undenormal), undenormal);
            }
        }

        for (int g = 0; g < groups; ++g)
        {
            _mm_store_ps (last + 4 * g, memory[g]);
            __m128 r0 = atSample[g][0], r1 = atSample[g][1], r2 = atSample[g][2], r3 = atSample[g][3];
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (comb[4 * g], r0);
            _mm_storeu_ps (comb[4 * g + 1], r1);
            _mm_storeu_ps (comb[4 * g + 2], r2);
            _mm_storeu_ps (comb[4 * g + 3], r3);
        }

        const __m128 half = _mm_set1_ps (0.5f);
        const auto allPasses = [&] (__m128 x, float* const* lines)
        {
            for (int j = 0; j < 4; ++j)
            {
                const __m128 buffered = _mm_loadu_ps (lines[j]);
                __m128 temp = _mm_add_ps (x, _mm_mul_ps (buffered, half));
                temp = _mm_sub_ps (_mm_add_ps (temp, undenormal), undenormal);
                _mm_storeu_ps (lines[j], temp);
                x = _mm_sub_ps (buffered, x);
            }
            return x;
        };
        const __m128 outL = allPasses (sumL, pass);

        const __m128 dryGain = _mm_loadu_ps (dry);
        const __m128 wetGain1 = _mm_loadu_ps (wet1);
        if constexpr (channels == 2)
        {
            const __m128 outR = allPasses (sumR, pass + 4);
            const __m128 wetGain2 = _mm_loadu_ps (wet2);
            const __m128 l = _mm_loadu_ps (left), r = _mm_loadu_ps (right);
            _mm_storeu_ps (left,
                           _mm_add_ps (_mm_add_ps (_mm_mul_ps (outL, wetGain1), _mm_mul_ps (outR, wetGain2)),
                                       _mm_mul_ps (l, dryGain)));
            _mm_storeu_ps (right,
                           _mm_add_ps (_mm_add_ps (_mm_mul_ps (outR, wetGain1), _mm_mul_ps (outL, wetGain2)),
                                       _mm_mul_ps (r, dryGain)));
        }
        else
        {
            juce::ignoreUnused (wet2);
            _mm_storeu_ps (left, _mm_add_ps (_mm_mul_ps (outL, wetGain1), _mm_mul_ps (_mm_loadu_ps (left), dryGain)));
        }
    }
};
} // namespace
#endif

template <int numChannels> void Reverb::process (float* const* channels, int numSamples) noexcept
{
    constexpr int lanes = numChannels * numCombs;
    constexpr int allPassLines = numChannels * numAllPasses;
    constexpr bool stereo = numChannels == 2;

    float* const left = channels[0];
    float* const right = channels[numChannels - 1];

    alignas (16) float last[lanes];
    std::copy_n (combLast.begin(), lanes, last);

    for (int start = 0; start < numSamples;)
    {
        // A run of samples in which no delay line wraps.
        int run = numSamples - start;
        for (int j = 0; j < lanes; ++j)
            run = std::min (run, combs[(size_t)j].samplesToWrap());
        for (int j = 0; j < allPassLines; ++j)
            run = std::min (run, allPasses[(size_t)j].samplesToWrap());

        float* comb[lanes];
        for (int j = 0; j < lanes; ++j)
            comb[j] = combs[(size_t)j].buffer.data() + combs[(size_t)j].index;
        float* pass[allPassLines];
        for (int j = 0; j < allPassLines; ++j)
            pass[j] = allPasses[(size_t)j].buffer.data() + allPasses[(size_t)j].index;

        int t = 0;

#if TOLVANEX_REVERB_SSE2
        // Four samples at a time; within a run the four cells of every line are distinct.
        for (; t + 4 <= run; t += 4)
        {
            float damp[4], feedbackLevel[4], dry[4], wet1[4], wet2[4] {};
            for (int k = 0; k < 4; ++k)
            {
                damp[k] = damping.getNextValue();
                feedbackLevel[k] = feedback.getNextValue();
            }
            for (int k = 0; k < 4; ++k)
            {
                dry[k] = dryGain.getNextValue();
                wet1[k] = wetGain1.getNextValue();
                if constexpr (stereo)
                    wet2[k] = wetGain2.getNextValue();
            }

            float* combAt[lanes];
            for (int j = 0; j < lanes; ++j)
                combAt[j] = comb[j] + t;
            float* passAt[allPassLines];
            for (int j = 0; j < allPassLines; ++j)
                passAt[j] = pass[j] + t;

            const FourSamples<numChannels> four { combAt, passAt, last };
            four.run (left + start + t, right + start + t, gain, damp, feedbackLevel, dry, wet1, wet2);
        }
#endif

        for (; t < run; ++t)
        {
            const int i = start + t;
            const float input = stereo ? (left[i] + right[i]) * gain : left[i] * gain;
            const float damp = damping.getNextValue();
            const float feedbackLevel = feedback.getNextValue();
            const float undamped = 1.0f - damp;

            // The combs side by side: read, damp, feed back, write.
            float out[lanes];
            for (int j = 0; j < lanes; ++j)
                out[j] = comb[j][t];
            for (int j = 0; j < lanes; ++j)
            {
                float l = (out[j] * undamped) + (last[j] * damp);
                JUCE_UNDENORMALISE (l);
                last[j] = l;
                float w = input + (l * feedbackLevel);
                JUCE_UNDENORMALISE (w);
                comb[j][t] = w;
            }

            // Summed in JUCE's order, then the all-passes in series.
            float outL = 0.0f, outR = 0.0f;
            for (int j = 0; j < numCombs; ++j)
            {
                outL += out[j];
                if constexpr (stereo)
                    outR += out[numCombs + j];
            }
            for (int j = 0; j < numAllPasses; ++j)
            {
                outL = allPass (pass[j][t], outL);
                if constexpr (stereo)
                    outR = allPass (pass[numAllPasses + j][t], outR);
            }

            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            if constexpr (stereo)
            {
                const float wet2 = wetGain2.getNextValue();
                left[i] = outL * wet1 + outR * wet2 + left[i] * dry;
                right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
            }
            else
            {
                left[i] = outL * wet1 + left[i] * dry;
            }
        }

        for (int j = 0; j < lanes; ++j)
            combs[(size_t)j].advance (run);
        for (int j = 0; j < allPassLines; ++j)
            allPasses[(size_t)j].advance (run);
        start += run;
    }

    std::copy_n (last, lanes, combLast.begin());
}
} // namespace tolvanex
