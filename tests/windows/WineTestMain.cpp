// GoogleTest main of the Windows test host. JUCE's message manager lives on this (the main)
// thread; the VST3 hosting and the editor windows need it.
#include "WineTestArguments.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace tolvanex::wine {
namespace {
std::string bundle;
std::string reference;
}  // namespace

const std::string& bundlePath() { return bundle; }
const std::string& linuxReferencePath() { return reference; }
}  // namespace tolvanex::wine

int main(int argc, char** argv) {
    // Removes the gtest flags, leaving the positional arguments.
    testing::InitGoogleTest(&argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s [gtest flags] BUNDLE [LINUX_REFERENCE]\n", argv[0]);
        return 2;
    }
    tolvanex::wine::bundle = argv[1];
    if (argc == 3) tolvanex::wine::reference = argv[2];

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
