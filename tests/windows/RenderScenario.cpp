#include "RenderScenario.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace tolvanex::render {
namespace {
void setParameterText(juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text) {
    for (auto* p : instance.getParameters())
        if (p->getName(100) == name) p->setValueNotifyingHost(p->getValueForText(text));
}

// A sine-like wave of one cycle per unit of phase: a parabola per half cycle. Only basic
// arithmetic, which IEEE 754 rounds the same everywhere, so both builds feed identical input
// (a library sin may differ in the last bit between platforms).
double wave(double phase) {
    const double x = phase - (double)(long long)phase;
    return x < 0.5 ? 16.0 * x * (0.5 - x) : -16.0 * (x - 0.5) * (1.0 - x);
}

// A 180 Hz voice with a few harmonics, syllable-like bursts (so the gate opens and closes and
// the compressor moves), a sibilant noise burst and a slightly different right channel.
float testSignal(int channel, int frame) {
    const double t = frame / sampleRate;
    double voice = 0.0;
    for (int h = 1; h <= 5; ++h) voice += wave(180.0 * h * t + 0.05 * channel * h) / h;

    const int syllable = frame / 3000;
    const double level = (syllable % 3 == 2) ? 0.002 : 0.25 + 0.1 * (syllable % 2);

    // Hashed frame index as white noise, one stream per channel.
    std::uint32_t state = (std::uint32_t)frame * 1664525u + 1013904223u + (std::uint32_t)channel * 22695477u;
    state ^= state >> 13;
    state *= 2654435761u;
    const double noise = ((double)(state >> 8) / 16777216.0) - 0.5;
    const bool sibilant = frame % 6000 >= 4000 && frame % 6000 < 4600;

    return (float)(level * voice + (sibilant ? 0.2 : 0.01) * noise);
}
}  // namespace

std::vector<float> renderScenario(juce::AudioPluginInstance& instance) {
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add(juce::AudioChannelSet::stereo());
    stereo.outputBuses.add(juce::AudioChannelSet::stereo());
    if (!instance.setBusesLayout(stereo)) return {};

    setParameterText(instance, "Delay Time", "120");
    setParameterText(instance, "Delay", "0.4");
    setParameterText(instance, "Reverb", "0.3");
    setParameterText(instance, "Gate", "0.5");

    instance.setRateAndBufferSizeDetails(sampleRate, blockSize);
    instance.prepareToPlay(sampleRate, blockSize);

    std::vector<float> output((size_t)numFrames * numChannels);
    juce::AudioBuffer<float> buffer(numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block) {
        const int first = block * blockSize;
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockSize; ++i) buffer.setSample(c, i, testSignal(c, first + i));

        instance.processBlock(buffer, midi);

        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < numChannels; ++c)
                output[(size_t)(first + i) * numChannels + (size_t)c] = buffer.getSample(c, i);
    }

    instance.releaseResources();
    return output;
}

bool writeSamples(const std::string& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (float s : samples) {
        std::uint32_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        const unsigned char bytes[4] = {(unsigned char)bits, (unsigned char)(bits >> 8), (unsigned char)(bits >> 16),
                                        (unsigned char)(bits >> 24)};
        out.write(reinterpret_cast<const char*>(bytes), 4);
    }
    return (bool)out.flush();
}

std::vector<float> readSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<float> samples;
    unsigned char bytes[4];
    while (in.read(reinterpret_cast<char*>(bytes), 4)) {
        const std::uint32_t bits = (std::uint32_t)bytes[0] | (std::uint32_t)bytes[1] << 8 |
                                   (std::uint32_t)bytes[2] << 16 | (std::uint32_t)bytes[3] << 24;
        float s;
        std::memcpy(&s, &bits, sizeof s);
        samples.push_back(s);
    }
    return samples;
}
}  // namespace tolvanex::render
