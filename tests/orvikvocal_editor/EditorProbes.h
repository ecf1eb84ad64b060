#pragma once

// What the editor's picture shows at chosen pixels, the same on every platform:
// where the picture is made of filled shapes and single pixels, away from edges
// whose anti-aliasing or rasterisation is the renderer's choice. Text is drawn
// with substitute fonts: only where its ink lies is checked. Independent of the
// plug-in's code: the colours and places are worked out from the picture's
// description.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace editorprobes {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "RGB(" << c.r << ", " << c.g << ", " << c.b << ')';
}

struct Probe {
    const char* what;
    int32_t x, y;
    Rgb colour;
    // The colour may be this many pixels away (either way, on both axes): for
    // thin lines at scales where their pixels depend on rounding.
    int32_t slack = 0;
};

// Whether `pixels` shows the probe's colour at its place, or within its slack.
template <typename Pixels>
bool shows(const Pixels& pixels, const Probe& p) {
    for (int32_t dy = -p.slack; dy <= p.slack; ++dy) {
        for (int32_t dx = -p.slack; dx <= p.slack; ++dx)
            if (pixels.at(p.x + dx, p.y + dy) == p.colour) return true;
    }
    return false;
}

// The knob values the probes are for: knob 0 at 0, knob 2 at home, knob 7 at 1.
inline constexpr float kKnobValues[8] = {0.0f, 0.65f, 0.5f, 0.3f, 0.5f, 0.8f, 0.45f, 1.0f};

// The orb shading, evaluated as written, at (dx, dy) units from the middle of
// the orb's centre pixel (whole pixels at scale 1).
inline Rgb orbColour(double dx, double dy) {
    const float u = static_cast<float>(dx) / 48.0f;
    const float v = static_cast<float>(dy) / 48.0f;
    const float f = 0.55f - 0.55f * (0.4f * u + 0.7f * v) +
                    0.35f * (1.0f - static_cast<float>(std::sqrt(static_cast<double>(u * u + v * v))));
    float r0 = 200.0f + 55.0f * f, g0 = 190.0f + 50.0f * f, b0 = 210.0f + 45.0f * f;
    if (f < 0.0f) {
        r0 = 200.0f;
        g0 = 190.0f;
        b0 = 210.0f;
    } else if (f > 1.0f) {
        r0 = 255.0f;
        g0 = 240.0f;
        b0 = 255.0f;
    }
    const float s = 0.5f * static_cast<float>(std::sin(static_cast<double>(3.0f * u + 2.0f * v))) + 0.5f;
    auto limit = [](float c) { return std::min(static_cast<int>(c), 255); };
    return {limit(r0 + 15.0f * s), limit(g0 + 20.0f * (1.0f - s)), limit(b0 + 25.0f * s)};
}

// Ring, body, face, centre cap and home mark of the knob centred at (x, 242).
inline std::vector<Probe> knobProbes(const char* which, int32_t x, Rgb ring) {
    const int32_t y = 242;
    const Rgb body{28, 24, 34}, face{40, 36, 50}, cap{200, 190, 220}, home{255, 220, 140};
    return {
        {which, x - 24, y, ring},     {which, x, y - 24, ring},     {which, x + 23, y, ring},
        {which, x - 21, y, body},     {which, x + 20, y, body},     {which, x, y + 20, body},
        {which, x - 12, y - 8, face}, {which, x + 12, y - 8, face}, {which, x - 1, y + 1, cap},
        {which, x - 1, y - 27, home}, {which, x, y - 28, home},
    };
}

