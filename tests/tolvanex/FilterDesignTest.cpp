#include "ChainTestSupport.h"
#include "FilterDesigns.h"

#include <complex>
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
            EXPECT_EQ (d.presence[(size_t)i], d.presence[(size_t)i + 3]) << rate;
            EXPECT_EQ (d.air[(size_t)i], d.air[(size_t)i + 3]) << rate;
        }
    }
}

TEST (FilterDesigns, LowCutIsHeldBetween30And300Hz)
{
    struct Case
    {
        float hpf;
        float designedAt;
    };
    const Case cases[] = { { 10.0f, 30.0f },
                           { 29.9f, 30.0f },
                           { 30.0f, 30.0f },
                           { 97.0f, 97.0f },
                           { 300.0f, 300.0f },
                           { 1000.0f, 300.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 30.0f } };

    for (const auto& c : cases)
        EXPECT_EQ (tolvanex::designFilters (48000.0, c.hpf, 0.0f, 0.0f).lowCut,
                   Designer::makeHighPass (48000.0, c.designedAt))
            << c.hpf;
}

// Largest pole radius of a (b0, b1, b2, a0, a1, a2) design.
double largestPole (const std::array<float, 6>& c)
{
    const double a1 = c[4] / (double)c[3], a2 = c[5] / (double)c[3];
    const std::complex<double> root = std::sqrt (std::complex<double> (a1 * a1 - 4.0 * a2));
    return std::max (std::abs ((-a1 + root) / 2.0), std::abs ((-a1 - root) / 2.0));
}

TEST (FilterDesigns, CornersAtOrAboveHalfTheRateMoveBelowItAndEveryDesignIsStable)
{
    // At 16 kHz the 11 kHz shelf moves to 7200 Hz; the split and the peak stay where they are.
    const float airGain = powf (10.0f, 3.5f * 0.05f);
    const auto d16 = tolvanex::designFilters (16000.0, 90.0f, 3.0f, 3.5f);
    EXPECT_EQ (d16.air, Designer::makeHighShelf (16000.0, 7200.0f, 0.6f, airGain));
    EXPECT_EQ (d16.deEss, Designer::makeHighPass (16000.0, 5500.0f));
    EXPECT_EQ (d16.presence, Designer::makePeakFilter (16000.0, 4200.0f, 0.9f, powf (10.0f, 3.0f * 0.05f)));
    // At 22.05 kHz every corner is below half the rate and is designed where it is.
    EXPECT_EQ (tolvanex::designFilters (22050.0, 90.0f, 3.0f, 3.5f).air,
               Designer::makeHighShelf (22050.0, 11000.0f, 0.6f, airGain));

    for (const double rate : { 100.0, 8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 384000.0 })
        for (const float gainDb : { -6.0f, 0.0f, 9.0f })
        {
            const auto d = tolvanex::designFilters (rate, 300.0f, gainDb, gainDb);
            for (const auto* design : { &d.lowCut, &d.presence, &d.air, &d.deEss })
                EXPECT_LT (largestPole (*design), 1.0) << rate << " Hz, " << gainDb << " dB";
        }
}

