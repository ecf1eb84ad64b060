#pragma once

#include <cstdint>

struct AEffect;

namespace orvik {

// Tell the host about a knob gesture made in the editor. Each makes one host
// call (audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit) and does
// nothing when the effect, its instance or the host callback is null.
// Called on the UI thread; these are what EditorState's hooks point at.
void notifyBeginEdit(AEffect* effect, int32_t index) noexcept;
void notifyAutomate(AEffect* effect, int32_t index, float value) noexcept;
void notifyEndEdit(AEffect* effect, int32_t index) noexcept;

}  // namespace orvik
