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

    // The designs go in before the reset, so that each filter sizes its state for the
    // second-order design here rather than at its first sample on the audio thread. The state
    // is all zeros either way.
    updateFilters();
    for (auto* filters : { &lowCutFilters, &presenceFilters, &airFilters, &deEssFilters })
        for (auto& filter : *filters)
            filter.reset();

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

    // Rewritten in place: no allocation, and both filters of a pair keep sharing one design.
    // A filter's state carries over into its new design.
    *lowCutDesign = designs.lowCut;
    *presenceDesign = designs.presence;
    *airDesign = designs.air;
    *deEssDesign = designs.deEss;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        lowCutFilters[ch].coefficients = lowCutDesign;
        presenceFilters[ch].coefficients = presenceDesign;
        airFilters[ch].coefficients = airDesign;
        deEssFilters[ch].coefficients = deEssDesign;
    }
}
