#pragma once

// The editor's mouse rules, free of Win32: hit test, drag, release and
// double-click home. The window procedure decodes the message and calls these;
// the window-side effects (capture, repaint) come back through EditorWindowActions.

#include <cstdint>

#include "orvikvocal/editor/EditorState.h"

namespace orvik {

// Window-side effects of a gesture, in the order the rules ask for them.
class EditorWindowActions {
public:
    virtual void captureMouse() noexcept = 0;
    virtual void releaseMouse() noexcept = 0;
    virtual void repaint() noexcept = 0;  // whole window, without erasing

protected:
    ~EditorWindowActions() = default;
};

struct MousePoint {
    int32_t x;
    int32_t y;
};

constexpr float kDragValuePerPixel = 0.005f;
constexpr int32_t kKnobHitMargin = 6;  // the active circle reaches this far past the knob

// A mouse message's lParam: x in the low 16 bits, y in the next 16, each signed,
// so positions left of or above the window (during a captured drag) stay negative.
MousePoint mousePointFromLParam(intptr_t lParam) noexcept;

// The first knob whose active circle (radius + kKnobHitMargin) holds the point, or -1.
int32_t knobAt(const EditorState& state, int32_t x, int32_t y) noexcept;

void editorMouseDown(EditorState& state, EditorWindowActions& window, MousePoint point) noexcept;
void editorMouseMove(EditorState& state, EditorWindowActions& window, MousePoint point) noexcept;
void editorMouseUp(EditorState& state, EditorWindowActions& window) noexcept;
void editorDoubleClick(EditorState& state, EditorWindowActions& window, MousePoint point) noexcept;

// The window lost the capture or is going away while a drag runs: close the
// host's edit gesture so that every begin-edit gets its end-edit.
void editorDragInterrupted(EditorState& state) noexcept;

}  // namespace orvik
