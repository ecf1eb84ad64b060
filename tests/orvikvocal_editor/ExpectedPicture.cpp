#include "ExpectedPicture.h"

#include <algorithm>
#include <cmath>

namespace orvik {

namespace {

enum class Cover { none, part, whole };

constexpr double kHalfDiagonal = 0.7072;  // from a pixel's centre to its corners, rounded up
constexpr int32_t kTextSlack = 3;         // glyphs may reach this far past their box

double penOffset(int32_t penWidth) { return penWidth % 2 != 0 ? 0.5 : 0.0; }

// Signed distances to a shape's edge, negative inside.
double ellipseDistance(const PixelRect& box, double x, double y) {
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    const double norm = std::hypot((x - cx) / rx, (y - cy) / ry);
    return (norm - 1.0) * std::min(rx, ry);  // exact for circles, which is all the editor draws
}

double roundedBoxDistance(double x0, double y0, double x1, double y1, double radius, double x, double y) {
    const double qx = std::abs(x - (x0 + x1) / 2) - ((x1 - x0) / 2 - radius);
    const double qy = std::abs(y - (y0 + y1) / 2) - ((y1 - y0) / 2 - radius);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

double segmentDistance(double x0, double y0, double x1, double y1, double x, double y) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0.0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

template <typename Distance>
Cover cover(Distance distance, int32_t x, int32_t y, double margin) {
    double worst = distance(x, y);
    worst = std::max({worst, distance(x + 1.0, y), distance(x, y + 1.0), distance(x + 1.0, y + 1.0)});
    if (worst <= -margin) return Cover::whole;
    if (distance(x + 0.5, y + 0.5) >= kHalfDiagonal + margin) return Cover::none;
    return Cover::part;
}

bool inside(const PixelRect& box, int32_t x, int32_t y) {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

Cover coverOf(const Shape& shape, int32_t x, int32_t y, double margin) {
    switch (shape.kind) {
        case Shape::rect:
        case Shape::pixel:
            return inside(shape.box, x, y) ? Cover::whole : Cover::none;
        case Shape::ellipse:
            return cover([&](double px, double py) { return ellipseDistance(shape.box, px, py); }, x, y, margin);
        case Shape::roundRect: {
            const double offset = penOffset(shape.penWidth);
            const double x0 = shape.box.left + offset, y0 = shape.box.top + offset;
            const double x1 = shape.box.right - 1 + offset, y1 = shape.box.bottom - 1 + offset;
            const double halfPen = shape.penWidth / 2.0;
            return cover(
                [&](double px, double py) {
                    return std::abs(roundedBoxDistance(x0, y0, x1, y1, shape.corner / 2.0, px, py)) - halfPen;
                },
                x, y, margin);
        }
        case Shape::line: {
            const double offset = penOffset(shape.penWidth);
            const double halfPen = shape.penWidth / 2.0;
            return cover(
                [&](double px, double py) {
                    return segmentDistance(shape.box.left + offset, shape.box.top + offset, shape.box.right + offset,
                                           shape.box.bottom + offset, px, py) -
                           halfPen;
                },
                x, y, margin);
        }
        case Shape::text:
            return x >= shape.box.left - kTextSlack && x < shape.box.right + kTextSlack &&
                           y >= shape.box.top - kTextSlack && y < shape.box.bottom + kTextSlack
                       ? Cover::part
                       : Cover::none;
    }
    return Cover::part;
}

// The pixels a shape can touch at all.
PixelRect reach(const Shape& shape) {
    const int32_t slack = shape.kind == Shape::text ? kTextSlack : shape.penWidth + 2;
    const int32_t left = std::min(shape.box.left, shape.box.right);
    const int32_t right = std::max(shape.box.left, shape.box.right);
    const int32_t top = std::min(shape.box.top, shape.box.bottom);
    const int32_t bottom = std::max(shape.box.top, shape.box.bottom);
    return {left - slack, top - slack, right + slack, bottom + slack};
}

}  // namespace

ExpectedPicture::ExpectedPicture(const std::vector<Shape>& shapes, int32_t width, int32_t height, double margin)
    : width(width),
      height(height),
      colours(static_cast<size_t>(width) * static_cast<size_t>(height)),
      known(colours.size(), 0) {
    for (const Shape& shape : shapes) {
        const PixelRect area = reach(shape);
        for (int32_t y = std::max(area.top, 0); y < std::min(area.bottom, height); ++y) {
            for (int32_t x = std::max(area.left, 0); x < std::min(area.right, width); ++x) {
                switch (coverOf(shape, x, y, margin)) {
                    case Cover::whole:
                        colours[index(x, y)] = shape.colour;
                        known[index(x, y)] = 1;
                        break;
                    case Cover::part:
                        known[index(x, y)] = 0;
                        break;
                    case Cover::none:
                        break;
                }
            }
        }
    }
}

int32_t ExpectedPicture::decidedCount() const {
    return static_cast<int32_t>(std::count(known.begin(), known.end(), uint8_t{1}));
}

}  // namespace orvik
