// Placeholder until the editor lands: no window anywhere.
#include "EditorWindow.h"

namespace orvik {

bool editorSupported() noexcept { return false; }

void layoutKnobs(EditorState&) noexcept {}

bool openEditorWindow(EditorState&) noexcept { return false; }

void closeEditorWindow(EditorState& state) noexcept { state.window = nullptr; }

void invalidateEditorWindow(EditorState&) noexcept {}

}  // namespace orvik
