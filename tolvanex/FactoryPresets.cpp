#include "TolvanexProcessor.h"
#include "ParameterTable.h"

#include <string_view>

namespace
{
int clampProgramIndex (int index)
{
    if (index > TolvanexProcessor::numPresets - 1)
        index = TolvanexProcessor::numPresets - 1;
    if (index < 0)
        index = 0;
    return index;
}
} // namespace

// A preset sets the parameters in table order: the ten it holds values for, then "output", which
// every preset puts back to 0 dB; "engage" it leaves alone.
static_assert (std::string_view (tolvanex::parameterTable[TolvanexProcessor::numPresetValues].id)
                   == tolvanex::ids::output
               && std::string_view (tolvanex::parameterTable[TolvanexProcessor::numPresetValues + 1].id)
                   == tolvanex::ids::engage
               && TolvanexProcessor::numPresetValues + 2 == tolvanex::parameterTable.size());

const std::array<TolvanexProcessor::Preset, TolvanexProcessor::numPresets>& TolvanexProcessor::progs() const
{
    // Values between parameter steps are kept as written; JUCE lands them on the nearest step.
    static const std::array<Preset, numPresets> presets { {
        //  name                     hpf     gate   comp    pres  air   deess   verb    dmix    dtime   dfb
        { "TOLVANEX", { 97.0f, 0.0f, 0.28f, 5.0f, 0.2f, 0.882f, 0.049f, 0.058f, 250.0f, 0.412f } },
        { "Future Vocal HARD", { 100.0f, 0.0f, 0.52f, 0.0f, 0.0f, 0.0f, 0.452f, 0.55f, 600.0f, 0.351f } },
        { "TOL SHIP", { 90.0f, 0.36f, 0.36f, 2.0f, 2.0f, 0.722f, 0.0f, 0.0f, 320.0f, 0.3f } },
        { "TOL Crisp Auto", { 95.0f, 0.3f, 0.407f, 3.5f, 3.0f, 0.533f, 0.0f, 0.0f, 320.0f, 0.3f } },
        { "TOL TRACKING", { 100.0f, 0.36f, 0.38f, 1.5f, 2.0f, 0.468f, 0.112f, 0.079f, 320.0f, 0.2f } },
        { "TOL PRINT", { 100.0f, 0.36f, 0.38f, 1.5f, 2.0f, 0.468f, 0.0f, 0.0f, 320.0f, 0.3f } },
    } };
    return presets;
}

int TolvanexProcessor::getNumPrograms() { return numPresets; }
int TolvanexProcessor::getCurrentProgram() { return currentProgram; }

const juce::String TolvanexProcessor::getProgramName (int index)
{
    return progs()[(size_t)clampProgramIndex (index)].name;
}

void TolvanexProcessor::changeProgramName (int, const juce::String&) {}

void TolvanexProcessor::setCurrentProgram (int index)
{
    index = clampProgramIndex (index);
    const auto& preset = progs()[(size_t)index];

    // Each change notifies the host at once, without a change gesture.
    for (size_t i = 0; i < numPresetValues + 1; ++i)
    {
        const auto& info = tolvanex::parameterTable[i];
        const float value = i < numPresetValues ? preset.values[i] : 0.0f;
        if (auto* parameter = parameterState.getParameter (info.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    currentProgram = index;
}
