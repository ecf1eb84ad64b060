/*
 * Checks how the processor's programs behave towards a host: their names, the clamping of indices,
 * the values each one applies and the notifications it sends. Selecting a program goes through
 * setCurrentProgram, after which the tests read the raw parameter values back and compare them
 * with a table indexed by program number. A small listener stands in for the host where
 * notifications are counted. Most tests first move a parameter away from its default, so that an
 * untouched value cannot pass for an applied one.
 */
#include "ProcessorTestSupport.h"

#include <map>

using namespace tolvanex::test;

namespace
{
const char* const presetNames[]
    = { "TOLVANEX", "Future Vocal HARD", "TOL SHIP", "TOL Crisp Auto", "TOL TRACKING", "TOL PRINT" };

// Each preset's values after JUCE has landed them on their steps, output always 0 dB.
struct Applied
{
    // The order must match the rows below, because they are filled by position.
    float hpf, gate, comp, presence, air, deess, verb, delaymix, delaytime, delayfb;
};
const Applied appliedPresets[] = {
    { 97.0f, 0.0f, 0.28f, 5.0f, 0.2f, 0.88f, 0.05f, 0.06f, 250.0f, 0.41f },
    { 100.0f, 0.0f, 0.52f, 0.0f, 0.0f, 0.0f, 0.45f, 0.55f, 600.0f, 0.35f },
    { 90.0f, 0.36f, 0.36f, 2.0f, 2.0f, 0.72f, 0.0f, 0.0f, 320.0f, 0.3f },
    { 95.0f, 0.3f, 0.41f, 3.5f, 3.0f, 0.53f, 0.0f, 0.0f, 320.0f, 0.3f },
    { 100.0f, 0.36f, 0.38f, 1.5f, 2.0f, 0.47f, 0.11f, 0.08f, 320.0f, 0.2f },
    { 100.0f, 0.36f, 0.38f, 1.5f, 2.0f, 0.47f, 0.0f, 0.0f, 320.0f, 0.3f },
};

// Steps count from the range start in single precision, so 0.2 on the -6 dB grid is 0.2000003.
constexpr float onStep = 1.0e-5f;

// Compares eleven parameters and leaves out engage, which presets do not set.
void expectApplied (TolvanexProcessor& p, const Applied& a)
{
    EXPECT_NEAR (plainValue (p, "hpf"), a.hpf, onStep);
    EXPECT_NEAR (plainValue (p, "gate"), a.gate, onStep);
    EXPECT_NEAR (plainValue (p, "comp"), a.comp, onStep);
    EXPECT_NEAR (plainValue (p, "presence"), a.presence, onStep);
    EXPECT_NEAR (plainValue (p, "air"), a.air, onStep);
    EXPECT_NEAR (plainValue (p, "deess"), a.deess, onStep);
    EXPECT_NEAR (plainValue (p, "verb"), a.verb, onStep);
    EXPECT_NEAR (plainValue (p, "delaymix"), a.delaymix, onStep);
    EXPECT_NEAR (plainValue (p, "delaytime"), a.delaytime, onStep);
    EXPECT_NEAR (plainValue (p, "delayfb"), a.delayfb, onStep);
    EXPECT_NEAR (plainValue (p, "output"), 0.0f, onStep);
}

// Counts the parameter-change notifications that reach the host side of the processor.
struct ChangeCounter : juce::AudioProcessorListener
{
    // An entry appears only when a parameter first notifies, so the map's size is the number of
    // different parameters that changed.
    std::map<int, int> changesPerIndex;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changesPerIndex[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

TEST (Programs, SixNamedProgramsWithIndicesClampedToTheTable)
{
    TolvanexProcessor p;
    ASSERT_EQ (p.getNumPrograms(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (p.getProgramName (i), presetNames[i]);

    // An index below zero reads as the first program and one past the end as the last, so 6 and
    // 100 both give program 5.
    EXPECT_EQ (p.getProgramName (-1), "TOLVANEX");
    EXPECT_EQ (p.getProgramName (6), "TOL PRINT");
    EXPECT_EQ (p.getProgramName (100), "TOL PRINT");

    // Names are fixed: the rename request is accepted but has no effect.
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "TOLVANEX");
}

// Program 0 is reported although it has not been applied: its low cut would be 97 Hz and its delay
// 250 ms, while a new instance holds 90 Hz and 320 ms.
TEST (Programs, NewInstanceReportsProgramZeroButHoldsTheDefaults)
{
    TolvanexProcessor p;
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 90.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "delaytime"), 320.0f);
}

TEST (Programs, EachPresetAppliesItsSnappedValuesAndResetsOutput)
{
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (presetNames[i]);
        TolvanexProcessor p;
        // Output already defaults to 0 dB, so it is moved first to make the reset visible.
        setPlainValue (p, "output", -12.0f);
        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), i);
        expectApplied (p, appliedPresets[i]);
        EXPECT_EQ (parameter (p, "output").getCurrentValueAsText(), "0.0 dB");
    }
}

TEST (Programs, OutOfRangeIndicesSelectTheNearestEnd)
{
    TolvanexProcessor p;
    p.setCurrentProgram (7);
    EXPECT_EQ (p.getCurrentProgram(), 5);
    expectApplied (p, appliedPresets[5]);

    p.setCurrentProgram (-3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    expectApplied (p, appliedPresets[0]);
}

TEST (Programs, PresetsLeaveEngageAlone)
{
    for (int i = 0; i < 6; ++i)
    {
        TolvanexProcessor p;
        // Engage defaults to on, so only the off state can show that a preset leaves it alone.
        setPlainValue (p, "engage", 0.0f);
        p.setCurrentProgram (i);
        EXPECT_EQ (plainValue (p, "engage"), 0.0f) << presetNames[i];
    }
}

TEST (Programs, HandChangesAfterAPresetKeepTheProgramIndex)
{
    TolvanexProcessor p;
    p.setCurrentProgram (3);
    setPlainValue (p, "comp", 0.9f);
    EXPECT_EQ (p.getCurrentProgram(), 3);
}

TEST (Programs, SelectingAPresetNotifiesTheHostOfElevenParametersEveryTime)
{
    TolvanexProcessor p;
    ChangeCounter counter;
    p.addListener (&counter);

    p.setCurrentProgram (2);
    // The second selection changes no value, yet every parameter must notify again, hence the
    // expected count of 2 for each.
    p.setCurrentProgram (2);
    p.removeListener (&counter);

    const int engageIndex = parameter (p, "engage").getParameterIndex();
    EXPECT_EQ (counter.changesPerIndex.size(), 11u);
    EXPECT_EQ (counter.changesPerIndex.count (engageIndex), 0u);
    for (const auto& [index, count] : counter.changesPerIndex)
        EXPECT_EQ (count, 2) << "parameter " << index;
}
