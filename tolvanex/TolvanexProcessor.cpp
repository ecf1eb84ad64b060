/*
 * Links the host to the vocal chain. The constructor declares the buses, builds the parameter
 * state and keeps one atomic handle per control. On each engaged block, chainParameters loads
 * those handles into a plain struct and processBlock passes it to vocalChain with the host's
 * buffer, which is worked on in place. prepareToPlay has to come first with a usable rate, since
 * the chain has no delay lines before that.
 */
#include "TolvanexProcessor.h"
#include "ParameterTable.h"

TolvanexProcessor::TolvanexProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "PARAMS", createLayout())
{
    // Every ID exists by construction, so no handle is null.
    hpfParam = parameterState.getRawParameterValue (tolvanex::ids::hpf);
    // The handles point at atomics that parameterState owns, so they must not be freed here. A
    // later parameter change alters the value behind a handle, not the handle.
    gateParam = parameterState.getRawParameterValue (tolvanex::ids::gate);
    compParam = parameterState.getRawParameterValue (tolvanex::ids::comp);
    presenceParam = parameterState.getRawParameterValue (tolvanex::ids::presence);
    airParam = parameterState.getRawParameterValue (tolvanex::ids::air);
    deessParam = parameterState.getRawParameterValue (tolvanex::ids::deess);
    verbParam = parameterState.getRawParameterValue (tolvanex::ids::verb);
    delayMixParam = parameterState.getRawParameterValue (tolvanex::ids::delaymix);
    delayTimeParam = parameterState.getRawParameterValue (tolvanex::ids::delaytime);
    delayFbParam = parameterState.getRawParameterValue (tolvanex::ids::delayfb);
    outputParam = parameterState.getRawParameterValue (tolvanex::ids::output);
    engageParam = parameterState.getRawParameterValue (tolvanex::ids::engage);
}

TolvanexProcessor::~TolvanexProcessor() = default;

// The maximum block size is unused because process is told the length of each block.
void TolvanexProcessor::prepareToPlay (double sampleRate, int) { vocalChain.prepare (sampleRate); }

// Frees nothing: the chain keeps its buffers until the next prepare or its destruction.
void TolvanexProcessor::releaseResources() {}

// Runs on the host's audio thread. Parameters are read once per block, in the order engage;
// hpf, presence, air; gate, comp, deess, output; verb; delaymix, delayfb, delaytime.
void TolvanexProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // This comes before the bypass test, so extra outputs are silent on bypassed blocks too. With
    // equal input and output counts the loop does nothing.
    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    // Bypassed blocks leave the audio and every filter, follower, delay line and the reverb as
    // they are; there is no crossfade.
    if (tolvanex::readParameter (*engageParam, tolvanex::defaultValueOf (tolvanex::ids::engage)) < 0.5f
        || ! vocalChain.isPrepared())
        return;

    vocalChain.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                        chainParameters());
}

tolvanex::VocalChain::Parameters TolvanexProcessor::chainParameters() const noexcept
{
    using tolvanex::readParameter;
    // These member defaults come from the parameter table, so each fallback below is that table's
    // default for the same control.
    static constexpr tolvanex::VocalChain::Parameters defaults {};

    tolvanex::VocalChain::Parameters p;
    p.hpf = readParameter (*hpfParam, defaults.hpf);
    p.presence = readParameter (*presenceParam, defaults.presence);
    p.air = readParameter (*airParam, defaults.air);
    p.gate = readParameter (*gateParam, defaults.gate);
    p.comp = readParameter (*compParam, defaults.comp);
    p.deess = readParameter (*deessParam, defaults.deess);
    p.output = readParameter (*outputParam, defaults.output);
    p.verb = readParameter (*verbParam, defaults.verb);
    p.delayMix = readParameter (*delayMixParam, defaults.delayMix);
    p.delayFeedback = readParameter (*delayFbParam, defaults.delayFeedback);
    p.delayTime = readParameter (*delayTimeParam, defaults.delayTime);
    return p;
}

const juce::String TolvanexProcessor::getName() const { return "Tolvanex"; }

// A fixed number of seconds that does not follow the delay or reverb settings.
double TolvanexProcessor::getTailLengthSeconds() const { return 2.0; }
bool TolvanexProcessor::acceptsMidi() const { return false; }
bool TolvanexProcessor::producesMidi() const { return false; }

bool TolvanexProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* TolvanexProcessor::createEditor() { return new juce::GenericAudioProcessorEditor (*this); }

// Accepts mono to mono and stereo to stereo. With mono in and stereo out, the output passes the
// first test but the final comparison refuses the layout.
bool TolvanexProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == mainOut;
}

// JUCE's plug-in client calls this for each new instance and takes ownership of the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TolvanexProcessor(); }
