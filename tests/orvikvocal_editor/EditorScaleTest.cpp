/*
 * Checks the sizing, clamping, precedence and text-parsing rules of the editor's scale on bare
 * EditorState values. Factors go in through applyEditorScale, which reports whether it took them
 * and keeps the result in the state; editorPixelSize then derives the window's size from that
 * scale. Order matters within one state: once a host's factor is taken, the window system's are
 * refused. The text parsers need no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "orvikvocal/editor/EditorScale.h"
#include "orvikvocal/editor/EditorWindow.h"

namespace orvik {
namespace {

// The 1.01 row pins rounding to nearest: truncation would give a width of 565, rounding up a
// height of 324.
TEST(EditorScale, WindowIsTheEditorSizeTimesTheScaleRounded) {
    struct Case {
        double scale;
        int32_t width, height;
    } const cases[] = {
        {1.0, 560, 320},  {1.25, 700, 400},  {1.5, 840, 480}, {2.0, 1120, 640},
        {3.0, 1680, 960}, {4.0, 2240, 1280}, {1.1, 616, 352}, {1.01, 566, 323},  // 565.6 and 323.2
    };
    for (const Case& c : cases) {
        EditorState state;
        state.scale = c.scale;
        EXPECT_EQ(editorPixelSize(state), (PixelSize{c.width, c.height})) << c.scale;
    }
    EXPECT_EQ(scaledLength(3, 1.5), 5) << "4.5: halves away from zero";
    // Rounding by floor(x + 0.5) would turn -4.5 into -4, so this case tells it from rounding away
    // from zero.
    EXPECT_EQ(scaledLength(-3, 1.5), -5);
}

// A host that records the sizes the editor asks it for.
class SizeRecordingHost final : public EditorHost {
public:
    float knobValue(int32_t) const noexcept override { return kKnobHome; }
    void setKnobValue(int32_t, float) noexcept override {}
    void beginEdit(int32_t) noexcept override {}
    void automate(int32_t, float) noexcept override {}
    void endEdit(int32_t) noexcept override {}
    bool requestEditorSize(int32_t width, int32_t height) noexcept override {
        requests.push_back({width, height});
        return true;
    }
    std::vector<PixelSize> requests;
};

TEST(EditorScale, FactorsAreClampedToOneToFourAndNonsenseIsRefused) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double factor;
        bool taken;
        // The scale afterwards. A refused factor leaves the starting 1.75, which no accepted row
        // yields, so a stray write would show.
        double scale;
    } const cases[] = {
        {1.5, true, 1.5},   {0.5, true, 1.0},   {0.01, true, 1.0},   {4.0, true, 4.0},
        {5.0, true, 4.0},   {1e300, true, 4.0}, {0.0, false, 1.75},  {-2.0, false, 1.75},
        {nan, false, 1.75}, {inf, false, 1.75}, {-inf, false, 1.75},
    };
    for (const ScaleSource source : {ScaleSource::host, ScaleSource::windowSystem}) {
        for (const Case& c : cases) {
            // Fresh for each case: a host factor taken earlier would leave scaleFromHost set and
            // block the window system's factors.
            EditorState state;
            state.scale = 1.75;
            EXPECT_EQ(applyEditorScale(state, c.factor, source), c.taken) << c.factor;
            EXPECT_EQ(state.scale, c.scale) << c.factor;
            // A refused host factor must not claim precedence.
            EXPECT_EQ(state.scaleFromHost, source == ScaleSource::host && c.taken) << c.factor;
        }
    }
}

TEST(EditorScale, AHostsFactorWinsOverTheWindowSystemsFromThenOn) {
    EditorState state;
    EXPECT_TRUE(applyEditorScale(state, 1.25, ScaleSource::windowSystem));
    EXPECT_EQ(state.scale, 1.25) << "the window system's, while no host has spoken";
    EXPECT_TRUE(applyEditorScale(state, 2.0, ScaleSource::host));
    EXPECT_FALSE(applyEditorScale(state, 1.5, ScaleSource::windowSystem));
    EXPECT_EQ(state.scale, 2.0);
    EXPECT_TRUE(applyEditorScale(state, 1.0, ScaleSource::host)) << "a host may go back to 1";
    // Precedence hangs on the host having spoken, not on its scale differing from 1.
    EXPECT_FALSE(applyEditorScale(state, 3.0, ScaleSource::windowSystem));
    EXPECT_EQ(state.scale, 1.0);
}

TEST(EditorScale, AClosedEditorAsksTheHostForNothing) {
    EditorState state;
    SizeRecordingHost host;
    // With a host attached, an empty request list comes from the editor being closed, not from
    // having nobody to ask.
    state.host = &host;
    EXPECT_TRUE(applyEditorScale(state, 2.0, ScaleSource::host));
    EXPECT_TRUE(host.requests.empty()) << "the host asks for the size when it opens the editor";
}

TEST(EditorScale, XftDpiAndGdkScaleTexts) {
    struct Case {
        const char* text;
        // Xft text is a DPI divided by 96, so 144 gives 1.5; GDK text is the factor itself, whole
        // numbers only and not clamped here. Both give 0 for unusable text.
        double xftScale, gdkScale;
    } const cases[] = {
        {"96", 1.0, 96.0},       {"192", 2.0, 192.0},  {"144", 1.5, 144.0},  {"120.0", 1.25, 0.0},
        {" 168\n", 1.75, 168.0}, {"+192", 2.0, 192.0}, {"2", 2.0 / 96, 2.0}, {"1", 1.0 / 96, 1.0},
        {"0", 0.0, 0.0},         {"-96", 0.0, 0.0},    {"192dpi", 0.0, 0.0}, {"1.5", 1.5 / 96, 0.0},
        {"", 0.0, 0.0},          {"   ", 0.0, 0.0},    {"nan", 0.0, 0.0},    {"inf", 0.0, 0.0},
        {"96,5", 0.0, 0.0},      {nullptr, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const char* shown = c.text != nullptr ? c.text : "(null)";
        EXPECT_EQ(scaleFromXftDpi(c.text), c.xftScale) << shown;
        EXPECT_EQ(scaleFromGdkScale(c.text), c.gdkScale) << shown;
    }
}

}  // namespace
}  // namespace orvik
