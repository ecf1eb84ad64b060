/*
 * Draws filled boxes, outlines, ellipses, lines, centred text and single pixels into a Cairo image
 * surface, with pen placement that follows GDI. Shapes and text go through the Cairo context,
 * while setPixel writes straight into the surface's memory. Consecutive setPixel calls form a run
 * that shares one flush and one growing rectangle of touched pixels. The shape and text methods
 * start by closing that run, so Cairo learns what changed before it draws again.
 */
#include "orvikvocal/editor/EditorCairoCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvik {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Writes `text` as zero-terminated UTF-8 into `out`, cut at a whole character
// when it does not fit. An unpaired surrogate becomes U+FFFD.
void toUtf8(const char16_t* text, char* out, size_t capacity) noexcept {
    size_t used = 0;
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        char32_t c = *p;
        // Looking at p[1] stays in bounds: *p is not zero, so p[1] is at worst the terminator,
        // which fails the range test. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        char bytes[4];
        size_t n = 0;
        if (c < 0x80) {
            bytes[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        // The >= keeps one byte for the terminator, so 64 bytes hold at most 63 of text.
        if (used + n >= capacity) break;
        std::copy(bytes, bytes + n, out + used);
        used += n;
    }
    out[used] = '\0';
}

// GDI pens of odd width are centred on pixel centres, even ones on the pixel
// edge before them.
double penOffset(int32_t penWidth) noexcept { return penWidth % 2 != 0 ? 0.5 : 0.0; }

// Adds to the current path an arc of the unit circle, scaled to the two radii. Both must be above
// zero, since a zero scale cannot be inverted and puts the context into an error state.
void ellipseArc(cairo_t* cr, double cx, double cy, double rx, double ry, double from, double to) noexcept {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0.0, 0.0, 1.0, from, to);
    cairo_restore(cr);  // the path stays; only the transformation is undone
}

}  // namespace

CairoCanvas::CairoCanvas(cairo_surface_t* image) noexcept
    : image(image),
      cr(cairo_create(image)),
      width(cairo_image_surface_get_width(image)),
      height(cairo_image_surface_get_height(image)) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// The run is closed while the surface is still in use. The caller must keep its own reference to
// the image, because cairo_destroy drops the context's and the flush after it still needs the
// surface.
CairoCanvas::~CairoCanvas() {
    endPixelRun();
    cairo_destroy(cr);
    cairo_surface_flush(image);
}

// A null `pixels` means that no run is open; `written` has a meaning only during a run.
void CairoCanvas::endPixelRun() noexcept {
    if (pixels == nullptr) return;
    cairo_surface_mark_dirty_rectangle(image, written.left, written.top, written.right - written.left,
                                       written.bottom - written.top);
    pixels = nullptr;
}

void CairoCanvas::useColour(Rgb colour) noexcept {
    // n / 255 comes back as exactly n in an 8-bit surface.
    cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
}

void CairoCanvas::fillRect(const PixelRect& box, Rgb colour) noexcept {
    endPixelRun();
    if (box.right <= box.left || box.bottom <= box.top) return;
    useColour(colour);
    cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
    cairo_fill(cr);
}

void CairoCanvas::outlineRoundRect(const PixelRect& box, int32_t cornerWidth, int32_t cornerHeight, int32_t penWidth,
                                   Rgb colour) noexcept {
    endPixelRun();
    const int32_t pen = std::max(penWidth, 1);
    const double offset = penOffset(pen);
    // The outline runs along the outermost pixels of the box.
    const double x0 = box.left + offset;
    const double y0 = box.top + offset;
    // With a pen of 1, a box from 0 to 10 gives a path from 0.5 to 9.5, whose stroke covers
    // exactly pixels 0 to 9.
    const double x1 = box.right - 1 + offset;
    const double y1 = box.bottom - 1 + offset;
    if (x1 <= x0 || y1 <= y0) return;
    // The corner sizes are full diameters, so 8 gives a radius of 4, held to half the side so that
    // opposite corners cannot overlap.
    const double rx = std::min(cornerWidth / 2.0, (x1 - x0) / 2.0);
    const double ry = std::min(cornerHeight / 2.0, (y1 - y0) / 2.0);
    cairo_new_path(cr);
    if (rx > 0.0 && ry > 0.0) {
        // Clockwise from the top right, as y points down; cairo_arc itself joins each arc to the
        // one before with a straight side.
        ellipseArc(cr, x1 - rx, y0 + ry, rx, ry, -kPi / 2, 0.0);
        ellipseArc(cr, x1 - rx, y1 - ry, rx, ry, 0.0, kPi / 2);
        ellipseArc(cr, x0 + rx, y1 - ry, rx, ry, kPi / 2, kPi);
        ellipseArc(cr, x0 + rx, y0 + ry, rx, ry, kPi, 3 * kPi / 2);
        cairo_close_path(cr);
    } else {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    }
    useColour(colour);
    cairo_set_line_width(cr, pen);
    cairo_stroke(cr);
}

