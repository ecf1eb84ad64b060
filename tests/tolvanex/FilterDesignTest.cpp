#include "ChainTestSupport.h"
#include "FilterDesigns.h"

#include <limits>

using namespace tolvanex::test;
using Designer = juce::dsp::IIR::ArrayCoefficients<float>;

TEST (FilterDesigns, ZeroDecibelsGivesUnityPresenceAndAir)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto d = tolvanex::designFilters (rate, 90.0f, 0.0f, 0.0f);
        // Numerator equal to denominator: a gain of exactly 1 at every frequency.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (d.presence[(size_t) i], d.presence[(size_t) i + 3]) << rate;
            EXPECT_EQ (d.air[(size_t) i], d.air[(size_t) i + 3]) << rate;
        }
    }
}

TEST (FilterDesigns, LowCutIsHeldBetween30And300Hz)
{
    struct Case { float hpf; float designedAt; };
    const Case cases[] = { { 10.0f, 30.0f }, { 29.9f, 30.0f }, { 30.0f, 30.0f }, { 97.0f, 97.0f },
                           { 300.0f, 300.0f }, { 1000.0f, 300.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 30.0f } };

    for (const auto& c : cases)
        EXPECT_EQ (tolvanex::designFilters (48000.0, c.hpf, 0.0f, 0.0f).lowCut,
                   Designer::makeHighPass (48000.0, c.designedAt)) << c.hpf;
}

TEST (FilterDesigns, FixedCornersAreNotLimitedToHalfTheRate)
{
    // At 16 kHz the 11 kHz shelf and the 5.5 kHz split are whatever JUCE's designers make of them.
    const auto d = tolvanex::designFilters (16000.0, 90.0f, 3.0f, 3.5f);
    EXPECT_EQ (d.air, Designer::makeHighShelf (16000.0, 11000.0f, 0.6f, powf (10.0f, 3.5f * 0.05f)));
    EXPECT_EQ (d.deEss, Designer::makeHighPass (16000.0, 5500.0f));
}

TEST (FilterDesigns, EveryEngagedBlockDesignsFromTheCurrentParameters)
{
    TolvanexProcessor p;
    p.prepareToPlay (48000.0, 256);
    setPlainValue (p, "hpf", 150.0f);
    setPlainValue (p, "presence", -4.0f);
    setPlainValue (p, "air", 7.5f);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    using Coeffs = juce::dsp::IIR::Coefficients<float>;
    const auto expectDesign = [] (const Coeffs& actual, const Coeffs::Ptr& expected)
    {
        EXPECT_EQ (actual.coefficients, expected->coefficients);
    };
    expectDesign (TolvanexProcessorInspector::lowCutDesign (p, 0), Coeffs::makeHighPass (48000.0, 150.0f));
    expectDesign (TolvanexProcessorInspector::presenceDesign (p, 0),
                  Coeffs::makePeakFilter (48000.0, 4200.0f, 0.9f, powf (10.0f, -4.0f * 0.05f)));
    expectDesign (TolvanexProcessorInspector::airDesign (p, 0),
                  Coeffs::makeHighShelf (48000.0, 11000.0f, 0.6f, powf (10.0f, 7.5f * 0.05f)));
    expectDesign (TolvanexProcessorInspector::deEssDesign (p, 0), Coeffs::makeHighPass (48000.0, 5500.0f));

    // Both filters of a pair share one design.
    EXPECT_EQ (&TolvanexProcessorInspector::lowCutDesign (p, 0), &TolvanexProcessorInspector::lowCutDesign (p, 1));
    EXPECT_EQ (&TolvanexProcessorInspector::airDesign (p, 0), &TolvanexProcessorInspector::airDesign (p, 1));

    // A bypassed block designs nothing.
    setPlainValue (p, "engage", 0.0f);
    setPlainValue (p, "hpf", 200.0f);
    p.processBlock (buffer, midi);
    expectDesign (TolvanexProcessorInspector::lowCutDesign (p, 0), Coeffs::makeHighPass (48000.0, 150.0f));
}