// Every probe of the picture painted with kKnobValues.
inline std::vector<Probe> pictureProbes() {
    const Rgb pointer{235, 225, 255};
    std::vector<Probe> probes = {
        {"background", 5, 5, {18, 16, 22}},
        {"background", 554, 314, {18, 16, 22}},
        {"panel", 18, 150, {32, 28, 38}},
        {"panel", 30, 240, {32, 28, 38}},
        {"panel", 280, 300, {32, 28, 38}},
        {"panel border", 100, 12, {70, 58, 88}},
        {"panel border", 14, 150, {70, 58, 88}},
        {"panel border", 280, 307, {70, 58, 88}},
        {"inner border", 100, 20, {12, 10, 16}},
        {"inner border", 22, 100, {12, 10, 16}},
        {"inner border", 537, 100, {12, 10, 16}},
        {"inner border", 100, 219, {12, 10, 16}},
        {"highlight", 262, 72, {255, 255, 255}},
        {"highlight", 268, 74, {240, 235, 255}},
        // Pointers: 2 px wide from the knob's centre to its end, probed on the line.
        {"pointer at home", 188, 232, pointer},
        {"pointer end at home", 187, 228, pointer},
        {"pointer end at home", 188, 228, pointer},
        {"pointer at 0", 61, 247, pointer},
        {"pointer end at 0", 57, 252, pointer},
        {"pointer at 1", 497, 247, pointer},
        {"pointer end at 1", 501, 252, pointer},
    };
    for (int32_t k = 0; k < 6; ++k) {
        const int n = 74 - 6 * k;
        probes.push_back({"halo ring", 280, 12 + 5 * k, {n, n - 20, n + 15}});
    }
    probes.push_back({"halo ring", 204, 88, {74, 54, 89}});
    probes.push_back({"halo ring", 355, 88, {74, 54, 89}});
    const int32_t orbOffsets[][2] = {{0, 0},   {0, -48},   {-48, 0},  {0, 48},   {48, 0},
                                     {30, 30}, {-30, -30}, {20, -10}, {-10, 25}, {-33, 34}};
    for (const auto& offset : orbOffsets)
        probes.push_back({"orb", 280 + offset[0], 88 + offset[1], orbColour(offset[0], offset[1])});
    for (const Probe& p : knobProbes("knob at 0", 66, {80, 60, 120})) probes.push_back(p);
    for (const Probe& p : knobProbes("knob at 0.5", 188, {130, 100, 187})) probes.push_back(p);
    for (const Probe& p : knobProbes("knob at 1", 493, {180, 140, 255})) probes.push_back(p);
    return probes;
}

// The probes of solid areas: all but the orb's shading and the thin pointers.
inline bool probesSolidArea(const Probe& p) {
    const std::string what = p.what;
    return what != "orb" && what.rfind("pointer", 0) != 0;
}

// A picture at scale 2 shows each solid area of the unscaled one with every
// pixel grown to 2 x 2. Fails the calling test otherwise.
template <typename Pixels>
void expectSolidAreasGrownTwice(const Pixels& unscaled, const Pixels& doubled) {
    for (const Probe& p : pictureProbes()) {
        if (!probesSolidArea(p)) continue;
        for (int32_t dy = 0; dy < 2; ++dy) {
            for (int32_t dx = 0; dx < 2; ++dx)
                EXPECT_EQ(doubled.at(2 * p.x + dx, 2 * p.y + dy), unscaled.at(p.x, p.y)) << p.what;
        }
    }
}

// At another scale the window is the unscaled picture grown by that factor. A
// pixel of the unscaled picture lands where the middle of it does when scaled.
inline int32_t scaledPixel(int32_t at, double scale) { return static_cast<int32_t>(std::floor((at + 0.5) * scale)); }

// Probes for the picture painted with kKnobValues at `scale`: the solid areas
// of pictureProbes() at their scaled places, the orb shaded for the middle of
// the target pixel, and the pointers halfway along (each 2 units wide, from the
// knob's centre, 15 units long; within a pixel where the scale is not whole).
inline std::vector<Probe> scaledPictureProbes(double scale) {
    std::vector<Probe> probes;
    for (const Probe& p : pictureProbes())
        if (probesSolidArea(p)) probes.push_back({p.what, scaledPixel(p.x, scale), scaledPixel(p.y, scale), p.colour});
    const int32_t orbOffsets[][2] = {{0, 0}, {0, -46}, {-46, 0}, {0, 46}, {46, 0}, {30, 30}, {-30, -30}, {20, -10}};
    for (const auto& offset : orbOffsets) {
        const int32_t x = static_cast<int32_t>(std::floor((280.5 + offset[0]) * scale));
        const int32_t y = static_cast<int32_t>(std::floor((88.5 + offset[1]) * scale));
        probes.push_back({"orb", x, y, orbColour((x + 0.5) / scale - 280.5, (y + 0.5) / scale - 88.5)});
    }
    const Rgb pointer{235, 225, 255};
    const struct {
        const char* what;
        int32_t x;
        double degrees;
    } pointers[] = {{"pointer at 0", 66, -140.0}, {"pointer at home", 188, 0.0}, {"pointer at 1", 493, 140.0}};
    for (const auto& p : pointers) {
        const double radians = p.degrees * 3.14159265358979 / 180.0;
        const double x = (p.x + 7.5 * std::sin(radians)) * scale;
        const double y = (242 - 7.5 * std::cos(radians)) * scale;
        const int32_t slack = scale == std::floor(scale) ? 0 : 1;
        probes.push_back(
            {p.what, static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)), pointer, slack});
    }
    return probes;
}

