#include "orvikvocal/plugin/TailLength.h"

#include <algorithm>
#include <cmath>

#include "orvikvocal/engine/VocalEngine.h"
#include "orvikvocal/plugin/PluginCore.h"

namespace orvik {

namespace {

constexpr double kFadedLevel = 0.001;  // -60 dB
// The reverb's allpasses pass back half of what they hold (see reverbSample).
constexpr double kAllpassFeedback = 0.5;

// Round trips of a loop with this gain until what circulates in it has fallen to kFadedLevel.
double roundTripsToFade(double loopGain) noexcept { return std::ceil(std::log(kFadedLevel) / std::log(loopGain)); }

}  // namespace

uint32_t tailLengthInFrames(float rate) noexcept {
    if (!isUsableSampleRate(rate)) rate = kInitialHostSampleRate;
    // The delay time and feedback come with the rate; the knobs set only the echoes' level.
    const BlockValues block = deriveBlockValues(rate, kKnobHome, kKnobHome, kKnobHome);
    double frames = roundTripsToFade(block.delayFeedback) * block.delaySamples;

    // Damping only shortens the combs' ring above the lowest frequencies, which go round at the
    // full feedback.
    const ReverbState reverb;
    const int32_t longestComb = *std::max_element(std::begin(reverb.combLength), std::end(reverb.combLength));
    frames += roundTripsToFade(reverb.combFeedback) * longestComb;
    for (const int32_t length : reverb.allpassLength) frames += roundTripsToFade(kAllpassFeedback) * length;
    return static_cast<uint32_t>(frames);
}

}  // namespace orvik
