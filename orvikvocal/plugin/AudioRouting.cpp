// PluginCore::process: the host's buffers, in whatever arrangement it hands them over, to and
// from the engine's two in-place channels. Audio thread: nothing here allocates, locks or waits
// (the engine prepares itself on a first block that finds it unprepared, which is the one
// exception, as in any host that processes before opening the plug-in).

#include <algorithm>
#include <cstring>

#include "orvikvocal/plugin/PluginCore.h"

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

// In-place processing needs two distinct outputs, and copying the first input into the first
// output must not overwrite the second input before it is read.
bool canProcessInPlace(const float* in0, const float* in1, const float* out0, const float* out1) noexcept {
    if (out0 == nullptr || out1 == nullptr || out0 == out1) return false;
    return !(in1 == out0 && in0 != out0);
}

// Every other layout goes through two small stack buffers: inputs are read before outputs are
// written, and a missing output is simply not written. With a null second output the first
// output carries the left strip; the right strip still runs (on the second input, or the first
// when there is none) so both channels stay in step, and its result is dropped. A null engine
// passes the inputs through.
void processThroughScratch(VocalEngine* engine, const float* in0, const float* in1, float* out0, float* out1,
                           int32_t frames) noexcept {
    float left[kScratchFrames];
    float right[kScratchFrames];
    for (int32_t done = 0; done < frames;) {
        const int32_t step = std::min(kScratchFrames, frames - done);
        copyOrClear(left, in0 != nullptr ? in0 + done : nullptr, step);
        copyOrClear(right, in1 != nullptr ? in1 + done : nullptr, step);
        if (engine != nullptr) engine->process(left, right, step);
        if (out0 != nullptr) std::memcpy(out0 + done, left, static_cast<size_t>(step) * sizeof(float));
        if (out1 != nullptr && out1 != out0) std::memcpy(out1 + done, right, static_cast<size_t>(step) * sizeof(float));
        done += step;
    }
}

}  // namespace

void PluginCore::process(const float* in0, const float* in1, float* out0, float* out1, int32_t frames) noexcept {
    if (frames <= 0) return;
    if (in1 == nullptr) in1 = in0;  // the first input feeds both strips
    VocalEngine* strip = isBypassed() ? nullptr : &engine;
    if (canProcessInPlace(in0, in1, out0, out1)) {
        copyOrClear(out0, in0, frames);
        copyOrClear(out1, in1, frames);
        if (strip != nullptr) strip->process(out0, out1, frames);
    } else {
        processThroughScratch(strip, in0, in1, out0, out1, frames);
    }
}

}  // namespace orvik
