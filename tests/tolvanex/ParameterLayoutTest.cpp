/*
 * Builds TolvanexProcessor instances and checks what a host can read from their parameters. One
 * hand-written table drives the layout test, which compares order, type, range, default value and
 * default text entry by entry. The other tests cover the route from a plain value through
 * normalising and snapping to the stored value and its text. Each test uses its own processor, so
 * no value set in one reaches another.
 */
#include "ProcessorTestSupport.h"
#include "ParameterTable.h"

#include <cmath>

using namespace tolvanex::test;

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    bool isBool;
    // A skew of 1 maps the range linearly, while 0.5 gives the low end more of the control's
    // travel.
    float start, end, step, skew, defaultValue;
    const char* defaultText;
};

// The layout as the host must see it, written out independently of the code's own table.
const ExpectedParameter expectedLayout[] = {
    { "hpf", "Low Cut", false, 30.0f, 300.0f, 1.0f, 0.5f, 90.0f, "90 Hz" },
    { "gate", "Gate", false, 0.0f, 1.0f, 0.01f, 1.0f, 0.2f, "0.20" },
    { "comp", "Compress", false, 0.0f, 1.0f, 0.01f, 1.0f, 0.45f, "0.45" },
    { "presence", "Presence", false, -6.0f, 9.0f, 0.1f, 1.0f, 3.0f, "3.0 dB" },
    { "air", "Air", false, -6.0f, 9.0f, 0.1f, 1.0f, 3.5f, "3.5 dB" },
    { "deess", "De-Ess", false, 0.0f, 1.0f, 0.01f, 1.0f, 0.35f, "0.35" },
    { "verb", "Reverb", false, 0.0f, 1.0f, 0.01f, 1.0f, 0.18f, "0.18" },
    { "delaymix", "Delay", false, 0.0f, 1.0f, 0.01f, 1.0f, 0.15f, "0.15" },
    { "delaytime", "Delay Time", false, 40.0f, 600.0f, 1.0f, 1.0f, 320.0f, "320 ms" },
    { "delayfb", "Delay Fbk", false, 0.0f, 0.85f, 0.01f, 1.0f, 0.3f, "0.30" },
    { "output", "Output", false, -24.0f, 12.0f, 0.1f, 1.0f, 0.0f, "0.0 dB" },
    { "engage", "Engage", true, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "On" },
};
} // namespace

TEST (ParameterLayout, ListsTheTwelveParametersInOrderWithTheirIdsNamesAndRanges)
{
    TolvanexProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        const auto& expected = expectedLayout[i];
        SCOPED_TRACE (expected.id);
        // The cast gives access to paramID and the range, and the assertion stops the test before
        // a null pointer is used.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);

        EXPECT_EQ (param->paramID, expected.id);
        EXPECT_EQ (param->getName (100), expected.name);
        EXPECT_EQ (param->getVersionHint(), 1);
        EXPECT_EQ (param->getLabel(), "");
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);

        if (expected.isBool)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr);
        }
        else
        {
            auto* floatParam = dynamic_cast<juce::AudioParameterFloat*> (param);
            ASSERT_NE (floatParam, nullptr);
            const auto& range = floatParam->range;
            EXPECT_EQ (range.start, expected.start);
            EXPECT_EQ (range.end, expected.end);
            EXPECT_FLOAT_EQ (range.interval, expected.step);
            EXPECT_EQ (range.skew, expected.skew);
            EXPECT_FALSE (range.symmetricSkew);
        }

        // This reads the raw value that the processing code uses, so it would catch a default that
        // is right in the parameter object but wrong in the audio.
        EXPECT_FLOAT_EQ (plainValue (p, expected.id), expected.defaultValue);
        EXPECT_EQ (param->getCurrentValueAsText(), expected.defaultText);
    }
}

TEST (ParameterLayout, NormalisedDefaultsFollowTheSkew)
{
    TolvanexProcessor p;
    // With a skew of 0.5 the normalised value is the square root of the linear proportion: 90 Hz
    // lies 60 of 270 Hz above the start, which gives about 0.471.
    EXPECT_NEAR (parameter (p, "hpf").getDefaultValue(), std::sqrt (60.0 / 270.0), 1e-6);
    EXPECT_NEAR (parameter (p, "output").getDefaultValue(), 24.0 / 36.0, 1e-6);
    EXPECT_FLOAT_EQ (parameter (p, "engage").getDefaultValue(), 1.0f);
}

TEST (ParameterLayout, ValuesLandOnTheirSteps)
{
    struct Case
    {
        const char* id;
        float set;
        float stored;
        const char* text;
    };
    // Values outside the range land on its end, so 10 becomes 30 and 0.95 becomes 0.85. Others go
    // to the nearest step counted from the start: -6.54 is 174.6 steps of 0.1 above -24, so it
    // lands on step 175, which is -6.5.
    const Case cases[] = {
        { "hpf", 30.5f, 31.0f, "31 Hz" },       { "hpf", 10.0f, 30.0f, "30 Hz" },
        { "delayfb", 0.95f, 0.85f, "0.85" },    { "output", -6.5f, -6.5f, "-6.5 dB" },
        { "output", -6.54f, -6.5f, "-6.5 dB" }, { "delaytime", 250.4f, 250.0f, "250 ms" },
        { "presence", 9.0f, 9.0f, "9.0 dB" },   { "gate", 0.123f, 0.12f, "0.12" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + std::to_string (c.set));
        TolvanexProcessor p;
        setPlainValue (p, c.id, c.set);
        EXPECT_FLOAT_EQ (plainValue (p, c.id), c.stored);
        EXPECT_EQ (parameter (p, c.id).getCurrentValueAsText(), c.text);
    }
}

TEST (ParameterLayout, OwnTextsAreNeverShortenedButJuceTextsAre)
{
    TolvanexProcessor p;
    auto& hpf = parameter (p, "hpf");
    // The length limit of 2 is ignored by the parameter's own text function, whereas the limit of
    // 3 below cuts "0.20" to "0.2".
    EXPECT_EQ (hpf.getText (hpf.getValue(), 2), "90 Hz");
    auto& gate = parameter (p, "gate");
    EXPECT_EQ (gate.getText (gate.getValue(), 3), "0.2");
    auto& engage = parameter (p, "engage");
    EXPECT_EQ (engage.getText (0.0f, 100), "Off");
}
