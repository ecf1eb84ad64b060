#include "FilterDesigns.h"
#include "ChainMath.h"

#include <juce_dsp/juce_dsp.h>

namespace tolvanex
{
namespace
{
// A corner at or above half the sample rate has no stable design: JUCE's designers would return
// poles outside the unit circle (at 16 kHz the 11 kHz shelf, at 8 kHz the 5.5 kHz split and the
// 4.2 kHz peak), and the output would run away to infinity. Such a corner is moved to 0.45 times
// the rate; every corner below half the rate is designed where it is.
float playableCorner (float frequency, double sampleRate)
{
    return frequency < sampleRate * 0.5 ? frequency : (float)(sampleRate * 0.45);
}
} // namespace

FilterDesigns designFilters (double sampleRate, float hpfHz, float presenceDb, float airDb)
{
    using Designer = juce::dsp::IIR::ArrayCoefficients<float>;

    // Written so that a value that is not a number ends at the lower bound.
    if (! (hpfHz >= 30.0f))
        hpfHz = 30.0f;
    else if (hpfHz > 300.0f)
        hpfHz = 300.0f;

    return {
        Designer::makeHighPass (sampleRate, playableCorner (hpfHz, sampleRate)),
        Designer::makePeakFilter (sampleRate, playableCorner (4200.0f, sampleRate), 0.9f, decibelsToGain (presenceDb)),
        Designer::makeHighShelf (sampleRate, playableCorner (11000.0f, sampleRate), 0.6f, decibelsToGain (airDb)),
        Designer::makeHighPass (sampleRate, playableCorner (5500.0f, sampleRate)),
    };
}
} // namespace tolvanex
