// What a DAW sees of the built Tolvanex.vst3, through JUCE's VST3 hosting.
//
// A JUCE host caches parameter values and does not see changes that the plug-in makes itself
// (a preset, a restore), so values are read from the plug-in's own saved state here.
#include "Vst3Loader.h"
#include "ChainTestSupport.h"

#include <gtest/gtest.h>

#include <map>

#ifndef TOLVANEX_VST3_BUNDLE
#error "TOLVANEX_VST3_BUNDLE must name the built bundle"
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// EXPECT_NE records the loader's message but does not stop the test, so the result can still be
// null and callers assert on it before use.
std::unique_ptr<juce::AudioPluginInstance> loadTolvanex()
{
    std::string error;
    auto instance = loadVst3Instance (TOLVANEX_VST3_BUNDLE, error, sampleRate, blockSize);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// The plug-in's own state (the parameter XML) inside the host's saved state of an instance.
std::unique_ptr<juce::XmlElement> pluginXml (juce::AudioPluginInstance& instance)
{
    // There are two layers to open. The host wraps its own XML in binary form, and its IComponent
    // child holds the plug-in's state as base64 text, which decodes to another block with the same
    // wrapping. A failure at any step gives null.
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
    const auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;
    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int)componentState.getSize());
}

// A snapshot, so it has to be taken again after a change. When the state can't be read the map is
// empty, and looking up an id with [] then gives 0.
std::map<juce::String, double> savedValues (juce::AudioPluginInstance& instance)
{
    std::map<juce::String, double> values;
    if (auto xml = pluginXml (instance))
        for (auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    return values;
}

// Returns the first exact match or null. The instance keeps ownership, so the pointer must not
// outlive it.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (Vst3Boundary, DescribesAnFxEffectFromZarnholt)
{
    std::string error;
    const auto types = vst3host::describe (TOLVANEX_VST3_BUNDLE, error);
    // This must stop the test when nothing was found, because getFirst returns null on an empty
    // array and the next line dereferences it. The reference d points into types, which owns the
    // description.
    ASSERT_EQ (types.size(), 1) << error;
    const auto& d = *types.getFirst();
    EXPECT_EQ (d.name, "Tolvanex");
    EXPECT_EQ (d.manufacturerName, "Zarnholt");
    EXPECT_EQ (d.version, "1.1.0");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Vst3Boundary, PublishesTheTwelveParametersPlusBypassAndProgram)
{
    auto instance = loadTolvanex();
    ASSERT_NE (instance, nullptr);

    const char* const names[] = { "Low Cut", "Gate",  "Compress",   "Presence",  "Air",    "De-Ess",
                                  "Reverb",  "Delay", "Delay Time", "Delay Fbk", "Output", "Engage" };
    const auto& params = instance->getParameters();
    // The twelve own parameters plus Bypass and Program make 14. Their order is part of the check,
    // since other tests here address Low Cut as index 0 and Engage as index 11.
    ASSERT_EQ (params.size(), 14);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (params[i]->getName (100), names[i]);

    EXPECT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_NE (parameterNamed (*instance, "Bypass"), nullptr);
    EXPECT_NE (parameterNamed (*instance, "Program"), nullptr);

    // The texts show the defaults together with their units, as a host would display them on a new
    // instance.
    EXPECT_EQ (params[0]->getCurrentValueAsText(), "90 Hz");
    EXPECT_EQ (params[8]->getCurrentValueAsText(), "320 ms");
    EXPECT_EQ (params[11]->getCurrentValueAsText(), "On");
}

TEST (Vst3Boundary, OffersTheSixFactoryPresetsAndSelectsThemThroughTheHost)
{
    auto instance = loadTolvanex();
    ASSERT_NE (instance, nullptr);

    const char* const presets[]
        = { "TOLVANEX", "Future Vocal HARD", "TOL SHIP", "TOL Crisp Auto", "TOL TRACKING", "TOL PRINT" };
    ASSERT_EQ (instance->getNumPrograms(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (instance->getProgramName (i), presets[i]);

    // The numbers match those the state tests expect from the processor after selecting program 2,
    // so the host's program change has reached the same preset.
    instance->setCurrentProgram (2);
    EXPECT_EQ (instance->getCurrentProgram(), 2);
    auto values = savedValues (*instance);
    // The parameters are floats, and 0.36 as a float is not quite the double 0.36, hence the
    // tolerance.
    EXPECT_NEAR (values["gate"], 0.36, 1e-6);
    EXPECT_NEAR (values["deess"], 0.72, 1e-6);
    EXPECT_NEAR (values["verb"], 0.0, 1e-6);

    instance->setCurrentProgram (1);
    values = savedValues (*instance);
    EXPECT_NEAR (values["delaytime"], 600.0, 1e-6);
    EXPECT_NEAR (values["delayfb"], 0.35, 1e-6);
}

TEST (Vst3Boundary, StateSavedByOneInstanceRestoresIntoAnother)
{
    auto source = loadTolvanex();
    auto target = loadTolvanex();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    // Changes made as a host makes them: normalised values on the host's parameter objects.
    auto& params = source->getParameters();
    // The parameter itself turns the text into a normalised value, so the test needs no knowledge
    // of the range of Low Cut.
    params[0]->setValueNotifyingHost (params[0]->getValueForText ("150"));
    params[11]->setValueNotifyingHost (0.0f);
    const auto expected = savedValues (*source);
    // These assertions confirm that the changes arrived in the source. Without them, two instances
    // still at their defaults would compare as equal and the transfer would prove nothing.
    ASSERT_EQ (expected.size(), 12u);
    ASSERT_NEAR (expected.at ("hpf"), 150.0, 1e-6);
    ASSERT_EQ (expected.at ("engage"), 0.0);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    target->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (savedValues (*target), expected);
    // The comparison above looks at the saved state. This line checks that the host's own
    // parameter object has followed the restore too.
    EXPECT_EQ (target->getParameters()[0]->getCurrentValueAsText(), "150 Hz");
}

TEST (Vst3Boundary, AudioOnlyThirtyTwoBitWithATwoSecondTail)
{
    auto instance = loadTolvanex();
    ASSERT_NE (instance, nullptr);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->supportsDoublePrecisionProcessing());
    // True asks for inputs and false for outputs, so there is one main bus each way and no side
    // chain.
    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 1);

    // The tail length is read while the instance is prepared, between this call and
    // releaseResources.
    instance->prepareToPlay (sampleRate, blockSize);
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 2.0);
    instance->releaseResources();
}

