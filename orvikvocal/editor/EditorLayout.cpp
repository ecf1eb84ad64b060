#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/engine/KnobTable.h"

namespace orvik {

void layoutKnobs(EditorState& state) noexcept {
    constexpr int32_t kSideMargin = 72;
    constexpr int32_t kRowFromBottom = 78;
    constexpr int32_t kKnobRadius = 22;
    // One equal column per knob across the width less the margins, each knob centred in its column.
    const int32_t step = (state.width - kSideMargin) / kNumKnobs;
    const int32_t first = (state.width - kSideMargin) / (2 * kNumKnobs) + kSideMargin / 2;
    for (int32_t k = 0; k < kNumKnobs; ++k) {
        KnobLayout& knob = state.knobs[k];
        knob.x = first + k * step;
        knob.y = state.height - kRowFromBottom;
        knob.radius = kKnobRadius;
        knob.index = k;
        knob.name = knobNames[k];
    }
}

}  // namespace orvik
