#pragma once

// The editor's mouse rules, free of Win32: hit test, drag (Shift for fine),
// release, wheel, and double-click or Ctrl+click home. The window procedure
// decodes the message and calls these; the window-side effects (capture,
// repaint) come back through EditorWindowActions.
//
// Points are in device pixels of the window; the rules divide them by the
// state's scale, so hit tests follow the drawn knobs and a drag covers a
// knob's range in 200 editor units whatever the scale.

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

// The modifier keys held when a mouse event happened.
struct MouseModifiers {
    bool shift = false;
    bool control = false;
};

constexpr float kDragValuePerUnit = 0.005f;
constexpr float kFineDragFactor = 0.1f;       // Shift held: ten times finer
constexpr float kWheelValuePerNotch = 0.02f;  // 1/50 of the range
constexpr float kFineWheelValuePerNotch = 0.002f;
constexpr int32_t kKnobHitMargin = 6;  // the active circle reaches this far past the knob, editor units

// A mouse message's lParam: x in the low 16 bits, y in the next 16, each signed,
// so positions left of or above the window (during a captured drag) stay negative.
MousePoint mousePointFromLParam(intptr_t lParam) noexcept;

// The first knob whose active circle (radius + kKnobHitMargin) holds the
// point (device pixels), or -1.
int32_t knobAt(const EditorState& state, int32_t x, int32_t y) noexcept;

// Left button pressed: starts a drag on the knob under the point; with Control
// held, sends that knob home instead, as a double-click does.
void editorMouseDown(EditorState& state, EditorWindowActions& window, MousePoint point,
                     MouseModifiers modifiers = {}) noexcept;
// One drag step: the vertical travel since the last step, ten times finer while
// Shift is held. Relative, so pressing or releasing Shift mid-drag continues
// from the current value.
void editorMouseMove(EditorState& state, EditorWindowActions& window, MousePoint point,
                     MouseModifiers modifiers = {}) noexcept;
void editorMouseUp(EditorState& state, EditorWindowActions& window) noexcept;
void editorDoubleClick(EditorState& state, EditorWindowActions& window, MousePoint point) noexcept;

// The wheel turned by `notches` (positive away from the user) over the point:
// the knob under it moves by kWheelValuePerNotch per notch (Shift:
// kFineWheelValuePerNotch), clamped to 0..1, framed by begin-edit and end-edit
// like a drag. A turn that leaves the value where it is (a knob at its end)
// tells the host nothing. Returns false when the point is over no knob, so that
// the window system may pass the wheel on; a wheel during a drag is swallowed.
bool editorWheel(EditorState& state, EditorWindowActions& window, MousePoint point, double notches,
                 MouseModifiers modifiers) noexcept;

// Window systems without a double-click message (X11) tell a double-click from
// two presses: the second press of the left button within kDoubleClickMillis
// of the first and within kDoubleClickSlop pixels of it, either way, is a
// double-click and is handled as one instead of as a press. A press that
// completed a double-click does not start another with the press after it.
constexpr uint32_t kDoubleClickMillis = 400;
constexpr int32_t kDoubleClickSlop = 4;

class DoubleClickDetector {
public:
    // `timeMillis` is the window system's event time; it may wrap around.
    bool isDoubleClick(uint32_t timeMillis, MousePoint point) noexcept;
    void reset() noexcept { havePress = false; }

private:
    bool havePress = false;
    uint32_t pressTime = 0;
    MousePoint pressPoint{0, 0};
};

// The window lost the capture or is going away while a drag runs: close the
// host's edit gesture so that every begin-edit gets its end-edit.
void editorDragInterrupted(EditorState& state) noexcept;

}  // namespace orvik
