#pragma once

#include <cstdint>
#include <memory>

#include "orvikvocal/vst2/Vst2Interface.h"

namespace reliability {

// What a host does with the plug-in's editor: open it in a frame of its own, move the mouse over
// it, idle it and close it. All calls come from the host's user-interface thread, which is also
// the thread that created the driver.
class EditorDriver {
public:
    virtual ~EditorDriver() = default;

    // effEditGetRect, a host frame of that size and effEditOpen into it. False when no editor
    // window was created (the frame is gone again then).
    virtual bool open(AEffect* effect) = 0;
    // effEditClose, then the host destroys its frame. With parentFirst the frame goes first, as
    // hosts do that tear down their window before telling the plug-in.
    virtual void close(AEffect* effect, bool parentFirst) = 0;
    // The instance was closed (effClose) with the editor open: only the host frame is left to go.
    virtual void instanceClosed() = 0;
    virtual bool isOpen() const = 0;

    // Press on knob `knob`, move `steps` times by `pixelsPerStep` upwards (negative: down), and
    // release unless `release` is false (the gesture is then cut short by whatever comes next).
    virtual void drag(int32_t knob, int32_t steps, int32_t pixelsPerStep, bool release) = 0;
    virtual void doubleClick(int32_t knob) = 0;
    virtual void clickBesideTheKnobs() = 0;
    // effEditIdle, then the host's message loop runs until the queue is empty.
    virtual void idle(AEffect* effect) = 0;
};

// A driver for this platform, or null where the plug-in has no editor to drive.
std::unique_ptr<EditorDriver> makeEditorDriver();

}  // namespace reliability
