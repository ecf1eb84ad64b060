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
// any thread: the window is destroyed on its own thread, and once this returns
// no message of the window reaches `state`, which the caller may then free.
void closeEditorWindow(EditorState& state) noexcept;

// effEditIdle: brings the window up to date without waiting for anything.
// It repaints only when the picture is stale (editorPictureIsStale) or, on
// X11, the window was exposed; X11 also handles the window's pending events
// here, since the host runs no event loop for the editor's own connection.
void idleEditorWindow(EditorState& state) noexcept;

}  // namespace orvik