// The box around the pixels of `region` that `isInk` picks; empty (right <= left) if none.
struct Box {
    int32_t left, top, right, bottom;
    double centreX() const { return (left + right) / 2.0; }
};
template <typename Pixels, typename IsInk>
Box inkBox(const Pixels& pixels, Box region, IsInk isInk) {
    Box box{region.right, region.bottom, region.left, region.top};
    for (int32_t y = region.top; y < region.bottom; ++y) {
        for (int32_t x = region.left; x < region.right; ++x) {
            if (!isInk(pixels.at(x, y))) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    }
    return box;
}

// The texts at another scale: each one's ink (its glyphs' cores, told from the
// background by brightness) as high and as wide as the unscaled one's times the
// scale, give or take what hinting a font at another size changes, as far down
// and centred in its scaled box. Fails the calling test otherwise.
template <typename Pixels>
void expectTextsScaled(const Pixels& unscaled, const Pixels& scaled, double scale) {
    // Red is what tells each text's colour from what lies around and beneath
    // it: the title (210) from the hint (130), the hint from the halo (74 at
    // most), the labels (170) from the panel (32).
    struct Text {
        const char* what;
        Box box;
        int minimumRed;
    } const texts[] = {
        {"title", {0, 140, 560, 170}, 150},
        {"hint", {0, 170, 560, 192}, 80},
        {"label of knob 0", {38, 268, 94, 290}, 90},
        {"label of knob 7", {465, 268, 521, 290}, 90},
    };
    for (const Text& t : texts) {
        auto ink = [&](const Rgb& c) { return c.r >= t.minimumRed; };
        const Box one = inkBox(unscaled, t.box, ink);
        const Box region{static_cast<int32_t>(t.box.left * scale), static_cast<int32_t>(t.box.top * scale),
                         static_cast<int32_t>(std::ceil(t.box.right * scale)),
                         static_cast<int32_t>(std::ceil(t.box.bottom * scale))};
        const Box many = inkBox(scaled, region, ink);
        ASSERT_GT(one.right, one.left) << t.what << ": no ink in the unscaled picture";
        ASSERT_GT(many.right, many.left) << t.what << ": no ink at scale " << scale;
        const double width = (one.right - one.left) * scale;
        const double height = (one.bottom - one.top) * scale;
        EXPECT_NEAR(many.right - many.left, width, std::max(3.0, 0.12 * width)) << t.what << " at scale " << scale;
        EXPECT_NEAR(many.bottom - many.top, height, std::max(3.0, 0.12 * height)) << t.what << " at scale " << scale;
        EXPECT_NEAR(many.centreX(), (t.box.left + t.box.right) / 2.0 * scale, 3.0 * scale)
            << t.what << " at scale " << scale << " is not centred in its box";
        EXPECT_NEAR(many.top, one.top * scale, 3.0 * scale) << t.what << " at scale " << scale;
    }
}

// Whether the orb was shaded at the target size: in a picture at scale 2 or
// more, most 2 x 2 blocks in the orb's middle hold more than one colour; a
// picture drawn small and stretched would show none.
template <typename Pixels>
double orbBlocksWithSeveralColours(const Pixels& pixels, double scale) {
    int blocks = 0, several = 0;
    const int32_t left = static_cast<int32_t>((280.5 - 30) * scale) & ~1;
    const int32_t right = static_cast<int32_t>((280.5 + 30) * scale);
    const int32_t top = static_cast<int32_t>((88.5 - 30) * scale) & ~1;
    const int32_t bottom = static_cast<int32_t>((88.5 + 30) * scale);
    for (int32_t y = top; y + 1 < bottom; y += 2) {
        for (int32_t x = left; x + 1 < right; x += 2) {
            ++blocks;
            const Rgb c = pixels.at(x, y);
            if (pixels.at(x + 1, y) != c || pixels.at(x, y + 1) != c || pixels.at(x + 1, y + 1) != c) ++several;
        }
    }
    return blocks > 0 ? static_cast<double>(several) / blocks : 0.0;
}

}  // namespace editorprobes
