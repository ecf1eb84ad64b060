#pragma once

#include <cstdint>

namespace orvik {

// What the editor needs from the plug-in it belongs to, whatever the plug-in format: the knob
// values it shows and turns, and the host's edit gestures around a turn. Each format's skin
// implements it (VST 2.4: the engine plus audioMaster calls; VST3: the engine plus the component
// handler; and so on). Called on the thread that drives the editor (the host's UI thread).
class EditorHost {
public:
    virtual float knobValue(int32_t index) const noexcept = 0;
    // `value` is already in 0..1. Stores it so that the sound and the next picture follow.
    virtual void setKnobValue(int32_t index, float value) noexcept = 0;
    virtual void beginEdit(int32_t index) noexcept = 0;
    virtual void automate(int32_t index, float value) noexcept = 0;
    virtual void endEdit(int32_t index) noexcept = 0;
    // The editor's window changed its size (a new display scale): asks the host to resize the
    // frame it holds the editor in to `width` x `height` device pixels. Returns whether the host
    // agreed; a format whose hosts follow the editor's size on their own keeps the default.
    virtual bool requestEditorSize(int32_t /*width*/, int32_t /*height*/) noexcept { return false; }

protected:
    ~EditorHost() = default;
};

}  // namespace orvik
