#pragma once

// The editor picture as its shape list describes it, in GDI's geometry, at
// every pixel the shapes decide alone: the last shape over the pixel covers it
// wholly (at least `margin` pixels inside its edge) and no shape drawn later
// touches it. Edges, where renderers anti-alias or round differently, and
// text are left open.
//
// Geometry: rectangles and ellipses fill their box, right and bottom edges
// excluded; an outline or a line of odd pen width runs through pixel centres,
// one of even width along the pixel edges up and left of them; lines have
// round ends.

#include <cstdint>
#include <vector>

#include "RecordingCanvas.h"

namespace orvik {

class ExpectedPicture {
public:
    ExpectedPicture(const std::vector<Shape>& shapes, int32_t width, int32_t height, double margin);

    bool decided(int32_t x, int32_t y) const { return known[index(x, y)] != 0; }
    Rgb at(int32_t x, int32_t y) const { return colours[index(x, y)]; }
    int32_t decidedCount() const;

private:
    size_t index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * static_cast<size_t>(width) + x; }

    int32_t width;
    int32_t height;
    std::vector<Rgb> colours;
    std::vector<uint8_t> known;
};

}  // namespace orvik
