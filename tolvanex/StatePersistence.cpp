#include "TolvanexProcessor.h"

#include <cmath>

namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier parameterChildType { "PARAM" };

bool hasChildFor (const juce::ValueTree& tree, const juce::String& parameterId)
{
    // JUCE connects a parameter to any child whose "id" matches, whatever the child's tag.
    for (const auto& child : tree)
        if (child.getProperty (idProperty).toString() == parameterId)
            return true;
    return false;
}

// JUCE's XML reader walks its text as UTF-8 without checking it: a malformed lead byte makes it
// step over the terminating zero and read past the end of the buffer. The text that
// getXmlFromBinary would parse (after the magic number and the stated length) is checked first.
bool textIsValidUtf8 (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return true; // too short to hold any text; getXmlFromBinary turns it down
    const auto stated = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto length = juce::jmin (sizeInBytes - 8, stated);
    return length <= 0
        || juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data) + 8, length);
}

// A value that is not a number cannot be clamped into a parameter's range, and JUCE hands it to
// the parameter unchecked (the host would then see and save NaN). Such an entry counts as missing.
void dropValuesThatAreNotNumbers (juce::ValueTree& tree)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto value = tree.getChild (i).getProperty (valueProperty);
        if (! value.isVoid() && std::isnan ((double) value))
            tree.removeChild (i, nullptr);
    }
}

// A parameter that the restored tree does not mention keeps its current value. JUCE 7.0.5's
// replaceState would append an empty child for it and so reset it to its default; giving it a
// child with its current value first keeps the value and still leaves a child in the tree.
void addChildrenForMissingParameters (juce::ValueTree& tree, const juce::AudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr || hasChildFor (tree, parameter->paramID))
            continue;

        juce::ValueTree child (parameterChildType);
        child.setProperty (idProperty, parameter->paramID, nullptr);
        child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        tree.appendChild (child, nullptr);
    }
}
} // namespace

void TolvanexProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameterState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TolvanexProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Undecodable bytes change nothing. The root tag is not checked: any element that decodes
    // becomes the parameter tree, and is written back with its own tag at the next save.
    if (! textIsValidUtf8 (data, sizeInBytes))
        return;
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    dropValuesThatAreNotNumbers (tree);
    addChildrenForMissingParameters (tree, *this);
    parameterState.replaceState (tree);
}
