#include "orvikvocal/editor/EditorInput.h"

#include <cstdlib>

namespace orvik {

namespace {

float clampUnit(float value) noexcept {
    if (!(value > 0.0f)) return 0.0f;  // also catches NaN
    return value < 1.0f ? value : 1.0f;
}

// One whole edit gesture: begin-edit, the new value, automate, end-edit, repaint.
void setKnobInOneGesture(EditorState& state, EditorWindowActions& window, int32_t index, float value) noexcept {
    state.host->beginEdit(index);
    state.host->setKnobValue(index, value);
    state.host->automate(index, value);
    state.host->endEdit(index);
    window.repaint();
}

void endDrag(EditorState& state) noexcept {
    if (state.host != nullptr && state.dragIndex >= 0) state.host->endEdit(state.dragIndex);
    state.dragging = false;
    state.dragIndex = -1;
}

}  // namespace

MousePoint mousePointFromLParam(intptr_t lParam) noexcept {
    const auto bits = static_cast<uint32_t>(static_cast<uintptr_t>(lParam));
    return {static_cast<int16_t>(bits & 0xFFFFu), static_cast<int16_t>(bits >> 16)};
}

int32_t knobAt(const EditorState& state, int32_t x, int32_t y) noexcept {
    // In editor units. Exact in double at every scale for the window's 16-bit
    // coordinates; at scale 1 the same as the test in whole pixels.
    const double ux = x / state.scale;
    const double uy = y / state.scale;
    for (int32_t k = 0; k < kNumKnobs; ++k) {
        const KnobLayout& knob = state.knobs[k];
        const double dx = ux - knob.x;
        const double dy = uy - knob.y;
        const double reach = static_cast<double>(knob.radius) + kKnobHitMargin;
        if (dx * dx + dy * dy <= reach * reach) return k;
    }
    return -1;
}

void editorMouseDown(EditorState& state, EditorWindowActions& window, MousePoint point,
                     MouseModifiers modifiers) noexcept {
    if (state.host == nullptr) return;
    const int32_t index = knobAt(state, point.x, point.y);
    if (index < 0) return;
    // A press without the previous release (lost message) closes the old gesture first.
    if (state.dragging) {
        endDrag(state);
        if (modifiers.control) window.releaseMouse();  // no new drag takes the capture over
    }
    if (modifiers.control) {
        setKnobInOneGesture(state, window, index, kKnobHome);
        return;
    }
    state.dragging = true;
    state.dragIndex = index;
    state.lastMouseY = point.y;
    window.captureMouse();
    state.host->beginEdit(index);
}

void editorMouseMove(EditorState& state, EditorWindowActions& window, MousePoint point,
                     MouseModifiers modifiers) noexcept {
    if (!state.dragging || state.dragIndex < 0 || state.host == nullptr) return;
    // Relative: each editor unit of upward travel adds kDragValuePerUnit, whatever the start
    // point. The division is exact at scale 1.
    float delta = static_cast<float>(state.lastMouseY - point.y) * kDragValuePerUnit / static_cast<float>(state.scale);
    if (modifiers.shift) delta *= kFineDragFactor;
    state.lastMouseY = point.y;
    const int32_t index = state.dragIndex;
    const float value = clampUnit(state.host->knobValue(index) + delta);
    state.host->setKnobValue(index, value);
    state.host->automate(index, value);
    window.repaint();
}

void editorMouseUp(EditorState& state, EditorWindowActions& window) noexcept {
    if (!state.dragging) return;
    endDrag(state);
    window.releaseMouse();
}

void editorDoubleClick(EditorState& state, EditorWindowActions& window, MousePoint point) noexcept {
    if (state.host == nullptr) return;
    const int32_t index = knobAt(state, point.x, point.y);
    if (index < 0) return;
    setKnobInOneGesture(state, window, index, kKnobHome);
}

bool editorWheel(EditorState& state, EditorWindowActions& window, MousePoint point, double notches,
                 MouseModifiers modifiers) noexcept {
    if (state.host == nullptr) return false;
    // The drag owns the gesture; a second one inside it would confuse the host's undo.
    if (state.dragging) return true;
    const int32_t index = knobAt(state, point.x, point.y);
    if (index < 0) return false;
    const float step = modifiers.shift ? kFineWheelValuePerNotch : kWheelValuePerNotch;
    const float current = state.host->knobValue(index);
    const float value = clampUnit(current + static_cast<float>(notches) * step);
    // Each gesture is an undo step in many hosts: none for a knob already at its end.
    if (value != current) setKnobInOneGesture(state, window, index, value);
    return true;
}

bool DoubleClickDetector::isDoubleClick(uint32_t timeMillis, MousePoint point) noexcept {
    // Unsigned difference: correct across the wrap of the event clock.
    const bool doubleClick = havePress && timeMillis - pressTime <= kDoubleClickMillis &&
                             std::abs(int64_t{point.x} - pressPoint.x) <= kDoubleClickSlop &&
                             std::abs(int64_t{point.y} - pressPoint.y) <= kDoubleClickSlop;
    havePress = !doubleClick;
    pressTime = timeMillis;
    pressPoint = point;
    return doubleClick;
}

void editorDragInterrupted(EditorState& state) noexcept {
    if (state.dragging) endDrag(state);
}

}  // namespace orvik
