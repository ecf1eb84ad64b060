#pragma once

#include <cairo.h>

#include "orvikvocal/editor/EditorPainter.h"

namespace orvik {

// Draws editor shapes with Cairo into an image surface (RGB24 or ARGB32), in
// GDI's geometry, so that every pixel a shape covers wholly has the colour the
// GDI picture has there; edges are anti-aliased where GDI's are not:
//   - rectangles and ellipses fill their box, right and bottom edges excluded;
//   - an outline or a line of odd width runs through pixel centres, one of
//     even width along the pixel edges up and left of them, as GDI's pens do;
//   - single pixels are written straight into the surface's memory;
//   - text is centred in its box and hangs from its top. The face is found
//     through fontconfig, so a face that is not installed ("Segoe UI") falls
//     back to the desktop's sans face. The height is GDI's cell height
//     (ascent plus descent); weights from 600 up are drawn bold.
class CairoCanvas final : public EditorCanvas {
public:
    explicit CairoCanvas(cairo_surface_t* image) noexcept;
    ~CairoCanvas();
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    void fillRect(const PixelRect& box, Rgb colour) noexcept override;
    void outlineRoundRect(const PixelRect& box, int32_t cornerWidth, int32_t cornerHeight, int32_t penWidth,
                          Rgb colour) noexcept override;
    void fillEllipse(const PixelRect& box, Rgb colour) noexcept override;
    void setPixel(int32_t x, int32_t y, Rgb colour) noexcept override;
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t penWidth, Rgb colour) noexcept override;
    void text(const char16_t* text, const PixelRect& box, const FontSpec& font, Rgb colour) noexcept override;

private:
    // Hands pixels written directly back to Cairo before it draws again.
    void endPixelRun() noexcept;
    void useColour(Rgb colour) noexcept;

    cairo_surface_t* image;
    cairo_t* cr;
    int32_t width;
    int32_t height;
    // Set while a run of setPixel calls writes into the surface's memory.
    unsigned char* pixels = nullptr;
    PixelRect written{};
};

}  // namespace orvik
