#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/host/KnobNames.h"

namespace orvik {

static_assert(sizeof(EditorState::knobs) / sizeof(KnobLayout) == kKnobNameCount, "one layout entry per knob");

void layoutKnobs(EditorState& state) noexcept {
    constexpr int32_t kSideMargin = 72;
    constexpr int32_t kRowFromBottom = 78;
    constexpr int32_t kKnobRadius = 22;
    // Eight equal columns across the width less the margins, each knob centred in its column.
    const int32_t step = (state.width - kSideMargin) / 8;
    const int32_t first = (state.width - kSideMargin) / 16 + kSideMargin / 2;
    for (int32_t k = 0; k < kKnobNameCount; ++k) {
        KnobLayout& knob = state.knobs[k];
        knob.x = first + k * step;
        knob.y = state.height - kRowFromBottom;
        knob.radius = kKnobRadius;
        knob.index = k;
        knob.name = knobNames[k];
    }
}

}  // namespace orvik
