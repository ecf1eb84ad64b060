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

const juce::String TolvanexProcessor::getName() const { return "Tolvanex"; }

double TolvanexProcessor::getTailLengthSeconds() const { return 2.0; }
bool TolvanexProcessor::acceptsMidi() const            { return false; }
bool TolvanexProcessor::producesMidi() const           { return false; }

bool TolvanexProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* TolvanexProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool TolvanexProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == mainOut;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TolvanexProcessor();
}