void CairoCanvas::fillEllipse(const PixelRect& box, Rgb colour) noexcept {
    endPixelRun();
    if (box.right <= box.left || box.bottom <= box.top) return;
    cairo_new_path(cr);
    ellipseArc(cr, (box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0, (box.right - box.left) / 2.0,
               (box.bottom - box.top) / 2.0, 0.0, 2 * kPi);
    cairo_close_path(cr);
    useColour(colour);
    cairo_fill(cr);
}

void CairoCanvas::setPixel(int32_t x, int32_t y, Rgb colour) noexcept {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const cairo_format_t format = cairo_image_surface_get_format(image);
    // Other formats lay pixels out differently, so they take the slower way through Cairo.
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
        fillRect({x, y, x + 1, y + 1}, colour);
        return;
    }
    if (pixels == nullptr) {
        cairo_surface_flush(image);  // Cairo's own drawing lands before ours
        pixels = cairo_image_surface_get_data(image);
        if (pixels == nullptr) return;
        // Right and bottom are exclusive, so the first pixel makes a 1 by 1 rectangle.
        written = {x, y, x + 1, y + 1};
    }
    // Both formats hold a pixel as a native-endian 32-bit 0xAARRGGBB.
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(image));
    auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
    // The top byte makes the pixel opaque in ARGB32, where full alpha also leaves premultiplied
    // colours unchanged; RGB24 ignores it.
    row[x] = 0xFF000000u | (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
    written.left = std::min(written.left, x);
    written.top = std::min(written.top, y);
    written.right = std::max(written.right, x + 1);
    written.bottom = std::max(written.bottom, y + 1);
}

void CairoCanvas::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t penWidth, Rgb colour) noexcept {
    endPixelRun();
    const int32_t pen = std::max(penWidth, 1);
    const double offset = penOffset(pen);
    cairo_new_path(cr);
    cairo_move_to(cr, x0 + offset, y0 + offset);
    cairo_line_to(cr, x1 + offset, y1 + offset);
    useColour(colour);
    cairo_set_line_width(cr, pen);
    // Round caps also let a line of zero length show as a dot.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void CairoCanvas::text(const char16_t* text, const PixelRect& box, const FontSpec& font, Rgb colour) noexcept {
    endPixelRun();
    if (text == nullptr || font.height <= 0) return;
    char utf8[256];
    char face[64];
    toUtf8(text, utf8, sizeof utf8);
    toUtf8(font.face, face, sizeof face);

    cairo_save(cr);
    cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL,
                           font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // Cairo sizes the em; scale it so that ascent plus descent make the cell height.
    cairo_set_font_size(cr, font.height);
    cairo_font_extents_t extents{};
    cairo_font_extents(cr, &extents);
    const double cell = extents.ascent + extents.descent;
    if (cell > 0.0) {
        // A height of 20 whose cell measures 25 is set again at 20 * 20 / 25 = 16. The extents are
        // then read anew, because the baseline needs the final ascent.
        cairo_set_font_size(cr, font.height * font.height / cell);
        cairo_font_extents(cr, &extents);
    }
    cairo_text_extents_t textExtents{};
    cairo_text_extents(cr, utf8, &textExtents);
    // Whole-pixel start: an advance of 33 in a box 100 wide begins at 33, not 33.5. Wider text
    // runs over both sides, as nothing clips it here.
    const double x = box.left + std::floor((box.right - box.left - textExtents.x_advance) / 2.0);
    const double baseline = box.top + std::round(extents.ascent);
    useColour(colour);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, utf8);
    cairo_restore(cr);
}

}  // namespace orvik
