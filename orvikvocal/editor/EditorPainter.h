#pragma once

// What the editor draws, free of Win32: paintEditor walks the picture in
// drawing order and hands each shape to a canvas. The window draws through a
// GDI canvas into its off-screen bitmap; tests record the shapes.
//
// The picture is described in editor units and handed to the canvas in device
// pixels at the state's scale: every shape, text and orb pixel is worked out
// at the target size, nothing is drawn small and stretched. At scale 1 units
// and pixels are the same.

#include <cstdint>

#include "orvikvocal/editor/EditorState.h"

namespace orvik {

struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    friend bool operator==(Rgb a, Rgb b) noexcept { return a.r == b.r && a.g == b.g && a.b == b.b; }
    friend bool operator!=(Rgb a, Rgb b) noexcept { return !(a == b); }
};

// GDI's bounding-box convention: right and bottom excluded.
struct PixelRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct FontSpec {
    const char16_t* face;
    int32_t height;  // cell height in pixels
    int32_t weight;  // 400 regular, 700 bold
};

class EditorCanvas {
public:
    // Solid fill, no outline.
    virtual void fillRect(const PixelRect& box, Rgb colour) noexcept = 0;
    // Outline only (hollow brush), corners rounded by an ellipse of the given size.
    virtual void outlineRoundRect(const PixelRect& box, int32_t cornerWidth, int32_t cornerHeight, int32_t penWidth,
                                  Rgb colour) noexcept = 0;
    // Filled ellipse with a 1-pixel outline of the same colour.
    virtual void fillEllipse(const PixelRect& box, Rgb colour) noexcept = 0;
    virtual void setPixel(int32_t x, int32_t y, Rgb colour) noexcept = 0;
    virtual void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t penWidth, Rgb colour) noexcept = 0;
    // One line of text, transparent background, centred horizontally and
    // top-aligned in the box. `text` is zero-terminated UTF-16.
    virtual void text(const char16_t* text, const PixelRect& box, const FontSpec& font, Rgb colour) noexcept = 0;

protected:
    ~EditorCanvas() = default;
};

struct PixelPoint {
    int32_t x;
    int32_t y;
};

// The value ring's colour for a knob value; values outside 0..1 take the end colours.
Rgb knobRingColour(float value) noexcept;

// Where the pointer of a knob with the given radius (editor units) ends when
// drawn from device pixel (x, y) at the given scale: straight up at 0.5, swept
// 140 degrees either side at 0 and 1.
PixelPoint knobPointerEnd(int32_t x, int32_t y, int32_t radius, float value, double scale = 1.0) noexcept;

constexpr int32_t kOrbRadius = 48;
constexpr int32_t kOrbCentreY = 88;

// Colour of the orb at offset (dx, dy), in editor units, from the centre of its
// middle pixel; false outside the disc. At scale 1 the offsets are whole.
bool orbColourAt(double dx, double dy, Rgb& colour) noexcept;
inline bool orbPixelColour(int32_t dx, int32_t dy, Rgb& colour) noexcept { return orbColourAt(dx, dy, colour); }

// The knob values a picture shows: the engine's, or home for every knob while
// no engine is attached.
struct KnobValues {
    float value[kNumKnobs];
};
KnobValues editorKnobValues(const EditorState& state) noexcept;

// Draws the whole editor picture, in order, for the given knob values.
void paintEditor(const EditorState& state, const KnobValues& values, EditorCanvas& canvas) noexcept;
// The same for the current knob values.
void paintEditor(const EditorState& state, EditorCanvas& canvas) noexcept;

// Paints the current knob values and records them as what the window shows.
// The values are read once, before drawing: a change that lands while the
// picture is drawn leaves the picture stale, and the next idle repaints it.
// True when the picture differs from the one shown before (or is the first).
bool paintEditorPicture(EditorState& state, EditorCanvas& canvas) noexcept;

// True when the window shows no picture yet, or one of other knob values than
// the engine now holds (host automation, effSetChunk, a drag).
bool editorPictureIsStale(const EditorState& state) noexcept;

}  // namespace orvik
