#pragma once

#include <cstdint>

#include "orvikvocal/editor/EditorCallGate.h"
#include "orvikvocal/editor/EditorHost.h"
#include "orvikvocal/engine/KnobTable.h"

namespace orvik {

struct KnobLayout {
    int32_t x = 0;  // centre, editor pixels
    int32_t y = 0;
    int32_t radius = 0;
    int32_t index = 0;           // parameter index, equal to the entry's position
    const char* name = nullptr;  // entry of knobNames
};

// The editor's part of a plug-in instance. Window handles are kept as void*
// so that this record (and the logic working on it) stays free of any window system.
struct EditorState {
    // The open editor window, null while closed: the HWND on Windows, the
    // editor's X11 connection and window (EditorWindowX11.cpp) on Linux.
    void* window = nullptr;
    // What the host gave to effEditOpen: its HWND on Windows, its X11 window id on Linux.
    void* parentWindow = nullptr;
    // The plug-in's side: knob values and the host's edit gestures. Null: every knob is drawn
    // at home and the mouse changes nothing.
    EditorHost* host = nullptr;
    // The picture's size in editor units; the layout, the painter's shapes and hit tests are in
    // these units. The window is this size times `scale` (EditorScale.h), in device pixels.
    int32_t width = 560;
    int32_t height = 320;
    // Device pixels per editor unit, 1..4.
    double scale = 1.0;
    // Set once a host has chosen the scale: the window system's suggestions are ignored from then on.
    bool scaleFromHost = false;
    int32_t dragIndex = -1;
    int32_t lastMouseY = 0;  // device pixels
    bool dragging = false;
    KnobLayout knobs[kNumKnobs]{};
    // The knob values of the picture the window shows, valid once pictureShown
    // is set; idle calls repaint only when the host's values differ from these.
    float shownKnobValues[kNumKnobs]{};
    bool pictureShown = false;
    // Editor calls (idle, window procedure, close) pass it; the instance is freed through it.
    EditorCallGate gate;
};

}  // namespace orvik
