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
// any thread: the window is destroyed on its own thread (Win32) or once the
// idle call running on another thread has let go of it (X11), and once this
// returns no message of the window reaches `state`. Free `state` through its
// gate (EditorCallGate::freeWhenIdle): a close may come from inside one of the
// editor's own host calls, which still use `state` as they return.
void closeEditorWindow(EditorState& state) noexcept;

// The open window as the window system names it (an HWND, an X11 window id), for hosts that
// embed it; null while no window is open.
void* editorNativeWindow(const EditorState& state) noexcept;

// effEditIdle: brings the window up to date without waiting for anything.
// It repaints only when the picture is stale (editorPictureIsStale) or, on
// X11, the window was exposed; X11 also handles the window's pending events
// here, since the host runs no event loop for the editor's own connection.
void idleEditorWindow(EditorState& state) noexcept;

// X11: the file descriptor of the open editor's own display connection, for a host's run loop to
// watch (its events are handled by idleEditorWindow). -1 while no editor is open, and on Windows.
int editorConnectionFileDescriptor(const EditorState& state) noexcept;

}  // namespace orvik
