#include "FilterDesigns.h"
#include "ChainMath.h"

#include <juce_dsp/juce_dsp.h>

namespace tolvanex
{
FilterDesigns designFilters (double sampleRate, float hpfHz, float presenceDb, float airDb)
{
    using Designer = juce::dsp::IIR::ArrayCoefficients<float>;

    // Written so that a value that is not a number ends at the lower bound.
    if (! (hpfHz >= 30.0f))
        hpfHz = 30.0f;
    else if (hpfHz > 300.0f)
        hpfHz = 300.0f;

    return {
        Designer::makeHighPass (sampleRate, hpfHz),
        Designer::makePeakFilter (sampleRate, 4200.0f, 0.9f, decibelsToGain (presenceDb)),
        Designer::makeHighShelf (sampleRate, 11000.0f, 0.6f, decibelsToGain (airDb)),
        Designer::makeHighPass (sampleRate, 5500.0f),
    };
}
} // namespace tolvanex
