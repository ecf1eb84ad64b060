#include "TolvanexProcessor.h"
#include "ParameterTable.h"

namespace
{
using tolvanex::ParameterInfo;
using tolvanex::ValueText;

// Whole numbers, halves rounding to the even neighbour, as for "90 Hz" or "320 ms".
juce::String wholeNumberText (float value, const char* unit)
{
    return juce::String (juce::roundToInt ((double)value)) + unit;
}

std::function<juce::String (float, int)> valueToText (ValueText text)
{
    // The maximum length the host offers is ignored: these texts are never shortened.
    switch (text)
    {
    case ValueText::hertz:
        return [] (float v, int) { return wholeNumberText (v, " Hz"); };
    case ValueText::milliseconds:
        return [] (float v, int) { return wholeNumberText (v, " ms"); };
    case ValueText::decibels:
        return [] (float v, int) { return juce::String (v, 1) + " dB"; };
    case ValueText::juceDefault:
        break;
    }
    return {};
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterInfo& info)
{
    const juce::ParameterID id { info.id, tolvanex::parameterVersionHint };

    switch (info.kind)
    {
    case tolvanex::ParameterKind::floatWithText:
        return std::make_unique<juce::AudioParameterFloat> (
            id, info.name, juce::NormalisableRange<float> (info.start, info.end, info.step, info.skew),
            info.defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (valueToText (info.text)));

    case tolvanex::ParameterKind::floatPlain:
        return std::make_unique<juce::AudioParameterFloat> (id, info.name, info.start, info.end, info.defaultValue);

    case tolvanex::ParameterKind::toggle:
        return std::make_unique<juce::AudioParameterBool> (id, info.name, info.defaultValue >= 0.5f,
                                                           juce::AudioParameterBoolAttributes());
    }
    return {};
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TolvanexProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& info : tolvanex::parameterTable)
        layout.add (makeParameter (info));

    return layout;
}
