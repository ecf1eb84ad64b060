// The audio callbacks in the effect record. Audio thread: nothing here
// allocates, locks or waits (the engine prepares itself on a first block that
// finds it unprepared, which is the one exception, as in any VST 2.4 host that
// processes before effOpen).

#include <algorithm>
#include <cstring>

#include "orvikvocal/host/PluginCallbacks.h"
#include "orvikvocal/host/PluginInstance.h"

namespace orvik {

namespace {

// Frames per step when the host's buffers cannot be processed in place.
constexpr int32_t kScratchFrames = 256;

// A missing input is silence.
void copyOrClear(float* dst, const float* src, int32_t frames) noexcept {
    if (src == dst) return;
    const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
    if (src == nullptr) {
        std::memset(dst, 0, bytes);
    } else {
        std::memmove(dst, src, bytes);
    }
}

// In-place processing needs two distinct outputs, and copying the first input
// into the first output must not overwrite the second input before it is read.
bool canProcessInPlace(const float* in0, const float* in1, const float* out0, const float* out1) noexcept {
    if (out0 == nullptr || out1 == nullptr || out0 == out1) return false;
    return !(in1 == out0 && in0 != out0);
}

// Every other layout goes through two small stack buffers: inputs are read
// before outputs are written, and a missing output is simply not written.
// With a null second output the first output carries the left strip; the right
// strip still runs (on the second input, or the first when there is none) so
// both channels stay in step, and its result is dropped. A null engine passes
// the inputs through.
void processThroughScratch(VocalEngine* engine, const float* in0, const float* in1, float* out0,
                           float* out1, int32_t frames) noexcept {
    float left[kScratchFrames];
    float right[kScratchFrames];
    for (int32_t done = 0; done < frames;) {
        const int32_t step = std::min(kScratchFrames, frames - done);
        copyOrClear(left, in0 != nullptr ? in0 + done : nullptr, step);
        copyOrClear(right, in1 != nullptr ? in1 + done : nullptr, step);
        if (engine != nullptr) engine->process(left, right, step);
        if (out0 != nullptr) std::memcpy(out0 + done, left, static_cast<size_t>(step) * sizeof(float));
        if (out1 != nullptr && out1 != out0)
            std::memcpy(out1 + done, right, static_cast<size_t>(step) * sizeof(float));
        done += step;
    }
}

}  // namespace

void VST2_CALL processAccumulating(AEffect*, float**, float**, int32_t) {}

void VST2_CALL processReplacing(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames) {
    try {
        PluginInstance* instance = instanceOf(effect);
        if (instance == nullptr || outputs == nullptr || sampleFrames <= 0) return;
        const float* in0 = inputs != nullptr ? inputs[0] : nullptr;
        const float* in1 = inputs != nullptr ? inputs[1] : nullptr;
        if (in1 == nullptr) in1 = in0;  // the first input feeds both strips
        float* out0 = outputs[0];
        float* out1 = outputs[1];
        // Bypassed, the inputs reach the outputs by the same copies and the
        // strip is left alone: its memories hold still, and knob changes wait
        // in the engine for the next processed block.
        VocalEngine* engine = instance->bypassed.load(std::memory_order_relaxed) ? nullptr : &instance->engine;

        if (canProcessInPlace(in0, in1, out0, out1)) {
            copyOrClear(out0, in0, sampleFrames);
            copyOrClear(out1, in1, sampleFrames);
            if (engine != nullptr) engine->process(out0, out1, sampleFrames);
        } else {
            processThroughScratch(engine, in0, in1, out0, out1, sampleFrames);
        }
    } catch (...) {
    }
}

}  // namespace orvik
