/*
 * Keeps the editor's own copy of the knob port values and moves changes between it and the LV2
 * host. Values from the host come in through portEvent and are only stored, so they are not echoed
 * back. Turns in the editor go through setKnobValue, which stores them and also writes the port.
 */
#include "orvikvocal/lv2/Lv2EditorHost.h"

#include <cstring>

namespace orvik::lv2 {

namespace {

bool isKnob(int32_t index) noexcept { return index >= 0 && isKnobPort(static_cast<uint32_t>(index)); }

}  // namespace

Lv2EditorHost::Lv2EditorHost(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch) noexcept
    : write(write), controller(controller), touch(touch) {
    // Until the host sends the ports' values, the knobs show their defaults.
    for (float& value : values) value = kKnobHome;
}

void Lv2EditorHost::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) noexcept {
    if (!isKnobPort(port) || format != 0 || size != sizeof(float) || buffer == nullptr) return;
    float value = 0.0f;
    std::memcpy(&value, buffer, sizeof value);
    // What the picture can show; the plug-in clamps the same way.
    if (value != value) return;
    // A value of 1.2 is kept as 1 and -0.1 as 0.
    values[port] = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

float Lv2EditorHost::knobValue(int32_t index) const noexcept { return isKnob(index) ? values[index] : kKnobHome; }

void Lv2EditorHost::setKnobValue(int32_t index, float value) noexcept {
    if (!isKnob(index)) return;
    // Stored before the write, so knobValue gives the new value even when there is no write
    // function.
    values[index] = value;
    if (write != nullptr) write(controller, static_cast<uint32_t>(index), sizeof value, 0, &value);
}

void Lv2EditorHost::beginEdit(int32_t index) noexcept {
    if (isKnob(index) && touch != nullptr && touch->touch != nullptr)
        touch->touch(touch->handle, static_cast<uint32_t>(index), true);
}

void Lv2EditorHost::endEdit(int32_t index) noexcept {
    if (isKnob(index) && touch != nullptr && touch->touch != nullptr)
        touch->touch(touch->handle, static_cast<uint32_t>(index), false);
}

}  // namespace orvik::lv2
