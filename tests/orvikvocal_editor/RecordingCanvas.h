#pragma once

// A canvas that keeps the shapes the painter hands it, in order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvikvocal/editor/EditorPainter.h"

namespace orvik {

struct Shape {
    enum Kind { rect, roundRect, ellipse, pixel, line, text };
    Shape(Kind kind, PixelRect box, Rgb colour, int32_t penWidth = 1, int32_t corner = 0)
        : kind(kind), box(box), colour(colour), penWidth(penWidth), corner(corner) {}
    Kind kind;
    PixelRect box;  // pixel: (x, y, x + 1, y + 1); line: (x0, y0, x1, y1)
    Rgb colour;
    int32_t penWidth;
    int32_t corner;
    std::u16string string;
    FontSpec font{};
};

inline bool sameBox(const PixelRect& a, const PixelRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class RecordingCanvas final : public EditorCanvas {
public:
    void fillRect(const PixelRect& box, Rgb colour) noexcept override { shapes.push_back({Shape::rect, box, colour}); }
    void outlineRoundRect(const PixelRect& box, int32_t cornerWidth, int32_t cornerHeight, int32_t penWidth,
                          Rgb colour) noexcept override {
        EXPECT_EQ(cornerWidth, cornerHeight);
        shapes.push_back({Shape::roundRect, box, colour, penWidth, cornerWidth});
    }
    void fillEllipse(const PixelRect& box, Rgb colour) noexcept override {
        shapes.push_back({Shape::ellipse, box, colour});
    }
    void setPixel(int32_t x, int32_t y, Rgb colour) noexcept override {
        shapes.push_back({Shape::pixel, {x, y, x + 1, y + 1}, colour});
    }
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t penWidth, Rgb colour) noexcept override {
        shapes.push_back({Shape::line, {x0, y0, x1, y1}, colour, penWidth});
    }
    void text(const char16_t* string, const PixelRect& box, const FontSpec& font, Rgb colour) noexcept override {
        Shape shape{Shape::text, box, colour};
        shape.string = string;
        shape.font = font;
        shapes.push_back(shape);
    }

    std::vector<Shape> shapes;
};

}  // namespace orvik
