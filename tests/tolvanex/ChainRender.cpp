// Writes what tolvanex::VocalChain makes of a fixed set of scenes to a file, as raw float32:
// mono and stereo, two rates, settings from all off to every stage at its extreme, parameters
// moving every block. Built twice, against the chain as the plug-in compiles it and with the
// chain compiled for x86-64-v3; the two must write the same bytes.
//
// Usage: tolvanex_chain_render OUTPUT_FILE
#include "VocalChain.h"

// The chain is plain C++: none of the plug-in's processor comes with it.
#ifdef JUCE_AUDIO_PROCESSORS_H_INCLUDED
#error "VocalChain.h includes juce_audio_processors"
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
using Parameters = tolvanex::VocalChain::Parameters;

// A voice-like tone with a swell, sibilant noise bursts and quiet gaps; channel 1 differs from
// channel 0. The noise comes from an integer generator, the same on every build.
std::vector<std::vector<float>> makeSignal (int numChannels, int numSamples, double sampleRate)
{
    std::vector<std::vector<float>> signal ((size_t)numChannels, std::vector<float> ((size_t)numSamples));
    uint32_t state = 12345;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
        {
            state = state * 1664525u + 1013904223u;
            const double white = (double)(state >> 8) / 8388608.0 - 1.0;
            const double t = n / sampleRate;
            const double phrase = std::fmod (t, 0.5);
            const double swell
                = 0.05 + 0.6 * std::sin (6.283185307179586 * 1.3 * t) * std::sin (6.283185307179586 * 1.3 * t);
            double x = swell
                * (std::sin (6.283185307179586 * (180.0 + 20.0 * ch) * t)
                   + 0.3 * std::sin (6.283185307179586 * 2400.0 * t));
            if (phrase > 0.30 && phrase < 0.36)
                x += 0.4 * white;
            if (phrase > 0.40)
                x *= 0.002;
            signal[(size_t)ch][(size_t)n] = (float)x;
        }
    return signal;
}

Parameters extremes()
{
    Parameters p;
    p.hpf = 300.0f;
    p.gate = 1.0f;
    p.comp = 1.0f;
    p.presence = 9.0f;
    p.air = -6.0f;
    p.deess = 1.0f;
    p.verb = 1.0f;
    p.delayMix = 1.0f;
    p.delayTime = 40.0f;
    p.delayFeedback = 0.85f;
    p.output = 12.0f;
    return p;
}

Parameters allOff()
{
    Parameters p;
    p.hpf = 30.0f;
    p.gate = 0.0f;
    p.comp = 0.0f;
    p.presence = 0.0f;
    p.air = 0.0f;
    p.deess = 0.0f;
    p.verb = 0.0f;
    p.delayMix = 0.0f;
    p.output = -24.0f;
    return p;
}

// Every control sweeps across its range, one step per block; stages switch on and off.
Parameters sweep (int block, int numBlocks)
{
    const float t = (float)block / (float)(numBlocks - 1);
    Parameters p;
    p.hpf = 30.0f + 270.0f * t;
    p.gate = t;
    p.comp = 1.0f - t;
    p.presence = -6.0f + 15.0f * t;
    p.air = 9.0f - 15.0f * t;
    p.deess = block % 3 == 0 ? 0.0f : t;
    p.verb = block % 4 == 0 ? 0.0f : 0.5f * t;
    p.delayMix = block % 5 == 0 ? 0.0f : 0.6f;
    p.delayTime = 40.0f + 560.0f * t;
    p.delayFeedback = 0.85f * t;
    p.output = -24.0f + 36.0f * t;
    return p;
}

enum class Setting
{
    defaults,
    extremes,
    allOff,
    sweep
};

void render (std::FILE* out, double sampleRate, int numChannels, Setting setting, int blockSize)
{
    const int numSamples = (int)sampleRate;
    auto signal = makeSignal (numChannels, numSamples, sampleRate);
    const int numBlocks = (numSamples + blockSize - 1) / blockSize;

    tolvanex::VocalChain chain;
    chain.prepare (sampleRate);
    for (int block = 0; block < numBlocks; ++block)
    {
        const int start = block * blockSize;
        const int n = std::min (blockSize, numSamples - start);
        float* channels[2] = {};
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch] = signal[(size_t)ch].data() + start;

        const Parameters p = setting == Setting::extremes ? extremes()
            : setting == Setting::allOff                  ? allOff()
            : setting == Setting::sweep                   ? sweep (block, numBlocks)
                                                          : Parameters();
        chain.process (channels, numChannels, n, p);
    }

    for (const auto& channel : signal)
        std::fwrite (channel.data(), sizeof (float), channel.size(), out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen (argv[1], "wb");
    if (out == nullptr)
    {
        std::perror (argv[1]);
        return 1;
    }

    for (const double rate : { 44100.0, 48000.0 })
        for (const int channels : { 1, 2 })
            for (const auto setting : { Setting::defaults, Setting::extremes, Setting::allOff, Setting::sweep })
                render (out, rate, channels, setting, setting == Setting::sweep ? 256 : 512);

    return std::fclose (out) == 0 ? 0 : 1;
}
