#pragma once

#include "orvikvocal/editor/EditorState.h"

namespace orvik {

// True where this build has a real editor window (Windows). Elsewhere the
// plug-in does not claim an editor and the functions below do nothing.
bool editorSupported() noexcept;

// Fills state.knobs from state.width/height.
void layoutKnobs(EditorState& state) noexcept;

// Registers the window class if needed and creates the editor as a child of
// state.parentWindow. Returns false when no window was created.
bool openEditorWindow(EditorState& state) noexcept;

// Destroys the window if one exists and clears state.window. May be called on
// any thread: the window is destroyed on its own thread, and once this returns
// no message of the window reaches `state`, which the caller may then free.
void closeEditorWindow(EditorState& state) noexcept;

// Requests a repaint of the whole window without erasing.
void invalidateEditorWindow(EditorState& state) noexcept;

}  // namespace orvik
