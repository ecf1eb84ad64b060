#pragma once

// What the editor's picture shows at chosen pixels, the same on every platform:
// where the picture is made of filled shapes and single pixels, away from edges
// whose anti-aliasing or rasterisation is the renderer's choice. Text is drawn
// with substitute fonts and is not probed. Independent of the plug-in's code:
// the colours and places are worked out from the picture's description.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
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
};

// The knob values the probes are for: knob 0 at 0, knob 2 at home, knob 7 at 1.
inline constexpr float kKnobValues[8] = {0.0f, 0.65f, 0.5f, 0.3f, 0.5f, 0.8f, 0.45f, 1.0f};

// The orb shading, evaluated as written.
inline Rgb orbColour(int32_t dx, int32_t dy) {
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
        {which, x - 24, y, ring},      {which, x, y - 24, ring},      {which, x + 23, y, ring},
        {which, x - 21, y, body},      {which, x + 20, y, body},      {which, x, y + 20, body},
        {which, x - 12, y - 8, face},  {which, x + 12, y - 8, face},  {which, x - 1, y + 1, cap},
        {which, x - 1, y - 27, home},  {which, x, y - 28, home},
    };
}

// Every probe of the picture painted with kKnobValues.
inline std::vector<Probe> pictureProbes() {
    const Rgb pointer{235, 225, 255};
    std::vector<Probe> probes = {
        {"background", 5, 5, {18, 16, 22}},        {"background", 554, 314, {18, 16, 22}},
        {"panel", 18, 150, {32, 28, 38}},          {"panel", 30, 240, {32, 28, 38}},
        {"panel", 280, 300, {32, 28, 38}},         {"panel border", 100, 12, {70, 58, 88}},
        {"panel border", 14, 150, {70, 58, 88}},   {"panel border", 280, 307, {70, 58, 88}},
        {"inner border", 100, 20, {12, 10, 16}},   {"inner border", 22, 100, {12, 10, 16}},
        {"inner border", 537, 100, {12, 10, 16}},  {"inner border", 100, 219, {12, 10, 16}},
        {"highlight", 262, 72, {255, 255, 255}},   {"highlight", 268, 74, {240, 235, 255}},
        // Pointers: 2 px wide from the knob's centre to its end, probed on the line.
        {"pointer at home", 188, 232, pointer},    {"pointer end at home", 187, 228, pointer},
        {"pointer end at home", 188, 228, pointer}, {"pointer at 0", 61, 247, pointer},
        {"pointer end at 0", 57, 252, pointer},    {"pointer at 1", 497, 247, pointer},
        {"pointer end at 1", 501, 252, pointer},
    };
    for (int32_t k = 0; k < 6; ++k) {
        const int n = 74 - 6 * k;
        probes.push_back({"halo ring", 280, 12 + 5 * k, {n, n - 20, n + 15}});
    }
    probes.push_back({"halo ring", 204, 88, {74, 54, 89}});
    probes.push_back({"halo ring", 355, 88, {74, 54, 89}});
    const int32_t orbOffsets[][2] = {{0, 0},   {0, -48},  {-48, 0}, {0, 48},  {48, 0},
                                     {30, 30}, {-30, -30}, {20, -10}, {-10, 25}, {-33, 34}};
    for (const auto& offset : orbOffsets)
        probes.push_back({"orb", 280 + offset[0], 88 + offset[1], orbColour(offset[0], offset[1])});
    for (const Probe& p : knobProbes("knob at 0", 66, {80, 60, 120})) probes.push_back(p);
    for (const Probe& p : knobProbes("knob at 0.5", 188, {130, 100, 187})) probes.push_back(p);
    for (const Probe& p : knobProbes("knob at 1", 493, {180, 140, 255})) probes.push_back(p);
    return probes;
}

}  // namespace editorprobes
