// Builds with neither Win32 nor the X11 editor (VOCAL_X11_EDITOR off) have no
// editor window: the plug-in claims no editor and these do nothing. The layout,
// input and painting rules still build and are tested.
#include "orvikvocal/editor/EditorWindow.h"

namespace orvik {

bool editorSupported() noexcept { return false; }

double detectEditorScale(void*) noexcept { return 1.0; }

void resizeEditorWindow(EditorState&) noexcept {}

bool openEditorWindow(EditorState&) noexcept { return false; }

void closeEditorWindow(EditorState& state) noexcept { state.window = nullptr; }

void* editorNativeWindow(const EditorState&) noexcept { return nullptr; }

void idleEditorWindow(EditorState&) noexcept {}

void setEditorWindowVisible(EditorState&, bool) noexcept {}

int editorConnectionFd(const EditorState&) noexcept { return -1; }

}  // namespace orvik
