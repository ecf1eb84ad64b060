/*
 * Connects the editor to the plug-in's core and to the host. Knob reads and writes go straight to
 * the core, while gestures and size requests go through one helper to the host callback. The
 * instance is looked up from the effect record on each call, so clearing the record's object cuts
 * the editor off from both.
 */
#include "orvikvocal/vst2/HostNotifiers.h"

#include "orvikvocal/vst2/PluginInstance.h"

namespace orvik {

namespace {

// A missing instance, a missing callback and a throwing host all give 0, the same as a host that
// answers 0.
intptr_t callHost(AEffect* effect, int32_t opcode, int32_t index, float opt, intptr_t value = 0) noexcept {
    PluginInstance* instance = instanceOf(effect);
    if (instance == nullptr || instance->hostCallback == nullptr) return 0;
    try {
        return instance->hostCallback(&instance->effect, opcode, index, value, nullptr, opt);
    } catch (...) {
        // A host that throws back into us must not unwind through the editor's window procedure.
        return 0;
    }
}

}  // namespace

float Vst2EditorHost::knobValue(int32_t index) const noexcept {
    PluginInstance* instance = instanceOf(&effect);
    return instance != nullptr ? instance->core.knob(index) : kKnobHome;
}

void Vst2EditorHost::setKnobValue(int32_t index, float value) noexcept {
    if (PluginInstance* instance = instanceOf(&effect)) instance->core.setKnob(index, value);
}

void Vst2EditorHost::beginEdit(int32_t index) noexcept { callHost(&effect, audioMasterBeginEdit, index, 0.0f); }

// Only informs the host; the engine's knob changes through setKnobValue.
void Vst2EditorHost::automate(int32_t index, float value) noexcept {
    callHost(&effect, audioMasterAutomate, index, value);
}

void Vst2EditorHost::endEdit(int32_t index) noexcept { callHost(&effect, audioMasterEndEdit, index, 0.0f); }

bool Vst2EditorHost::requestEditorSize(int32_t width, int32_t height) noexcept {
    return callHost(&effect, audioMasterSizeWindow, width, 0.0f, height) != 0;
}

}  // namespace orvik
