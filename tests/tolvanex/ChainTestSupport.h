#pragma once

#include "ProcessorTestSupport.h"
#include "ReferenceChain.h"
#include "VocalChain.h"

#include <cmath>
#include <cstring>
#include <random>

namespace tolvanex::test
{
// A vocal-like test signal: a voiced tone with a slow swell (driving the compressor), noisy
// sibilant bursts (the de-esser), and quiet gaps (the gate). Channel 1 differs from channel 0.
inline juce::AudioBuffer<float> testSignal (int numChannels, int numSamples, double sampleRate, unsigned seed = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double twoPi = 6.283185307179586;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float highPassed = 0.0f, previous = 0.0f;
        for (int n = 0; n < numSamples; ++n)
        {
            const double t = n / sampleRate;
            const double phrase = std::fmod (t, 0.5);
            const float swell = (float)(0.05 + 0.6 * std::sin (twoPi * 1.3 * t) * std::sin (twoPi * 1.3 * t));
            float x = swell * (float)(std::sin (twoPi * (180.0 + 20 * ch) * t) + 0.3 * std::sin (twoPi * 2400.0 * t));

            const float white = noise (rng);
            highPassed = 0.8f * (highPassed + white - previous);
            previous = white;
            if (phrase > 0.30 && phrase < 0.36)
                x += 0.5f * highPassed;
            if (phrase > 0.40)
                x *= 0.002f;

            buffer.setSample (ch, n, x);
        }
    }
    return buffer;
}

inline ReferenceChain::Params referenceParams (TolvanexProcessor& p)
{
    ReferenceChain::Params r;
    r.hpf = plainValue (p, "hpf");
    r.gate = plainValue (p, "gate");
    r.comp = plainValue (p, "comp");
    r.presence = plainValue (p, "presence");
    r.air = plainValue (p, "air");
    r.deess = plainValue (p, "deess");
    r.verb = plainValue (p, "verb");
    r.delaymix = plainValue (p, "delaymix");
    r.delaytime = plainValue (p, "delaytime");
    r.delayfb = plainValue (p, "delayfb");
    r.output = plainValue (p, "output");
    r.engage = plainValue (p, "engage");
    return r;
}

// Runs the whole buffer through the processor in blocks of the given size.
inline void processInBlocks (TolvanexProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        p.processBlock (block, midi);
    }
}

inline void processInBlocks (VocalChain& chain, const VocalChain::Parameters& parameters,
                             juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        chain.process (block.getArrayOfWritePointers(), block.getNumChannels(), n, parameters);
    }
}

inline void processInBlocks (ReferenceChain& chain, const ReferenceChain::Params& params,
                             juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        chain.process (block, params);
    }
}

// Index of the first sample that differs bit for bit, or -1.
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;
    for (int n = 0; n < a.getNumSamples(); ++n)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
        {
            const float x = a.getSample (ch, n), y = b.getSample (ch, n);
            if (std::memcmp (&x, &y, sizeof (float)) != 0)
                return n;
        }
    return -1;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (! std::isfinite (buffer.getSample (ch, n)))
                return false;
    return true;
}

inline juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& buffer)
{
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (buffer);
    return copy;
}

inline bool isSilent (const std::vector<float>& line)
{
    for (auto v : line)
        if (v != 0.0f)
            return false;
    return true;
}

// Whether a filter's memory is all zeros.
inline bool hasSilentState (const SecondOrderSection& filter) { return filter.s1 == 0.0f && filter.s2 == 0.0f; }
} // namespace tolvanex::test
