#pragma once

#include "orvikvocal/editor/EditorState.h"

namespace orvik {

// True where this build has a real editor window (Win32 on Windows, X11 on
// Linux). Elsewhere the plug-in does not claim an editor and the functions
// below do nothing.
bool editorSupported() noexcept;

// Fills state.knobs from state.width/height.
void layoutKnobs(EditorState& state) noexcept;

// Creates the editor as a child of state.parentWindow (on Windows after
// registering the window class if needed). Returns false when no window was created.
bool openEditorWindow(EditorState& state) noexcept;

// Destroys the window if one exists and clears state.window. May be called on
// any thread: the window is destroyed on its own thread, and once this returns
// no message of the window reaches `state`, which the caller may then free.
void closeEditorWindow(EditorState& state) noexcept;

// The open window as the window system names it (an HWND, an X11 window id), for hosts that
// embed it; null while no window is open.
void* editorNativeWindow(const EditorState& state) noexcept;

// effEditIdle: brings the window up to date without waiting for anything.
// It repaints only when the picture is stale (editorPictureIsStale) or, on
// X11, the window was exposed; X11 also handles the window's pending events
// here, since the host runs no event loop for the editor's own connection.
void idleEditorWindow(EditorState& state) noexcept;

}  // namespace orvik
