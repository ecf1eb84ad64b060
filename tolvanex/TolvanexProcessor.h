#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ChainMath.h"
#include "Reverb.h"
#include "SecondOrderSection.h"

#include <array>
#include <atomic>
#include <vector>

// The Tolvanex vocal channel strip: low cut, gate, compressor with makeup gain, de-esser,
// presence and air EQ, feedback delay and output gain per sample, then a reverb over the block.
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

    // Designs the low cut, presence, air and de-esser band-split filters from the current
    // parameters. Runs inside prepareToPlay and at the start of every engaged block.
    void updateFilters();

    juce::AudioProcessorValueTreeState parameterState;

private:
    friend struct TolvanexProcessorInspector; // lets the tests look at the processing state

    using Section = tolvanex::SecondOrderSection;

    struct DelaySettings
    {
        float mix;
        float feedback;
        int samples;
    };

    // Blocks pass through untouched until a prepareToPlay with a usable sample rate has sized
    // the delay lines.
    bool isPrepared() const noexcept { return ! delayBuffers[0].empty(); }

    template <int fixedChannels>
    void processSamples (float* const* channels, int numChannels, int numSamples,
                         const tolvanex::DynamicsSettings& dynamics, const DelaySettings& delay,
                         bool withDeEsser, bool withDelay) noexcept;
    template <int fixedChannels, bool withDeEsser, bool withDelay>
    void processSamples (float* const* channels, int numChannels, int numSamples,
                         const tolvanex::DynamicsSettings& dynamics, const DelaySettings& delay) noexcept;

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

    // Element 0 of every per-channel pair serves buffer channel 0, element 1 channel 1.
    std::array<Section, 2> lowCutFilters;
    std::array<Section, 2> presenceFilters;
    std::array<Section, 2> airFilters;
    std::array<Section, 2> deEssFilters;
    tolvanex::Reverb reverb;
    std::array<std::vector<float>, 2> delayBuffers;
    int delayBufferSize = 1;
    int delayWritePos = 0;
    double currentSampleRate = 44100.0;
    // Level followers, shared by both channels.
    float gateEnvelope = 1.0f;
    float compEnvelope = 0.0f;
    float deEssEnvelope = 0.0f;

    // One design per filter pair, used by the pair's two filters and rewritten by updateFilters.
    Section::Coefficients lowCutDesign, presenceDesign, airDesign, deEssDesign;

    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvanexProcessor)
};
