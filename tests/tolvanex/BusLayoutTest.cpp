#include "ProcessorTestSupport.h"

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layoutOf (std::initializer_list<Set> inputs, std::initializer_list<Set> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& s : inputs)
        layout.inputBuses.add (s);
    for (const auto& s : outputs)
        layout.outputBuses.add (s);
    return layout;
}
} // namespace

TEST (BusLayouts, OnlyMatchingMonoOrStereoIsAccepted)
{
    struct Case
    {
        const char* name;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    const Case cases[] = {
        { "mono/mono", layoutOf ({ Set::mono() }, { Set::mono() }), true },
        { "stereo/stereo", layoutOf ({ Set::stereo() }, { Set::stereo() }), true },
        { "mono/stereo", layoutOf ({ Set::mono() }, { Set::stereo() }), false },
        { "stereo/mono", layoutOf ({ Set::stereo() }, { Set::mono() }), false },
        { "no input/stereo", layoutOf ({}, { Set::stereo() }), false },
        { "disabled in/stereo", layoutOf ({ Set::disabled() }, { Set::stereo() }), false },
        { "stereo/no output", layoutOf ({ Set::stereo() }, {}), false },
        { "5.1/5.1", layoutOf ({ Set::create5point1() }, { Set::create5point1() }), false },
        { "quad/quad", layoutOf ({ Set::quadraphonic() }, { Set::quadraphonic() }), false },
    };

    TolvanexProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (c.layout), c.accepted) << c.name;
}

TEST (BusLayouts, StartsStereoAndSwitchesToMono)
{
    TolvanexProcessor p;
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");

    EXPECT_TRUE (p.setBusesLayout (layoutOf ({ Set::mono() }, { Set::mono() })));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
    EXPECT_FALSE (p.setBusesLayout (layoutOf ({ Set::mono() }, { Set::stereo() })));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
}

TEST (Identity, FixedAnswersToTheHost)
{
    TolvanexProcessor p;
    EXPECT_EQ (p.getName(), "Tolvanex");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 2.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
}

TEST (Identity, EditorIsJucesGenericEditor)
{
    TolvanexProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
}