TEST (Vst3Boundary, AcceptsMatchingMonoOrStereoBuses)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { "stereo/stereo", Set::stereo(), Set::stereo(), true },
        { "mono/mono", Set::mono(), Set::mono(), true },
        { "mono/stereo", Set::mono(), Set::stereo(), false },
        { "stereo/mono", Set::stereo(), Set::mono(), false },
    };

    for (const auto& c : cases)
    {
        // A new instance for each case keeps a layout accepted in one from influencing the answer
        // in the next.
        auto instance = loadTolvanex();
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->setBusesLayout (layoutOf (c.in, c.out)), c.accepted) << c.name;
    }
}

TEST (Vst3Boundary, RendersTheSameSamplesAsTheProcessorRunDirectly)
{
    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels == 2 ? "stereo" : "mono");
        const auto set = channels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();

        auto hosted = loadTolvanex();
        ASSERT_NE (hosted, nullptr);
        // The layout is set before prepareToPlay, on both sides alike, so that both prepare for
        // the same number of channels, rate and block size.
        ASSERT_TRUE (hosted->setBusesLayout (layoutOf (set, set)));
        hosted->prepareToPlay (sampleRate, blockSize);

        TolvanexProcessor direct;
        ASSERT_TRUE (direct.setBusesLayout (layoutOf (set, set)));
        direct.prepareToPlay (sampleRate, blockSize);

        // One second of signal, 48000 samples. Both copies start out identical to it because
        // processing overwrites them in place.
        const auto input = tolvanex::test::testSignal (channels, (int)sampleRate, sampleRate);
        auto throughBundle = tolvanex::test::copyOf (input);
        auto throughProcessor = tolvanex::test::copyOf (input);
        juce::MidiBuffer midi;

        // Whole blocks are rendered and the remainder is left out: 93 blocks of 512 cover 47616
        // samples, and the last 384 stay as input in both copies.
        for (int start = 0; start + blockSize <= input.getNumSamples(); start += blockSize)
        {
            // These buffers refer to the samples of the larger ones at the given offset and copy
            // nothing, so the results land in throughBundle and throughProcessor.
            juce::AudioBuffer<float> a (throughBundle.getArrayOfWritePointers(), channels, start, blockSize);
            juce::AudioBuffer<float> b (throughProcessor.getArrayOfWritePointers(), channels, start, blockSize);
            hosted->processBlock (a, midi);
            direct.processBlock (b, midi);
        }
        hosted->releaseResources();

        // Two silent or two unprocessed outputs would also be equal. The level check and the
        // difference from the input rule that out before the exact comparison, where -1 means that
        // no sample differs.
        EXPECT_GT (throughBundle.getMagnitude (0, input.getNumSamples()), 0.01f);
        EXPECT_NE (tolvanex::test::firstDifference (throughBundle, input), -1);
        EXPECT_EQ (tolvanex::test::firstDifference (throughBundle, throughProcessor), -1);
    }
}
