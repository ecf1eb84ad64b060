// run: the host's control ports become knob changes and the bypass switch at the start of each
// block, as VST 2.4 knob changes land at the next block; then the audio goes through the core.
// Audio thread: nothing here allocates, locks or waits.

#include "orvikvocal/lv2/Lv2Instance.h"

namespace orvik::lv2 {

namespace {

void applyKnobPorts(Lv2Instance& instance) noexcept {
    for (uint32_t k = 0; k < kKnobPorts; ++k) {
        const float* port = instance.knobPorts[k];
        if (port == nullptr) continue;
        const float value = *port;
        // A NaN never equals the last value; the core ignores it.
        if (instance.knobPortApplied[k] && value == instance.appliedKnobPorts[k]) continue;
        instance.appliedKnobPorts[k] = value;
        instance.knobPortApplied[k] = true;
        instance.core.setKnob(static_cast<int32_t>(k), value);
    }
}

// lv2:toggled: at or below zero is off. Unconnected, or not a number, the plug-in stays enabled.
bool hostEnabled(const float* port) noexcept { return port == nullptr || !(*port <= 0.0f); }

}  // namespace

void runInstance(Lv2Instance& instance, uint32_t frames) noexcept {
    applyKnobPorts(instance);
    instance.core.setBypassed(!hostEnabled(instance.enabledPort));
    if (frames == 0) return;
    // PluginCore takes frame counts as int32; a larger block goes through in parts.
    constexpr uint32_t kMaxStep = 1u << 30;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t step = frames - done < kMaxStep ? frames - done : kMaxStep;
        auto at = [done](auto* buffer) { return buffer != nullptr ? buffer + done : buffer; };
        instance.core.process(at(instance.audioIn[0]), at(instance.audioIn[1]), at(instance.audioOut[0]),
                              at(instance.audioOut[1]), static_cast<int32_t>(step));
        done += step;
    }
}

}  // namespace orvik::lv2
