#include "orvikvocal/host/HostNotifiers.h"

#include "orvikvocal/host/PluginInstance.h"

namespace orvik {

namespace {

void callHost(AEffect* effect, int32_t opcode, int32_t index, float opt) noexcept {
    PluginInstance* instance = instanceOf(effect);
    if (instance == nullptr || instance->hostCallback == nullptr) return;
    try {
        instance->hostCallback(&instance->effect, opcode, index, 0, nullptr, opt);
    } catch (...) {
        // A host that throws back into us must not unwind through the editor's window procedure.
    }
}

}  // namespace

void notifyBeginEdit(AEffect* effect, int32_t index) noexcept {
    callHost(effect, audioMasterBeginEdit, index, 0.0f);
}

void notifyAutomate(AEffect* effect, int32_t index, float value) noexcept {
    callHost(effect, audioMasterAutomate, index, value);
}

void notifyEndEdit(AEffect* effect, int32_t index) noexcept {
    callHost(effect, audioMasterEndEdit, index, 0.0f);
}

}  // namespace orvik
