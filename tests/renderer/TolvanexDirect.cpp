/*
 * Loads the Tolvanex bundle afresh for each call and runs a whole signal through it, giving
 * samples that a render can be compared with. The bus layout comes first, then the parameters,
 * then prepareToPlay, so that processing starts with everything in place. As the instance is
 * local, settings from one call do not reach the next. A failed load, a refused layout or an
 * unknown parameter name throws.
 */
#include "TolvanexDirect.h"

#include <stdexcept>

#include "Vst3Loader.h"

namespace rendertest {

Planar processThroughTolvanexDirectly(const Planar& input, int sampleRate, int blockSize,
                                      const NormalisedSettings& settings) {
    std::string error;
    auto instance = loadVst3Instance(TOLVANEX_BUNDLE_PATH, error);
    if (instance == nullptr) throw std::runtime_error(error);

    const int channels = static_cast<int>(input.size());
    // One channel selects mono buses and any other count stereo, so callers should pass one or two
    // channels.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    if (!instance->setBusesLayout(layout)) throw std::runtime_error("layout refused");

    for (const auto& [name, value] : settings) {
        // The name has to match exactly, including case. The flag turns a misspelt name into an
        // exception; otherwise the comparison would run with that parameter at its default.
        bool found = false;
        for (auto* parameter : instance->getParameters())
            if (parameter->getName(64) == juce::String(name)) {
                parameter->setValueNotifyingHost(value);
                found = true;
            }
        if (!found) throw std::runtime_error("no parameter " + name);
    }

    instance->setNonRealtime(true);
    instance->prepareToPlay(sampleRate, blockSize);
    // processBlock works in place, so it gets a copy and the caller's input stays as it was.
    Planar output = input;
    juce::MidiBuffer midi;
    const size_t frames = input[0].size();
    for (size_t start = 0; start < frames; start += static_cast<size_t>(blockSize)) {
        const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), frames - start));
        std::vector<float*> pointers;
        for (auto& channel : output) pointers.push_back(channel.data() + start);
        // This buffer only refers to the given pointers, so the processed samples land directly in
        // output at the current start.
        juce::AudioBuffer<float> buffer(pointers.data(), channels, count);
        instance->processBlock(buffer, midi);
    }
    instance->releaseResources();
    return output;
}

}  // namespace rendertest
