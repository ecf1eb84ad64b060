#pragma once

#include "TolvanexProcessor.h"

#include <gtest/gtest.h>

namespace tolvanex::test
{
inline juce::RangedAudioParameter& parameter (TolvanexProcessor& p, const char* id)
{
    auto* parameter = p.parameterState.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *parameter;
}

// The parameter's value in plain units, as the processing code reads it.
inline float plainValue (TolvanexProcessor& p, const char* id)
{
    return p.parameterState.getRawParameterValue (id)->load();
}

// Sets a parameter the way a host or editor does: normalised, with JUCE snapping it to its step.
inline void setPlainValue (TolvanexProcessor& p, const char* id, float value)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

inline juce::MemoryBlock saveState (TolvanexProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restoreState (TolvanexProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// XML text wrapped as JUCE's copyXmlToBinary does: magic, length, text, zero byte.
inline juce::MemoryBlock wrapXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}
} // namespace tolvanex::test
