#include "TolvanexProcessor.h"

void TolvanexProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
}

void TolvanexProcessor::releaseResources() {}

void TolvanexProcessor::updateFilters() {}

// Runs on the host's audio thread; the signal chain is not in yet, so audio passes through.
void TolvanexProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}
