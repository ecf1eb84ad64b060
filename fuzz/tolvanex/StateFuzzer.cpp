// setStateInformation with arbitrary bytes, as a damaged or foreign project hands them over: both
// JUCE's binary wrapping (magic number, stated length, text) and the XML inside it. The first
// input byte chooses whether the rest is handed over as it is (even) or wrapped correctly first
// (odd), so that mutations also reach the XML parser and the parameter tree.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ParameterTable.h"
#include "TolvanexProcessor.h"

namespace {

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

std::vector<char> wrapped(const uint8_t* text, size_t size) {
    std::vector<char> bytes(8 + size + 1, 0);
    const uint32_t magic = 0x21324356;
    const uint32_t length = static_cast<uint32_t>(size);
    for (int b = 0; b < 4; ++b) {
        bytes[static_cast<size_t>(b)] = static_cast<char>(magic >> (8 * b));
        bytes[static_cast<size_t>(4 + b)] = static_cast<char>(length >> (8 * b));
    }
    std::memcpy(bytes.data() + 8, text, size);
    return bytes;
}

std::vector<float> rawValues(TolvanexProcessor& processor) {
    std::vector<float> values;
    for (const auto& info : tolvanex::parameterTable)
        values.push_back(processor.parameterState.getRawParameterValue(info.id)->load());
    return values;
}

// Every parameter holds a finite value within its range.
void checkParameters(TolvanexProcessor& processor) {
    size_t i = 0;
    for (const float value : rawValues(processor)) {
        const auto& info = tolvanex::parameterTable[i++];
        FUZZ_CHECK(std::isfinite(value) && value >= info.start && value <= info.end);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The parameter tree state needs JUCE's message manager. It is never shut down: libFuzzer
    // ends the process through exit(), and a shutdown from a static destructor would run after
    // JUCE's own statics are gone.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 16384) return 0;
    std::vector<char> state;
    if (data[0] % 2 == 0)
        state.assign(data + 1, data + size);
    else
        state = wrapped(data + 1, size - 1);
    // Exactly the bytes handed over, so that a read beyond them is caught.
    std::vector<char> exact(state.begin(), state.end());
    exact.shrink_to_fit();

    TolvanexProcessor processor;
    processor.setStateInformation(exact.empty() ? nullptr : exact.data(), static_cast<int>(exact.size()));
    checkParameters(processor);

    // What it saves now restores into a fresh instance as the same values.
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    TolvanexProcessor fresh;
    fresh.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    FUZZ_CHECK(rawValues(fresh) == rawValues(processor));

    // And it still processes: finite input gives finite output.
    processor.prepareToPlay(8000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i) buffer.setSample(c, i, 0.5f * std::sin(0.3f * static_cast<float>(i + c)));
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i) FUZZ_CHECK(std::isfinite(buffer.getSample(c, i)));
    return 0;
}
