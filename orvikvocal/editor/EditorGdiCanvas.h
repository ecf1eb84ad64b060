#pragma once

#include <windows.h>

#include "orvikvocal/editor/EditorPainter.h"

namespace orvik {

// Draws editor shapes with GDI into a device context. Every pen, brush and
// font is created for its shape, selected, used, deselected and deleted, so
// the context is left exactly as it was given.
//
// Single pixels that follow each other along a row (the orb's, some hundred
// thousand at scale 4) are gathered and set in one SetDIBitsToDevice call per
// run rather than one SetPixelV each; they land before the next shape.
class GdiCanvas final : public EditorCanvas {
public:
    explicit GdiCanvas(HDC dc) noexcept : dc(dc) {}
    ~GdiCanvas() { flushPixels(); }
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    void fillRect(const PixelRect& box, Rgb colour) noexcept override;
    void outlineRoundRect(const PixelRect& box, int32_t cornerWidth, int32_t cornerHeight, int32_t penWidth,
                          Rgb colour) noexcept override;
    void fillEllipse(const PixelRect& box, Rgb colour) noexcept override;
    void setPixel(int32_t x, int32_t y, Rgb colour) noexcept override;
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t penWidth, Rgb colour) noexcept override;
    void text(const char16_t* text, const PixelRect& box, const FontSpec& font, Rgb colour) noexcept override;

private:
    void flushPixels() noexcept;

    HDC dc;
    static constexpr int32_t kMaxRun = 512;
    uint32_t run[kMaxRun];  // 0x00RRGGBB, as a 32-bit DIB holds them
    int32_t runX = 0;
    int32_t runY = 0;
    int32_t runLength = 0;
};

// Paints the editor for `state` into `windowDc`: the picture is built in an
// off-screen bitmap and copied in one BitBlt, so the window never shows a
// half-drawn frame. Records the knob values painted as the ones shown.
void paintEditorWindow(HDC windowDc, EditorState& state) noexcept;

}  // namespace orvik
