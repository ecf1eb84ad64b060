#pragma once

#include "TolvanexProcessor.h"

#include <gtest/gtest.h>

#include <string_view>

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
    p.setStateInformation (block.getData(), (int)block.getSize());
}

// Text wrapped as JUCE's copyXmlToBinary does: magic, length, the bytes as given, zero byte.
inline juce::MemoryBlock wrapBytes (std::string_view text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int)text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

inline juce::MemoryBlock wrapXml (const juce::String& xmlText)
{
    return wrapBytes ({ xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8() });
}
} // namespace tolvanex::test
