#include "TolvanexProcessor.h"
#include "FilterDesigns.h"
#include "ParameterTable.h"

namespace
{
// Rates outside this range (zero, negative, not a number, or absurdly high) cannot size the
// delay lines; the processor then stays unprepared and passes audio through.
constexpr double maxSampleRate = 3072000.0;

bool isUsableSampleRate (double sampleRate)
{
    return sampleRate > 0.0 && sampleRate <= maxSampleRate;
}
} // namespace

void TolvanexProcessor::prepareToPlay (double sampleRate, int)
{
    if (! isUsableSampleRate (sampleRate))
    {
        for (auto& line : delayBuffers)
            std::vector<float>().swap (line);
        delayBufferSize = 1;
        delayWritePos = 0;
        return;
    }

    currentSampleRate = sampleRate;

    for (auto* filters : { &lowCutFilters, &presenceFilters, &airFilters, &deEssFilters })
        for (auto& filter : *filters)
            filter.reset();
    updateFilters();

    reverb.reset();
    reverb.setSampleRate (sampleRate);

    const int length = tolvanex::delayLineLength (sampleRate);
    for (auto& line : delayBuffers)
        line.assign ((size_t) length, 0.0f);

    delayBufferSize = length;
    delayWritePos = 0;
    gateEnvelope = 1.0f;
    compEnvelope = 0.0f;
    deEssEnvelope = 0.0f;
}

void TolvanexProcessor::releaseResources() {}

void TolvanexProcessor::updateFilters()
{
    using tolvanex::readParameter, tolvanex::defaultValueOf;
    namespace ids = tolvanex::ids;
    const float hpf = readParameter (*hpfParam, defaultValueOf (ids::hpf));
    const float presence = readParameter (*presenceParam, defaultValueOf (ids::presence));
    const float air = readParameter (*airParam, defaultValueOf (ids::air));
    const auto designs = tolvanex::designFilters (currentSampleRate, hpf, presence, air);

    // Both filters of a pair use the one design; a filter's state carries over into its new
    // design.
    lowCutDesign = Section::Coefficients::normalised (designs.lowCut);
    presenceDesign = Section::Coefficients::normalised (designs.presence);
    airDesign = Section::Coefficients::normalised (designs.air);
    deEssDesign = Section::Coefficients::normalised (designs.deEss);
}
