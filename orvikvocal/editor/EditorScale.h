#pragma once

// The editor's display scale: how many device pixels one editor unit covers, where the factor
// comes from and what a change does to an open window.
//
// Sources, in order of precedence: a host's explicit call (a plug-in format's scale request)
// wins for the rest of the instance's life; until one comes, the window system's setting is
// used (Windows: the DPI of the host's window or the system; X11: Xft.dpi, then GDK_SCALE).

#include <cstdint>

#include "orvikvocal/editor/EditorState.h"

namespace orvik {

constexpr double kMinEditorScale = 1.0;
constexpr double kMaxEditorScale = 4.0;
// The DPI that the window systems call 100 %: the picture at scale 1.
constexpr double kUnscaledDpi = 96.0;

struct PixelSize {
    int32_t width;
    int32_t height;
    friend bool operator==(PixelSize a, PixelSize b) noexcept { return a.width == b.width && a.height == b.height; }
    friend bool operator!=(PixelSize a, PixelSize b) noexcept { return !(a == b); }
};

// A length in editor units as device pixels: rounded to the nearest, halves away from zero.
int32_t scaledLength(int32_t units, double scale) noexcept;

// The window's size: the editor's size in units times its scale.
PixelSize editorPixelSize(const EditorState& state) noexcept;

enum class ScaleSource {
    host,          // a host asked for this factor
    windowSystem,  // the display's DPI or scale setting
};

// Takes a scale factor, clamped to kMinEditorScale..kMaxEditorScale. A factor that is not a
// finite positive number is refused, and so is the window system's while a host's is in force.
// When the window is open and the factor changes, the host is asked to make room for the new
// size (EditorHost::requestEditorSize), then the window is resized and repainted. Returns
// whether the factor was taken.
bool applyEditorScale(EditorState& state, double scale, ScaleSource source) noexcept;

// The X11 settings, read the same in every C locale; 0 when the text gives no usable factor.
// Xft.dpi's value, a positive number of dots per inch: 96 is scale 1.
double scaleFromXftDpi(const char* text) noexcept;
// GDK_SCALE: a positive whole number.
double scaleFromGdkScale(const char* text) noexcept;

}  // namespace orvik
