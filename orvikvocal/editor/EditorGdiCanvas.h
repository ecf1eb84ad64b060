#pragma once

#include <windows.h>

#include "orvikvocal/editor/EditorPainter.h"

namespace orvik {

// Draws editor shapes with GDI into a device context. Every pen, brush and
// font is created for its shape, selected, used, deselected and deleted, so
// the context is left exactly as it was given.
class GdiCanvas final : public EditorCanvas {
public:
    explicit GdiCanvas(HDC dc) noexcept : dc(dc) {}

    void fillRect(const PixelRect& box, Rgb colour) noexcept override;
    void outlineRoundRect(const PixelRect& box, int32_t cornerWidth, int32_t cornerHeight, int32_t penWidth,
                          Rgb colour) noexcept override;
    void fillEllipse(const PixelRect& box, Rgb colour) noexcept override;
    void setPixel(int32_t x, int32_t y, Rgb colour) noexcept override;
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t penWidth, Rgb colour) noexcept override;
    void text(const char16_t* text, const PixelRect& box, const FontSpec& font, Rgb colour) noexcept override;

private:
    HDC dc;
};

// Paints the editor for `state` into `windowDc`: the picture is built in an
// off-screen bitmap and copied in one BitBlt, so the window never shows a
// half-drawn frame. Records the knob values painted as the ones shown.
void paintEditorWindow(HDC windowDc, EditorState& state) noexcept;

}  // namespace orvik
