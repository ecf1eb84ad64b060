#include "orvikvocal/editor/EditorPainter.h"

#include <algorithm>
#include <cmath>

#include "orvikvocal/editor/EditorScale.h"
#include "orvikvocal/engine/Float32Math.h"
#include "orvikvocal/engine/MathConstants.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {

namespace {

// The plug-in computes in float32. sin and cos are the engine's own float32
// functions and sqrt is taken in double and rounded back, so every build draws
// the same pixels.
float sqrt32(float x) noexcept { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

uint8_t channel(float value) noexcept {
    const auto truncated = static_cast<int32_t>(value);  // callers keep value in 0..255+
    return static_cast<uint8_t>(truncated > 255 ? 255 : truncated);
}

float drawableValue(float value) noexcept {
    if (!(value > 0.0f)) return 0.0f;  // NaN draws as 0
    return value < 1.0f ? value : 1.0f;
}

constexpr Rgb kBackground{18, 16, 22};
constexpr Rgb kPanel{32, 28, 38};
constexpr Rgb kPanelBorder{70, 58, 88};
constexpr Rgb kInnerBorder{12, 10, 16};
constexpr Rgb kHighlight{255, 255, 255};
constexpr Rgb kHighlightInner{240, 235, 255};
constexpr Rgb kTitleText{210, 200, 230};
constexpr Rgb kHintText{130, 118, 150};
constexpr Rgb kKnobBody{28, 24, 34};
constexpr Rgb kKnobFace{40, 36, 50};
constexpr Rgb kPointer{235, 225, 255};
constexpr Rgb kCentreCap{200, 190, 220};
constexpr Rgb kHomeMark{255, 220, 140};
constexpr Rgb kLabelText{170, 160, 190};

constexpr FontSpec kTitleFont{u"Segoe UI", 18, 600};
constexpr FontSpec kHintFont{u"Segoe UI", 12, 400};
constexpr FontSpec kLabelFont{u"Segoe UI", 11, 400};

constexpr const char16_t* kTitle = u"ORVIK VOCAL";
constexpr const char16_t* kHint = u"GOLD  \u00B7  double-click a knob to return home";

constexpr int32_t kHaloRings = 7;
constexpr int32_t kHaloHalfWidth = 88;
constexpr int32_t kHaloHeight = 176;

// Editor units to device pixels. A filled box scales its edges; a circle its centre and radius,
// so that it stays round and concentric circles stay concentric; an outline or a line scales the
// centre of its stroke, so that the stroke covers the scaled pixels of the unscaled one whatever
// its pen. At scale 1 every mapping is the identity.
class Scaler {
public:
    explicit Scaler(double scale) noexcept : s(scale) {}

    double scale() const noexcept { return s; }
    int32_t length(int32_t units) const noexcept { return scaledLength(units, s); }
    PixelRect box(const PixelRect& b) const noexcept {
        return {length(b.left), length(b.top), length(b.right), length(b.bottom)};
    }
    PixelRect circle(int32_t x, int32_t y, int32_t radius) const noexcept {
        const int32_t cx = length(x);
        const int32_t cy = length(y);
        const int32_t r = length(radius);
        return {cx - r, cy - r, cx + r, cy + r};
    }
    int32_t pen(int32_t width) const noexcept { return std::max(1, length(width)); }
    // The pixel index that the scaled stroke runs along, for an unscaled stroke of pen
    // `penWidth` along index `at`.
    int32_t stroke(int32_t at, int32_t penWidth) const noexcept {
        const double centre = (at + penOffset(penWidth)) * s;
        return static_cast<int32_t>(std::lround(centre - penOffset(pen(penWidth))));
    }
    // An outline runs along the outermost pixels of its box (GDI's RoundRect).
    PixelRect outlineBox(const PixelRect& b, int32_t penWidth) const noexcept {
        return {stroke(b.left, penWidth), stroke(b.top, penWidth), stroke(b.right - 1, penWidth) + 1,
                stroke(b.bottom - 1, penWidth) + 1};
    }
    FontSpec font(const FontSpec& f) const noexcept { return {f.face, length(f.height), f.weight}; }

private:
    // GDI pens of odd width are centred on pixel centres, even ones on the pixel edge before them.
    static double penOffset(int32_t penWidth) noexcept { return penWidth % 2 != 0 ? 0.5 : 0.0; }

    double s;
};

void outline(const Scaler& scaler, const PixelRect& box, int32_t corner, int32_t penWidth, Rgb colour,
             EditorCanvas& canvas) noexcept {
    const int32_t scaledCorner = scaler.length(corner);
    canvas.outlineRoundRect(scaler.outlineBox(box, penWidth), scaledCorner, scaledCorner, scaler.pen(penWidth), colour);
}

void paintFrame(int32_t w, int32_t h, const Scaler& scaler, EditorCanvas& canvas) noexcept {
    canvas.fillRect(scaler.box({0, 0, w, h}), kBackground);
    canvas.fillRect(scaler.box({14, 12, w - 14, h - 12}), kPanel);
    outline(scaler, {14, 12, w - 14, h - 12}, 18, 2, kPanelBorder, canvas);
    outline(scaler, {22, 20, w - 22, h - 100}, 14, 1, kInnerBorder, canvas);
}

// Every device pixel whose centre lies in the disc, shaded for that centre, row by row. The disc
// is centred on the middle of the unscaled pixel (cx, kOrbCentreY).
void paintOrb(int32_t cx, const Scaler& scaler, EditorCanvas& canvas) noexcept {
    const double s = scaler.scale();
    const double centreX = cx + 0.5;
    const double centreY = kOrbCentreY + 0.5;
    const auto first = [s](double centre) { return static_cast<int32_t>(std::floor((centre - kOrbRadius) * s)); };
    const auto end = [s](double centre) { return static_cast<int32_t>(std::ceil((centre + kOrbRadius) * s)); };
    for (int32_t y = first(centreY); y < end(centreY); ++y) {
        for (int32_t x = first(centreX); x < end(centreX); ++x) {
            Rgb colour{};
            if (orbColourAt((x + 0.5) / s - centreX, (y + 0.5) / s - centreY, colour)) canvas.setPixel(x, y, colour);
        }
    }
}

void paintEmblem(int32_t cx, const Scaler& scaler, EditorCanvas& canvas) noexcept {
    for (int32_t k = 0; k < kHaloRings; ++k) {
        const int32_t inset = 10 + 5 * k;
        const int32_t n = 74 - 6 * k;
        const Rgb colour{static_cast<uint8_t>(n), static_cast<uint8_t>(n - 20), static_cast<uint8_t>(n + 15)};
        // The box (cx - 88 + inset, inset, cx + 88 - inset, 176 - inset).
        canvas.fillEllipse(scaler.circle(cx, kHaloHeight / 2, kHaloHalfWidth - inset), colour);
    }
    paintOrb(cx, scaler, canvas);
    canvas.fillEllipse(scaler.circle(cx - 14, 72, 7), kHighlight);       // (cx - 21, 65, cx - 7, 79)
    canvas.fillEllipse(scaler.circle(cx - 12, 74, 3), kHighlightInner);  // (cx - 15, 71, cx - 9, 77)
}

void paintKnob(const KnobLayout& knob, float value, const Scaler& scaler, EditorCanvas& canvas) noexcept {
    const int32_t x = knob.x;
    const int32_t y = knob.y;
    const int32_t r = knob.radius;
    canvas.fillEllipse(scaler.circle(x, y, r + 3), knobRingColour(value));
    canvas.fillEllipse(scaler.circle(x, y, r), kKnobBody);
    canvas.fillEllipse(scaler.circle(x, y, r - 3), kKnobFace);
    constexpr int32_t kPointerPen = 2;
    const int32_t startX = scaler.stroke(x, kPointerPen);
    const int32_t startY = scaler.stroke(y, kPointerPen);
    const PixelPoint end = knobPointerEnd(startX, startY, r, value, scaler.scale());
    canvas.line(startX, startY, end.x, end.y, scaler.pen(kPointerPen), kPointer);
    canvas.fillEllipse(scaler.circle(x, y, 3), kCentreCap);
    canvas.fillEllipse(scaler.circle(x, y - (r + 5), 2), kHomeMark);

    // Knob names are ASCII; each byte widens to one UTF-16 unit.
    char16_t label[16] = {};
    if (knob.name != nullptr) {
        for (int32_t i = 0; i < 15 && knob.name[i] != '\0'; ++i)
            label[i] = static_cast<char16_t>(static_cast<unsigned char>(knob.name[i]));
    }
    canvas.text(label, scaler.box({x - 28, y + r + 4, x + 28, y + r + 22}), scaler.font(kLabelFont), kLabelText);
}

}  // namespace

Rgb knobRingColour(float value) noexcept {
    const float v = drawableValue(value);
    return {channel(80.0f + 100.0f * v), channel(60.0f + 80.0f * v), channel(120.0f + 135.0f * v)};
}

PixelPoint knobPointerEnd(int32_t x, int32_t y, int32_t radius, float value, double scale) noexcept {
    const float v = drawableValue(value);
    // 0 points straight up, positive angles turn clockwise (screen y grows downward).
    const float angle = (280.0f * v - 140.0f) * kPi / 180.0f;
    const auto length = static_cast<float>((radius - 7) * scale);
    return {x + static_cast<int32_t>(f32::sin(angle) * length), y - static_cast<int32_t>(f32::cos(angle) * length)};
}

bool orbColourAt(double dx, double dy, Rgb& colour) noexcept {
    if (dx * dx + dy * dy > kOrbRadius * kOrbRadius) return false;
    const float u = static_cast<float>(dx) / static_cast<float>(kOrbRadius);
    const float v = static_cast<float>(dy) / static_cast<float>(kOrbRadius);
    // Light from the upper left, brightest towards the middle.
    const float f = 0.55f - 0.55f * (0.4f * u + 0.7f * v) + 0.35f * (1.0f - sqrt32(u * u + v * v));
    // Outside 0..1 the base colour stays at its end, (200, 190, 210) or (255, 240, 255).
    const float shade = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    const float r0 = 200.0f + 55.0f * shade;
    const float g0 = 190.0f + 50.0f * shade;
    const float b0 = 210.0f + 45.0f * shade;
    // A faint diagonal shimmer shifting between red-blue and green.
    const float s = 0.5f * f32::sin(3.0f * u + 2.0f * v) + 0.5f;
    colour = {channel(r0 + 15.0f * s), channel(g0 + 20.0f * (1.0f - s)), channel(b0 + 25.0f * s)};
    return true;
}

KnobValues editorKnobValues(const EditorState& state) noexcept {
    KnobValues values{};
    for (int32_t k = 0; k < kNumKnobs; ++k)
        values.value[k] = state.host != nullptr ? state.host->knobValue(k) : kKnobHome;
    return values;
}

void paintEditor(const EditorState& state, const KnobValues& values, EditorCanvas& canvas) noexcept {
    const int32_t w = state.width;
    const int32_t h = state.height;
    const int32_t cx = w / 2;
    const Scaler scaler(state.scale);
    paintFrame(w, h, scaler, canvas);
    paintEmblem(cx, scaler, canvas);
    canvas.text(kTitle, scaler.box({0, 148, w, 172}), scaler.font(kTitleFont), kTitleText);
    canvas.text(kHint, scaler.box({0, 170, w, 190}), scaler.font(kHintFont), kHintText);
    for (int32_t k = 0; k < kNumKnobs; ++k) paintKnob(state.knobs[k], values.value[k], scaler, canvas);
}

void paintEditor(const EditorState& state, EditorCanvas& canvas) noexcept {
    paintEditor(state, editorKnobValues(state), canvas);
}

namespace {

bool showsOtherValues(const EditorState& state, const KnobValues& values) noexcept {
    if (!state.pictureShown) return true;
    for (int32_t k = 0; k < kNumKnobs; ++k) {
        // Knob values are never NaN (every host store refuses it), so != is exact.
        if (values.value[k] != state.shownKnobValues[k]) return true;
    }
    return false;
}

}  // namespace

bool paintEditorPicture(EditorState& state, EditorCanvas& canvas) noexcept {
    const KnobValues values = editorKnobValues(state);
    const bool changed = showsOtherValues(state, values);
    paintEditor(state, values, canvas);
    for (int32_t k = 0; k < kNumKnobs; ++k) state.shownKnobValues[k] = values.value[k];
    state.pictureShown = true;
    return changed;
}

bool editorPictureIsStale(const EditorState& state) noexcept {
    return showsOtherValues(state, editorKnobValues(state));
}

}  // namespace orvik
