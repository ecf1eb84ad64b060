#include "orvikvocal/plugin/StripTail.h"

#include <algorithm>

namespace orvik {

namespace {

constexpr float kTailFloor = 0.001f;  // -60 dB

// Passes around a feedback loop until what circulates is at or below the floor.
int64_t passesToDecay(float loopGain) noexcept {
    if (!(loopGain > 0.0f)) return 0;
    if (loopGain >= 1.0f) return INT32_MAX;  // never decays
    int64_t passes = 0;
    for (float level = 1.0f; level > kTailFloor; level *= loopGain) ++passes;
    return passes;
}

}  // namespace

uint32_t stripTailFrames(const VocalEngine& engine) noexcept {
    // The delay's time and feedback do not depend on the knobs; the echoes feed the reverb, so
    // the two decays follow one another. Damping only shortens the combs' ring, so the comb
    // feedback alone bounds it; the longest comb rings longest.
    const BlockValues block = deriveBlockValues(engine.sampleRate, kKnobHome, kKnobHome, kKnobHome);
    const int64_t delayTail = passesToDecay(block.delayFeedback) * std::max<int64_t>(block.delaySamples, 0);

    const ReverbState& reverb = engine.reverbs[0];
    int64_t longestComb = 0;
    for (int32_t length : reverb.combLength) longestComb = std::max<int64_t>(longestComb, length);
    int64_t allpasses = 0;
    for (int32_t length : reverb.allpassLength) allpasses += length;
    const int64_t reverbTail = passesToDecay(reverb.combFeedback) * longestComb + allpasses;

    return static_cast<uint32_t>(std::min<int64_t>(delayTail + reverbTail, INT32_MAX));
}

}  // namespace orvik
