// Renders the fixed scenario of RenderScenario.h through the Linux build's Tolvanex.vst3 and
// writes the result for the Windows test host to compare with.
//   tolvanex_linux_reference BUNDLE OUTPUT_FILE
#include "RenderScenario.h"
#include "Vst3Loader.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BUNDLE OUTPUT_FILE\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::string error;
    auto instance = loadVst3Instance(argv[1], error, tolvanex::render::sampleRate, tolvanex::render::blockSize);
    if (instance == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], error.c_str());
        return 1;
    }

    const auto samples = tolvanex::render::renderScenario(*instance);
    if (samples.empty()) {
        std::fprintf(stderr, "the plug-in rejected the stereo layout\n");
        return 1;
    }
    if (!tolvanex::render::writeSamples(argv[2], samples)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
