#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "VocalChain.h"

#include <array>
#include <atomic>

// The Tolvanex plug-in: its parameters, programs and state around one tolvanex::VocalChain,
// which it hands the parameters' current values with every engaged block.
//
// Threads: JUCE's plug-in client calls processBlock on the host's audio thread and everything
// else (bus negotiation, prepareToPlay, programs, state) on the host's main thread;
// prepareToPlay and processBlock never overlap.
class TolvanexProcessor : public juce::AudioProcessor
{
public:
    // One factory preset: its name and the values of the first numPresetValues parameters of
    // tolvanex::parameterTable ("hpf" to "delayfb"), in plain units (Hz, dB, ms or plain amounts).
    static constexpr size_t numPresetValues = 10;
    struct Preset
    {
        const char* name;
        std::array<float, numPresetValues> values;
    };

    static constexpr int numPresets = 6;

    TolvanexProcessor();
    ~TolvanexProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    const std::array<Preset, numPresets>& progs() const;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The chain's parameters as the next block reads them from the parameter state; a value that
    // is not a number reads as the parameter's default.
    tolvanex::VocalChain::Parameters chainParameters() const noexcept;
    const tolvanex::VocalChain& chain() const noexcept { return vocalChain; }

    juce::AudioProcessorValueTreeState parameterState;

private:
    std::atomic<float>* hpfParam = nullptr;
    std::atomic<float>* gateParam = nullptr;
    std::atomic<float>* compParam = nullptr;
    std::atomic<float>* presenceParam = nullptr;
    std::atomic<float>* airParam = nullptr;
    std::atomic<float>* deessParam = nullptr;
    std::atomic<float>* verbParam = nullptr;
    std::atomic<float>* delayMixParam = nullptr;
    std::atomic<float>* delayTimeParam = nullptr;
    std::atomic<float>* delayFbParam = nullptr;
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* engageParam = nullptr;

    tolvanex::VocalChain vocalChain;
    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvanexProcessor)
};
