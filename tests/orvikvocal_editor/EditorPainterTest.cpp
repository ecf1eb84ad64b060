/*
 * Paints into a RecordingCanvas, which keeps the shapes in drawing order, and checks their boxes,
 * colours, pens and fonts. Ring colour, pointer end and orb shading are tested alone first. The
 * fixture then paints a whole editor whose knob values come from an engine through the host, and
 * tests pick shapes by their place in the list. Later tests cover the record of shown values that
 * decides whether the picture is stale, and painting at larger scales.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "orvikvocal/editor/EditorScale.h"
#include "orvikvocal/editor/EditorPainter.h"
#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/engine/VocalEngine.h"
#include "EngineEditorHost.h"

namespace orvik {

// Found by argument-dependent lookup, so that failures print colours readably.
std::ostream& operator<<(std::ostream& out, Rgb c) {
    return out << "RGB(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ')';
}

namespace {

// Each channel runs linearly between its two end colours and is cut to an integer: blue at 0.5 is
// 120 + 67.5, so 187. Values outside 0 to 1 are clamped, and NaN has to come out like 0.
TEST(EditorPainter, RingColourFollowsTheValue) {
    struct Case {
        float value;
        Rgb colour;
    } const cases[] = {
        {0.0f, {80, 60, 120}},
        {0.5f, {130, 100, 187}},
        {1.0f, {180, 140, 255}},
        {0.25f, {105, 80, 153}},
        {-3.0f, {80, 60, 120}},
        {7.0f, {180, 140, 255}},
        {std::numeric_limits<float>::quiet_NaN(), {80, 60, 120}},
    };
    for (const Case& c : cases) EXPECT_EQ(knobRingColour(c.value), c.colour) << c.value;
}

// The angle is -140° plus 280° times the value, measured clockwise from straight up. y grows
// downward, so a positive cosine moves the end up: -70° puts it 14 px left and 5 px up.
TEST(EditorPainter, PointerSweepsFromMinus140ToPlus140Degrees) {
    struct Case {
        float value;
        int32_t x, y;
    } const cases[] = {
        {0.5f, 66, 242 - 15},      // straight up at the home mark
        {0.0f, 66 - 9, 242 + 11},  // sin(-140°) * 15 = -9.6, cos(-140°) * 15 = -11.5, both truncated
        {1.0f, 66 + 9, 242 + 11},
        {0.25f, 66 - 14, 242 - 5},  // -70°: -14.1, 5.1
    };
    for (const Case& c : cases) {
        const PixelPoint end = knobPointerEnd(66, 242, 22, c.value);
        EXPECT_EQ(end.x, c.x) << c.value;
        EXPECT_EQ(end.y, c.y) << c.value;
    }
}

// The edge belongs to the disc: 48² = 2304 is a hit, while (48, 1) gives 2305 and is refused. A
// refusal must leave the colour argument as it was.
TEST(EditorPainter, OrbShadesTheDiscOnly) {
    struct Case {
        int32_t dx, dy;
        Rgb colour;
    } const cases[] = {
        {0, 0, {255, 245, 255}},  {0, -48, {252, 255, 253}}, {-48, 0, {248, 239, 255}},  {0, 48, {223, 199, 241}},
        {48, 0, {226, 215, 239}}, {30, 30, {219, 210, 232}}, {20, -10, {252, 228, 255}}, {-10, 25, {240, 223, 252}},
    };
    for (const Case& c : cases) {
        Rgb colour{};
        ASSERT_TRUE(orbPixelColour(c.dx, c.dy, colour)) << c.dx << ',' << c.dy;
        EXPECT_EQ(colour, c.colour) << c.dx << ',' << c.dy;
    }
    Rgb untouched{1, 2, 3};
    EXPECT_FALSE(orbPixelColour(48, 1, untouched));
    EXPECT_FALSE(orbPixelColour(34, 34, untouched));  // 2312 > 2304
    EXPECT_EQ(untouched, (Rgb{1, 2, 3}));
}

class EditorPicture : public ::testing::Test {
protected:
    void SetUp() override {
        state.host = &host;
        layoutKnobs(state);
    }
    // The reference is to the canvas's own list, which the next paint clears and refills; copy it
    // to compare two pictures.
    const std::vector<Shape>& paint() {
        canvas.shapes.clear();
        paintEditor(state, canvas);
        return canvas.shapes;
    }
    // The shapes after the orb and the highlights: title, hint, then seven per knob.
    std::vector<Shape> knobShapes(int32_t knob) {
        const std::vector<Shape>& shapes = paint();
        // Counted from the back, because the number of orb pixels before it changes with the
        // scale.
        const size_t firstKnobShape = shapes.size() - 8 * 7;
        return {shapes.begin() + static_cast<std::ptrdiff_t>(firstKnobShape + 7 * knob),
                shapes.begin() + static_cast<std::ptrdiff_t>(firstKnobShape + 7 * knob + 7)};
    }

    VocalEngine engine;
    EngineEditorHost host{engine};
    EditorState state;
    RecordingCanvas canvas;
};

TEST_F(EditorPicture, FrameHaloOrbAndTextsInDrawingOrder) {
    const std::vector<Shape>& shapes = paint();
    // The terms are frame, halo, orb pixels, highlights, texts and knobs. 7213 is the number of
    // whole-pixel offsets with dx² + dy² of at most 2304. The fixed indices below rest on this
    // sum, so a shape added early in the picture shifts all the later checks.
    ASSERT_EQ(shapes.size(), 4u + 7u + 7213u + 2u + 2u + 8u * 7u);

    EXPECT_EQ(shapes[0].kind, Shape::rect);
    EXPECT_TRUE(sameBox(shapes[0].box, {0, 0, 560, 320}));
    EXPECT_EQ(shapes[0].colour, (Rgb{18, 16, 22}));
    EXPECT_TRUE(sameBox(shapes[1].box, {14, 12, 546, 308}));
    EXPECT_EQ(shapes[1].colour, (Rgb{32, 28, 38}));
    EXPECT_EQ(shapes[2].kind, Shape::roundRect);
    EXPECT_TRUE(sameBox(shapes[2].box, {14, 12, 546, 308}));
    EXPECT_EQ(shapes[2].corner, 18);
    EXPECT_EQ(shapes[2].penWidth, 2);
    EXPECT_EQ(shapes[2].colour, (Rgb{70, 58, 88}));
    EXPECT_TRUE(sameBox(shapes[3].box, {22, 20, 538, 220}));
    EXPECT_EQ(shapes[3].corner, 14);
    EXPECT_EQ(shapes[3].penWidth, 1);
    EXPECT_EQ(shapes[3].colour, (Rgb{12, 10, 16}));

    // Halo: outermost first, each 5 px further in and 6 steps darker.
    EXPECT_TRUE(sameBox(shapes[4].box, {202, 10, 358, 166}));
    EXPECT_EQ(shapes[4].colour, (Rgb{74, 54, 89}));
    // Three rings further in, so 15 px less on each side and 18 darker per channel. Another three
    // bring the half-width from 78 down to 48, the orb's own radius.
    EXPECT_TRUE(sameBox(shapes[7].box, {217, 25, 343, 151}));
    EXPECT_EQ(shapes[7].colour, (Rgb{56, 36, 71}));
    EXPECT_TRUE(sameBox(shapes[10].box, {232, 40, 328, 136}));
    EXPECT_EQ(shapes[10].colour, (Rgb{38, 18, 53}));

    // The orb's pixels, row by row from the top, all inside its disc around (280, 88).
    for (size_t i = 11; i < 11 + 7213; ++i) {
        ASSERT_EQ(shapes[i].kind, Shape::pixel);
        const int32_t dx = shapes[i].box.left - 280;
        const int32_t dy = shapes[i].box.top - 88;
        ASSERT_LE(dx * dx + dy * dy, 2304);
    }
    // The top row of the disc is a single pixel: at dy = -48 only dx = 0 stays within 2304.
    EXPECT_EQ(shapes[11].box.left, 280);
    EXPECT_EQ(shapes[11].box.top, 40);

    const Shape* rest = &shapes[11 + 7213];
    EXPECT_TRUE(sameBox(rest[0].box, {259, 65, 273, 79}));
    EXPECT_EQ(rest[0].colour, (Rgb{255, 255, 255}));
    EXPECT_TRUE(sameBox(rest[1].box, {265, 71, 271, 77}));
    EXPECT_EQ(rest[1].colour, (Rgb{240, 235, 255}));

    EXPECT_EQ(rest[2].kind, Shape::text);
    EXPECT_EQ(rest[2].string, u"ORVIK VOCAL");
    EXPECT_TRUE(sameBox(rest[2].box, {0, 148, 560, 172}));
    EXPECT_EQ(rest[2].colour, (Rgb{210, 200, 230}));
    EXPECT_EQ(std::u16string(rest[2].font.face), u"Segoe UI");
    EXPECT_EQ(rest[2].font.height, 18);
    EXPECT_EQ(rest[2].font.weight, 600);
    EXPECT_EQ(rest[3].string, u"GOLD  \u00B7  double-click a knob to return home");
    EXPECT_TRUE(sameBox(rest[3].box, {0, 170, 560, 190}));
    EXPECT_EQ(rest[3].colour, (Rgb{130, 118, 150}));
    EXPECT_EQ(rest[3].font.height, 12);
    EXPECT_EQ(rest[3].font.weight, 400);
}

// Ring, body and face are circles around (66, 242) with half-widths 25, 22 and 19, drawn largest
// first so that a rim of each stays visible. A line's box holds its start in left and top and its
// end in right and bottom, so right can be smaller than left, as here with 66 and 57.
TEST_F(EditorPicture, KnobIsRingBodyFacePointerCapHomeMarkAndLabel) {
    engine.setKnob(0, 0.0f);
    const std::vector<Shape> knob = knobShapes(0);
    ASSERT_EQ(knob.size(), 7u);
    const Shape& ring = knob[0];
    const Shape& body = knob[1];
    const Shape& face = knob[2];
    const Shape& pointer = knob[3];
    const Shape& cap = knob[4];
    const Shape& home = knob[5];
    const Shape& label = knob[6];
    EXPECT_TRUE(sameBox(ring.box, {41, 217, 91, 267}));
    EXPECT_EQ(ring.colour, (Rgb{80, 60, 120}));
    EXPECT_TRUE(sameBox(body.box, {44, 220, 88, 264}));
    EXPECT_EQ(body.colour, (Rgb{28, 24, 34}));
    EXPECT_TRUE(sameBox(face.box, {47, 223, 85, 261}));
    EXPECT_EQ(face.colour, (Rgb{40, 36, 50}));
    EXPECT_EQ(pointer.kind, Shape::line);
    EXPECT_TRUE(sameBox(pointer.box, {66, 242, 57, 253}));
    EXPECT_EQ(pointer.penWidth, 2);
    EXPECT_EQ(pointer.colour, (Rgb{235, 225, 255}));
    EXPECT_TRUE(sameBox(cap.box, {63, 239, 69, 245}));
    EXPECT_EQ(cap.colour, (Rgb{200, 190, 220}));
    EXPECT_TRUE(sameBox(home.box, {64, 213, 68, 217}));  // centred at y 215
    EXPECT_EQ(home.colour, (Rgb{255, 220, 140}));
    EXPECT_EQ(label.kind, Shape::text);
    EXPECT_EQ(label.string, u"Low");
    EXPECT_TRUE(sameBox(label.box, {38, 268, 94, 286}));
    EXPECT_EQ(label.colour, (Rgb{170, 160, 190}));
    EXPECT_EQ(label.font.height, 11);
    EXPECT_EQ(label.font.weight, 400);
}

// Knob 1 is left at 0.5 beside two changed ones, so a value drawn on the wrong knob would show.
TEST_F(EditorPicture, KnobsShowTheEngineValues) {
    engine.setKnob(7, 1.0f);
    engine.setKnob(3, 0.25f);
    struct Case {
        int32_t knob;
        Rgb ring;
        int32_t pointerX, pointerY;
    } const cases[] = {
        {7, {180, 140, 255}, 493 + 9, 242 + 11},
        {3, {105, 80, 153}, 249 - 14, 242 - 5},
        {1, {130, 100, 187}, 127, 242 - 15},
    };
    for (const Case& c : cases) {
        const std::vector<Shape> knob = knobShapes(c.knob);
        EXPECT_EQ(knob[0].colour, c.ring) << c.knob;
        EXPECT_EQ(knob[3].box.right, c.pointerX) << c.knob;
        EXPECT_EQ(knob[3].box.bottom, c.pointerY) << c.knob;
    }
}

// The 0.9 in the engine must not show. A pointer at home points straight up, so it ends at the
// knob's own x.
TEST_F(EditorPicture, WithoutAHostEveryKnobIsDrawnAtHome) {
    engine.setKnob(2, 0.9f);
    state.host = nullptr;
    for (int32_t k = 0; k < kNumKnobs; ++k) {
        const std::vector<Shape> knob = knobShapes(k);
        EXPECT_EQ(knob[0].colour, (Rgb{130, 100, 187})) << k;
        EXPECT_EQ(knob[3].box.right, state.knobs[k].x) << k;
    }
}

TEST_F(EditorPicture, EverythingStaysInsideTheWindow) {
    for (const Shape& shape : paint()) {
        if (shape.kind == Shape::line) continue;  // end points, checked above
        EXPECT_GE(shape.box.left, 0);
        EXPECT_GE(shape.box.top, 0);
        EXPECT_LE(shape.box.right, 560);
        EXPECT_LE(shape.box.bottom, 320);
    }
}

// The picture is stale while pictureShown is false or a knob differs from the value noted at the
// last paint. Values count, not writes: 0.7 to 0.2 and back needs no paint. In these calls
// paintEditorPicture returns true when the picture was stale before it and false when the same
// values were already shown.
TEST_F(EditorPicture, IsStaleUntilPaintedAndWhenAKnobMovesAwayFromThePicture) {
    EXPECT_TRUE(editorPictureIsStale(state)) << "nothing shown yet";
    EXPECT_TRUE(paintEditorPicture(state, canvas));
    EXPECT_FALSE(editorPictureIsStale(state));
    EXPECT_FALSE(paintEditorPicture(state, canvas)) << "the same values again";

    engine.setKnob(4, 0.7f);  // as setParameter, effSetChunk or a drag would
    EXPECT_TRUE(editorPictureIsStale(state));
    canvas.shapes.clear();
    EXPECT_TRUE(paintEditorPicture(state, canvas));
    // Picks the ring of knob 4, the first of its seven shapes.
    EXPECT_EQ(canvas.shapes[canvas.shapes.size() - 8 * 7 + 4 * 7].colour, knobRingColour(0.7f));
    EXPECT_FALSE(editorPictureIsStale(state));

    engine.setKnob(4, 0.7f);
    EXPECT_FALSE(editorPictureIsStale(state)) << "storing the shown value again changes nothing";
    engine.setKnob(4, 0.2f);
    engine.setKnob(4, 0.7f);
    EXPECT_FALSE(editorPictureIsStale(state)) << "a change undone before the idle needs no paint";
    engine.setKnob(0, 0.70001f);
    EXPECT_TRUE(editorPictureIsStale(state)) << "any difference shows";

    state.pictureShown = false;  // a window opened again shows nothing yet
    EXPECT_TRUE(editorPictureIsStale(state));
}

// The paint notes the 0.5 it drew for each knob, although no engine value was read. Without that
// note the picture would stay stale after every paint.
TEST_F(EditorPicture, WithoutAHostThePictureAtHomeStaysCurrent) {
    state.host = nullptr;
    paintEditorPicture(state, canvas);
    for (float shown : state.shownKnobValues) EXPECT_EQ(shown, 0.5f);
    EXPECT_FALSE(editorPictureIsStale(state));
}

// The pixels a GDI stroke of the given pen covers across its line at `index`: odd pens are
// centred on the pixel, even ones on the edge before it.
std::pair<int32_t, int32_t> strokePixels(int32_t index, int32_t pen) {
    // A pen of 2 at 14 covers pixels 13 and 14; a pen of 1 at 22 covers 22 alone.
    const int32_t first = index - pen / 2;
    return {first, first + pen - 1};
}

// Returns a copy, which survives the next paint. Orb pixels are dropped because their number
// differs between scales, and the rest can then be compared index by index.
std::vector<Shape> withoutOrbPixels(const std::vector<Shape>& shapes) {
    std::vector<Shape> rest;
    std::copy_if(shapes.begin(), shapes.end(), std::back_inserter(rest),
                 [](const Shape& shape) { return shape.kind != Shape::pixel; });
    return rest;
}

// Doubling the coordinates of a stroke is not enough when its pen is odd. Pixel 22 under a pen of
// 1 becomes pixels 44 and 45, which a pen of 2 covers at 45, not at 44. Strokes are therefore
// compared by the pixels they cover, fills and texts by their boxes.
TEST_F(EditorPicture, AtScaleTwoEveryShapeIsTheUnscaledOneDoubled) {
    engine.setKnob(0, 0.0f);
    engine.setKnob(7, 1.0f);
    const std::vector<Shape> unscaled = withoutOrbPixels(paint());
    state.scale = 2.0;
    const std::vector<Shape> scaled = withoutOrbPixels(paint());
    ASSERT_EQ(scaled.size(), unscaled.size());
    auto doubled = [](const PixelRect& b) { return PixelRect{2 * b.left, 2 * b.top, 2 * b.right, 2 * b.bottom}; };
    auto coversDoubled = [](int32_t index, int32_t pen, int32_t scaledIndex, int32_t scaledPen) {
        const auto one = strokePixels(index, pen);
        // Pixels first to last double to 2 * first up to 2 * last + 1.
        return strokePixels(scaledIndex, scaledPen) == std::make_pair(2 * one.first, 2 * one.second + 1);
    };
    for (size_t i = 0; i < scaled.size(); ++i) {
        SCOPED_TRACE(i);
        const Shape& a = unscaled[i];
        const Shape& b = scaled[i];
        ASSERT_EQ(b.kind, a.kind);
        EXPECT_EQ(b.colour, a.colour);
        switch (a.kind) {
            case Shape::rect:
            case Shape::ellipse:
                EXPECT_TRUE(sameBox(b.box, doubled(a.box)));
                break;
            case Shape::text:
                EXPECT_TRUE(sameBox(b.box, doubled(a.box)));
                EXPECT_EQ(b.string, a.string);
                EXPECT_EQ(b.font.height, 2 * a.font.height);
                EXPECT_EQ(b.font.weight, a.font.weight);
                break;
            case Shape::roundRect:
                // The stroke covers the doubled pixels of the unscaled one on every side.
                EXPECT_EQ(b.penWidth, 2 * a.penWidth);
                EXPECT_EQ(b.corner, 2 * a.corner);
                EXPECT_TRUE(coversDoubled(a.box.left, a.penWidth, b.box.left, b.penWidth));
                EXPECT_TRUE(coversDoubled(a.box.top, a.penWidth, b.box.top, b.penWidth));
                // Right and bottom lie one past the last pixel, so a box ending at 538 has its
                // stroke at 537.
                EXPECT_TRUE(coversDoubled(a.box.right - 1, a.penWidth, b.box.right - 1, b.penWidth));
                EXPECT_TRUE(coversDoubled(a.box.bottom - 1, a.penWidth, b.box.bottom - 1, b.penWidth));
                break;
            case Shape::line:
                // From the doubled centre; the end is worked out at the target size.
                EXPECT_EQ(b.penWidth, 2 * a.penWidth);
                EXPECT_TRUE(coversDoubled(a.box.left, a.penWidth, b.box.left, b.penWidth));
                EXPECT_TRUE(coversDoubled(a.box.top, a.penWidth, b.box.top, b.penWidth));
                // Cutting to whole pixels before or after doubling can differ by 1: -9.6 becomes
                // -9 and then -18, while twice -9.6 is -19.2 and is cut to -19.
                EXPECT_NEAR(b.box.right - b.box.left, 2 * (a.box.right - a.box.left), 1);
                EXPECT_NEAR(b.box.bottom - b.box.top, 2 * (a.box.bottom - a.box.top), 1);
                break;
            case Shape::pixel:
                break;
        }
    }
}

TEST_F(EditorPicture, TheOrbIsShadedPixelByPixelAtTheTargetSize) {
    struct Case {
        double scale;
    } const cases[] = {{1.0}, {1.5}, {2.0}, {3.0}};
    for (const Case& c : cases) {
        state.scale = c.scale;
        std::map<std::pair<int32_t, int32_t>, Rgb> orb;
        for (const Shape& shape : paint())
            if (shape.kind == Shape::pixel) orb[{shape.box.left, shape.box.top}] = shape.colour;
        // A disc of radius 48 units around the middle of unscaled pixel (280, 88).
        const double area = 3.14159265 * 48 * 48 * c.scale * c.scale;
        // Allows an error of about one pixel per pixel of circumference: at scale 1 the count is
        // 7213 against an area of 7238, with about 302 allowed.
        EXPECT_NEAR(static_cast<double>(orb.size()), area, 2 * 3.14159265 * 48 * c.scale) << c.scale;
        // The half pixel matters once scaled: at 1.5 the middle falls at (420.75, 132.75), in
        // pixel (420, 132).
        const auto centre = orb.find({static_cast<int32_t>(280.5 * c.scale), static_cast<int32_t>(88.5 * c.scale)});
        ASSERT_NE(centre, orb.end()) << c.scale;
        EXPECT_NEAR(centre->second.r, 255, 1) << c.scale;
        if (c.scale < 2.0) continue;
        // Not a smaller picture stretched: neighbouring pixels take their own shades.
        int32_t blocks = 0, shaded = 0;
        for (const auto& [at, colour] : orb) {
            const auto right = orb.find({at.first + 1, at.second});
            const auto below = orb.find({at.first, at.second + 1});
            // Keeps the top-left pixel of each aligned 2 x 2 block whose right and lower
            // neighbours are in the disc too. In a picture stretched to scale 2 those neighbours
            // would have the same colour and shaded would stay 0.
            if (at.first % 2 != 0 || at.second % 2 != 0 || right == orb.end() || below == orb.end()) continue;
            ++blocks;
            if (right->second != colour || below->second != colour) ++shaded;
        }
        EXPECT_GT(shaded, blocks / 4) << c.scale;
    }
}

// The fractional scales matter most: edges rounded one by one could leave a circle a pixel wider
// than high or move ring, body and face apart.
TEST_F(EditorPicture, AtEveryScaleTheShapesFitTheWindowAndCirclesStayRound) {
    for (const double scale : {1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0}) {
        SCOPED_TRACE(scale);
        state.scale = scale;
        const PixelSize size = editorPixelSize(state);
        const std::vector<Shape>& shapes = paint();
        ASSERT_EQ(shapes[0].kind, Shape::rect);
        EXPECT_TRUE(sameBox(shapes[0].box, {0, 0, size.width, size.height})) << "the background fills the window";
        for (const Shape& shape : shapes) {
            if (shape.kind == Shape::line) continue;
            EXPECT_GE(shape.box.left, 0);
            EXPECT_GE(shape.box.top, 0);
            EXPECT_LE(shape.box.right, size.width);
            EXPECT_LE(shape.box.bottom, size.height);
            if (shape.kind == Shape::ellipse) {
                EXPECT_EQ(shape.box.right - shape.box.left, shape.box.bottom - shape.box.top);
            }
            if (shape.kind == Shape::text) {
                // The title is matched by its text first, as its 11 characters would also pass the
                // length test that picks out the hint. Knob names are shorter and get 11.
                const int32_t unscaled = shape.string == u"ORVIK VOCAL" ? 18 : shape.string.size() > 10 ? 12 : 11;
                EXPECT_EQ(shape.font.height, scaledLength(unscaled, scale));
            }
        }
        // Ring, body and face of each knob share their centre.
        const size_t firstKnobShape = shapes.size() - 8 * 7;
        for (size_t k = 0; k < 8; ++k) {
            const Shape* knob = &shapes[firstKnobShape + 7 * k];
            for (int32_t part = 1; part < 3; ++part) {
                // Left plus right is twice the centre, so a centre on a half pixel can still be
                // compared in whole numbers.
                EXPECT_EQ(knob[part].box.left + knob[part].box.right, knob[0].box.left + knob[0].box.right);
                EXPECT_EQ(knob[part].box.top + knob[part].box.bottom, knob[0].box.top + knob[0].box.bottom);
            }
        }
    }
}

}  // namespace
}  // namespace orvik
