// Sizing and clearing of the engine's memories.
#include <initializer_list>

#include "orvikvocal/engine/FlushToZero.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {

namespace {
constexpr float kMaxSampleRate = 3072000.0f;
}  // namespace

bool isUsableSampleRate(float rate) noexcept {
    // Also false for NaN. Below 1 Hz the oscillator increment 1.2566371 / fs can overflow; the
    // upper limit keeps the two delay lines within 2 x 12 MB.
    return rate >= 1.0f && rate <= kMaxSampleRate;
}

namespace {

constexpr int kBuffersPerEngine = 2 * (1 + ReverbState::kNumCombs + ReverbState::kNumAllpasses);

struct BufferPlan {
    SampleBuffer* buffer[kBuffersPerEngine];
    int32_t length[kBuffersPerEngine];
};

BufferPlan planBuffers(ChannelState (&channels)[2], ReverbState (&reverbs)[2], int32_t delayLength) noexcept {
    BufferPlan plan{};
    int i = 0;
    for (ChannelState& ch : channels) {
        plan.buffer[i] = &ch.delayLine;
        plan.length[i++] = delayLength;
    }
    for (ReverbState& rv : reverbs) {
        for (int j = 0; j < ReverbState::kNumCombs; ++j) {
            plan.buffer[i] = &rv.combBuffer[j];
            plan.length[i++] = rv.combLength[j];
        }
        for (int j = 0; j < ReverbState::kNumAllpasses; ++j) {
            plan.buffer[i] = &rv.allpassBuffer[j];
            plan.length[i++] = rv.allpassLength[j];
        }
    }
    return plan;
}

}  // namespace

bool VocalEngine::prepare(float rate) noexcept {
    if (!isUsableSampleRate(rate)) return false;

    // One second and eight samples; the rate check keeps this within int32.
    const int32_t delayLength = static_cast<int32_t>(rate) + 8;
    const BufferPlan plan = planBuffers(channels, reverbs, delayLength);

    // All storage that must grow is obtained before anything changes, so that a failed allocation
    // leaves the engine exactly as it was.
    float* grown[kBuffersPerEngine] = {};
    for (int i = 0; i < kBuffersPerEngine; ++i) {
        if (plan.buffer[i]->capacity() >= plan.length[i]) continue;
        grown[i] = allocateSamples(static_cast<std::size_t>(plan.length[i]));
        if (grown[i] == nullptr) {
            for (float* storage : grown) delete[] storage;
            return false;
        }
    }

    sampleRate = rate;
    for (int i = 0; i < kBuffersPerEngine; ++i) {
        if (grown[i] != nullptr) plan.buffer[i]->adopt(grown[i], plan.length[i]);
        plan.buffer[i]->resizeZeroed(plan.length[i]);
    }
    for (ChannelState& ch : channels) ch.delayWriteIndex = 0;
    for (ReverbState& rv : reverbs) {
        for (int j = 0; j < ReverbState::kNumCombs; ++j) {
            rv.combIndex[j] = 0;
            rv.combFilterState[j] = 0.0f;
        }
        for (int j = 0; j < ReverbState::kNumAllpasses; ++j) rv.allpassIndex[j] = 0;
    }

    {
        // The settings must not depend on the rounding mode of the thread that prepares.
        const ScopedFlushToZero floatMode;
        updateSettings();
    }
    prepared = true;
    return true;
}

void VocalEngine::reset() noexcept {
    for (ChannelState& ch : channels) {
        for (BiquadSection* s :
             {&ch.lowCut, &ch.bodyLow, &ch.bodyMid, &ch.midCut, &ch.presence, &ch.air, &ch.sibilanceSplit}) {
            s->z1 = 0.0f;
            s->z2 = 0.0f;
        }
        for (CompressorStage* c : {&ch.compressor, &ch.glue, &ch.peak, &ch.deEsser}) c->envelopeDb = -60.0f;
        ch.delayLine.fillZero();
        ch.delayWriteIndex = 0;
        ch.smoothedSample = 0.0f;
        ch.lfoPhase = 0.0f;
    }
    for (ReverbState& rv : reverbs) {
        for (int j = 0; j < ReverbState::kNumCombs; ++j) {
            rv.combBuffer[j].fillZero();
            rv.combIndex[j] = 0;
            rv.combFilterState[j] = 0.0f;
        }
        for (int j = 0; j < ReverbState::kNumAllpasses; ++j) {
            rv.allpassBuffer[j].fillZero();
            rv.allpassIndex[j] = 0;
        }
    }
}

}  // namespace orvik
