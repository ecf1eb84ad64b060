#include "TolvanexProcessor.h"
#include "Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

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

// The text that getXmlFromBinary would parse: after the magic number and the stated length, as
// many bytes as stated and present, up to the first zero byte. Empty when there is none.
std::string_view stateText (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return {};
    const auto stated = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto length = juce::jmin (sizeInBytes - 8, stated);
    if (length <= 0)
        return {};
    const auto* text = static_cast<const char*> (data) + 8;
    return { text, (size_t)(std::find (text, text + length, '\0') - text) };
}

// What JUCE 7.0.5's XML reader is not given:
// - text that is not strict UTF-8 (see Utf8.h). The reader walks its text as UTF-8 without
//   checking it, and a malformed lead byte makes it step over the terminating zero and read past
//   the end of the buffer; overlong forms would leave names in JUCE's identifier pool that change
//   how later states restore;
// - a processing instruction ("<?...?>") followed by text inside an element, on which it loops
//   forever. The only one a saved state holds is the XML declaration at its start.
bool textIsSafeToParse (std::string_view text)
{
    if (! tolvanex::isStrictUtf8 (text))
        return false;

    const auto first = text.find ("<?");
    if (first == std::string_view::npos)
        return true;
    if (first != text.find_first_not_of (" \t\n\v\f\r"))
        return false;
    const auto endOfDeclaration = text.find ("?>", first + 2);
    return endOfDeclaration == std::string_view::npos // unterminated: the reader gives up
        || text.find ("<?", endOfDeclaration + 2) == std::string_view::npos;
}

// The number a "value" attribute starts with, read independently of the locale; none when the
// text does not start with a number or the number does not fit a double.
std::optional<double> leadingNumber (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    const char* begin = utf8.data();
    const char* end = begin + utf8.size();
    if (begin != end && *begin == '+')
        ++begin;
    double number = 0.0;
    const auto [rest, error] = std::from_chars (begin, end, number);
    if (rest == begin || error != std::errc())
        return std::nullopt;
    return number;
}

// Every "value" becomes the number it holds before JUCE sees it. JUCE would read the text itself,
// with signed overflow on an exponent of ten or more digits, and hand a value that is not a number
// to the parameter unchecked (the host would then see and save NaN). A value that cannot be read
// as a number counts as missing; infinite values are clamped like any other.
void readValuesAsNumbers (juce::ValueTree& tree)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        if (! child.hasProperty (valueProperty))
            continue;
        const auto number = leadingNumber (child.getProperty (valueProperty).toString());
        if (! number || std::isnan (*number))
            tree.removeChild (i, nullptr);
        else
            child.setProperty (valueProperty, *number, nullptr);
    }
}

// Damaged XML can repeat an attribute. JUCE keeps every copy in the tree, gives the parameter the
// first but writes the last at the next save, so that save would not hold the value in use.
// Only the first copy of each property is kept.
void keepFirstOfRepeatedProperties (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        juce::NamedValueSet firsts;
        for (int i = 0; i < child.getNumProperties(); ++i)
        {
            const auto name = child.getPropertyName (i);
            if (! firsts.contains (name))
                firsts.set (name, child.getProperty (name));
        }

        if (firsts.size() != child.getNumProperties())
        {
            child.removeAllProperties (nullptr);
            for (const auto& property : firsts)
                child.setProperty (property.name, property.value, nullptr);
        }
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
    if (! textIsSafeToParse (stateText (data, sizeInBytes)))
        return;
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    keepFirstOfRepeatedProperties (tree);
    readValuesAsNumbers (tree);
    addChildrenForMissingParameters (tree, *this);
    parameterState.replaceState (tree);
}