TEST (FilterDesigns, LowSampleRatesGiveFiniteOutput)
{
    for (const double rate : { 8000.0, 11025.0, 16000.0 })
    {
        TolvanexProcessor p;
        p.prepareToPlay (rate, 512);
        auto signal = testSignal (2, (int)rate, rate);
        juce::MidiBuffer midi;
        for (int start = 0; start + 512 <= signal.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, 512);
            p.processBlock (block, midi);
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (signal.getSample (c, i))) << rate << " Hz, sample " << i;
    }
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

    // The designs, normalised as JUCE's coefficient objects hold them.
    using Coeffs = juce::dsp::IIR::Coefficients<float>;
    const auto expectDesign = [] (const tolvanex::SecondOrderSection::Coefficients& actual, const Coeffs::Ptr& expected)
    {
        ASSERT_EQ (expected->getFilterOrder(), 2u);
        const auto* c = expected->getRawCoefficients();
        EXPECT_EQ ((std::array<float, 5> { actual.b0, actual.b1, actual.b2, actual.a1, actual.a2 }),
                   (std::array<float, 5> { c[0], c[1], c[2], c[3], c[4] }));
    };
    expectDesign (p.chain().lowCutDesign(), Coeffs::makeHighPass (48000.0, 150.0f));
    expectDesign (p.chain().presenceDesign(),
                  Coeffs::makePeakFilter (48000.0, 4200.0f, 0.9f, powf (10.0f, -4.0f * 0.05f)));
    expectDesign (p.chain().airDesign(), Coeffs::makeHighShelf (48000.0, 11000.0f, 0.6f, powf (10.0f, 7.5f * 0.05f)));
    expectDesign (p.chain().deEssDesign(), Coeffs::makeHighPass (48000.0, 5500.0f));

    // A bypassed block designs nothing.
    setPlainValue (p, "engage", 0.0f);
    setPlainValue (p, "hpf", 200.0f);
    p.processBlock (buffer, midi);
    expectDesign (p.chain().lowCutDesign(), Coeffs::makeHighPass (48000.0, 150.0f));
}

// The chain's inline second-order section against JUCE's filter, on designs from across the
// chain's range and beyond (a corner moved below half a low rate, a zero a0), with a design change
// in mid-signal: the same output bits, sample for sample.
TEST (FilterDesigns, SecondOrderSectionGivesTheBitsOfJucesFilter)
{
    using Coeffs = juce::dsp::IIR::Coefficients<float>;
    const std::array<float, 6> designs[] = {
        Designer::makeHighPass (8000.0, 30.0f),
        Designer::makeHighPass (384000.0, 300.0f),
        Designer::makePeakFilter (44100.0, 4200.0f, 0.9f, powf (10.0f, 9.0f * 0.05f)),
        Designer::makePeakFilter (48000.0, 4200.0f, 0.9f, powf (10.0f, -6.0f * 0.05f)),
        Designer::makeHighShelf (16000.0, 7200.0f, 0.6f, powf (10.0f, 3.5f * 0.05f)),
        Designer::makeHighShelf (96000.0, 11000.0f, 0.6f, powf (10.0f, -6.0f * 0.05f)),
        Designer::makeHighPass (22050.0, 5500.0f),
        { 0.5f, -0.25f, 0.125f, 0.0f, 0.3f, 0.1f },
    };

    std::mt19937 rng (3);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> input (6000);
    for (auto& x : input)
        x = sample (rng);
    input[100] = 1.0e-30f; // tiny and huge values on the way
    input[101] = -3.0e-39f;
    input[102] = 1.0e6f;

    for (size_t d = 0; d < std::size (designs); ++d)
    {
        const auto& first = designs[d];
        const auto& second = designs[(d + 3) % std::size (designs)];

        Coeffs::Ptr jucesDesign = new Coeffs (1.0f, 0.0f, 1.0f, 0.0f);
        *jucesDesign = first;
        juce::dsp::IIR::Filter<float> juces (jucesDesign);
        tolvanex::SecondOrderSection ours;
        auto ourDesign = tolvanex::SecondOrderSection::Coefficients::normalised (first);

        for (size_t n = 0; n < input.size(); ++n)
        {
            if (n == input.size() / 2)
            {
                *jucesDesign = second;
                ourDesign = tolvanex::SecondOrderSection::Coefficients::normalised (second);
            }
            const float expected = juces.processSample (input[n]);
            const float actual = ours.process (input[n], ourDesign);
            ASSERT_EQ (std::memcmp (&actual, &expected, sizeof (float)), 0)
                << "design " << d << ", sample " << n << ": " << actual << " instead of " << expected;
        }
    }
}
