// GoogleTest main for tests that create JUCE objects: the parameter tree state and the VST3
// hosting need JUCE's message manager, which lives on this (the main) thread.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
