#pragma once

#include <cstdint>

#include <lv2/ui/ui.h>

#include "orvikvocal/editor/EditorHost.h"
#include "orvikvocal/lv2/PortMap.h"

namespace orvik::lv2 {

// The editor's side of an LV2 UI, which never sees the plug-in instance: the knob values are the
// control port values the host sends (port_event), a turn is a port write through the host's
// write function, and a gesture's begin and end are ui:touch calls when the host offers them.
// UI thread.
class Lv2EditorHost final : public EditorHost {
public:
    Lv2EditorHost(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch) noexcept;

    // port_event: a float (format 0) for a knob port; anything else is not the editor's.
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) noexcept;

    float knobValue(int32_t index) const noexcept override;
    void setKnobValue(int32_t index, float value) noexcept override;
    void beginEdit(int32_t index) noexcept override;
    // The port write of setKnobValue is the host's automation already.
    void automate(int32_t, float) noexcept override {}
    void endEdit(int32_t index) noexcept override;

private:
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch;  // null when the host offers no ui:touch
    float values[kKnobPorts];
};

}  // namespace orvik::lv2
