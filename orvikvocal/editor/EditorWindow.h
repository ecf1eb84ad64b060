#pragma once

#include "orvikvocal/editor/EditorState.h"

namespace orvik {

// True where this build has a real editor window (Win32 on Windows, X11 on
// Linux). Elsewhere the plug-in does not claim an editor and the functions
// below do nothing.
bool editorSupported() noexcept;

// Fills state.knobs from state.width/height (editor units, whatever the scale).
void layoutKnobs(EditorState& state) noexcept;

// The scale the window system suggests for an editor in `parentWindow`, or for the screen while
// there is none yet (null): on Windows the window's DPI (GetDpiForWindow, where the system has
// it) or else the system's, over 96; on X11 the Xft.dpi resource over 96, else GDK_SCALE. 1 where
// nothing says otherwise; not clamped.
double detectEditorScale(void* parentWindow) noexcept;

// Brings an open window to state.scale: resizes it to editorPixelSize and repaints it.
void resizeEditorWindow(EditorState& state) noexcept;

// Creates the editor as a child of state.parentWindow (on Windows after
// registering the window class if needed), editorPixelSize(state) large.
// Returns false when no window was created.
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

// Shows or hides the open window (nothing when none is open).
void setEditorWindowVisible(EditorState& state, bool visible) noexcept;

// The file descriptor of the open editor's own display connection (X11), which becomes readable
// when events arrive: a host that runs its own loop calls idleEditorWindow then. -1 where there is
// none (no window open, or a window system without one, as on Windows).
int editorConnectionFd(const EditorState& state) noexcept;

}  // namespace orvik
