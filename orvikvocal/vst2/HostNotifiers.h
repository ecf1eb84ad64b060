#pragma once

#include <cstdint>

#include "orvikvocal/editor/EditorHost.h"

struct AEffect;

namespace orvik {

// The editor's side of a VST 2.4 instance: knob values from and to the engine, and a knob gesture
// told to the host as one host call each (audioMasterBeginEdit, audioMasterAutomate,
// audioMasterEndEdit), as is a new editor size (audioMasterSizeWindow); each does nothing when
// the instance or its host callback is null.
// Called on the UI thread.
class Vst2EditorHost final : public EditorHost {
public:
    explicit Vst2EditorHost(AEffect& effect) noexcept : effect(effect) {}

    float knobValue(int32_t index) const noexcept override;
    void setKnobValue(int32_t index, float value) noexcept override;
    void beginEdit(int32_t index) noexcept override;
    void automate(int32_t index, float value) noexcept override;
    void endEdit(int32_t index) noexcept override;
    bool requestEditorSize(int32_t width, int32_t height) noexcept override;

private:
    AEffect& effect;
};

}  // namespace orvik
