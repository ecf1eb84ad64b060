#include "orvikvocal/editor/EditorInput.h"

#include <cstdlib>


namespace orvik {

namespace {

float clampUnit(float value) noexcept {
    if (!(value > 0.0f)) return 0.0f;  // also catches NaN
    return value < 1.0f ? value : 1.0f;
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
    for (int32_t k = 0; k < kNumKnobs; ++k) {
        const KnobLayout& knob = state.knobs[k];
        // 64-bit: a captured drag can report points far outside the window.
        const int64_t dx = int64_t{x} - knob.x;
        const int64_t dy = int64_t{y} - knob.y;
        const int64_t reach = int64_t{knob.radius} + kKnobHitMargin;
        if (dx * dx + dy * dy <= reach * reach) return k;
    }
    return -1;
}

void editorMouseDown(EditorState& state, EditorWindowActions& window, MousePoint point) noexcept {
    if (state.host == nullptr) return;
    const int32_t index = knobAt(state, point.x, point.y);
    if (index < 0) return;
    // A press without the previous release (lost message) closes the old gesture first.
    if (state.dragging) endDrag(state);
    state.dragging = true;
    state.dragIndex = index;
    state.lastMouseY = point.y;
    window.captureMouse();
    state.host->beginEdit(index);
}

void editorMouseMove(EditorState& state, EditorWindowActions& window, MousePoint point) noexcept {
    if (!state.dragging || state.dragIndex < 0 || state.host == nullptr) return;
    // Relative: each pixel of upward travel adds kDragValuePerPixel, whatever the start point.
    const float delta = static_cast<float>(state.lastMouseY - point.y) * kDragValuePerPixel;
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
    state.host->beginEdit(index);
    state.host->setKnobValue(index, kKnobHome);
    state.host->automate(index, kKnobHome);
    state.host->endEdit(index);
    window.repaint();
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
