#include "VocalChain.h"
#include "FilterDesigns.h"

namespace tolvanex
{
namespace
{
// Rates outside this range (zero, negative, not a number, or absurdly high) cannot size the
// delay lines; the chain then stays unprepared and passes audio through.
constexpr double maxSampleRate = 3072000.0;

bool isUsableSampleRate (double sampleRate) { return sampleRate > 0.0 && sampleRate <= maxSampleRate; }
} // namespace

void VocalChain::prepare (double newSampleRate)
{
    if (! isUsableSampleRate (newSampleRate))
    {
        for (auto& line : delayLines)
            std::vector<float>().swap (line);
        delayLength = 1;
        writePosition = 0;
        return;
    }

    sampleRate = newSampleRate;

    for (auto* filters : { &lowCutFilters, &presenceFilters, &airFilters, &deEssFilters })
        for (auto& filter : *filters)
            filter.reset();

    reverb.reset();
    reverb.setSampleRate (sampleRate);

    const int length = tolvanex::delayLineLength (sampleRate);
    for (auto& line : delayLines)
        line.assign ((size_t)length, 0.0f);

    delayLength = length;
    writePosition = 0;
    gateFollower = 1.0f;
    compFollower = 0.0f;
    deEssFollower = 0.0f;
}

void VocalChain::updateDesigns (const Parameters& parameters) noexcept
{
    const auto designs = designFilters (sampleRate, parameters.hpf, parameters.presence, parameters.air);

    // Both filters of a pair use the one design.
    lowCutCoefficients = Section::Coefficients::normalised (designs.lowCut);
    presenceCoefficients = Section::Coefficients::normalised (designs.presence);
    airCoefficients = Section::Coefficients::normalised (designs.air);
    deEssCoefficients = Section::Coefficients::normalised (designs.deEss);
}
} // namespace tolvanex
