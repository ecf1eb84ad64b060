/*
 * Feeds the editor's mouse and wheel handlers by hand and checks both the knob values that end up
 * in the engine and the exact sequence of calls to the host and the window. The fixture sends its
 * input through one EditorState, while a recording host and a recording window append to the same
 * event list. Knobs start at 0.5 and sit at y 242, 61 px apart from x 66 on, which explains the
 * coordinates in the cases. Coordinate unpacking and double-click timing are checked without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "orvikvocal/editor/EditorInput.h"
#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/engine/VocalEngine.h"
#include "EngineEditorHost.h"

namespace orvik {
namespace {

// One thing the editor did towards the host or its window, in order.
struct Event {
    enum Kind { beginEdit, automate, endEdit, capture, release, repaint } kind;
    int32_t index = -1;
    float value = 0.0f;
    bool operator==(const Event& other) const {
        return kind == other.kind && index == other.index && value == other.value;
    }
};

std::ostream& operator<<(std::ostream& out, const Event& event) {
    // Indexed by Kind, so the names must stay in the order of the enumerators, and a new kind
    // needs an entry here.
    static const char* const names[] = {"beginEdit", "automate", "endEdit", "capture", "release", "repaint"};
    return out << names[event.kind] << '(' << event.index << ", " << event.value << ')';
}

// Both recorders write here, which puts host and window calls into one order. They don't check for
// null, so they may only be called between SetUp and TearDown.
std::vector<Event>* recording = nullptr;

// Notes the gesture calls and forwards none of them. A new value read back from the engine
// therefore didn't get there through automate: the editor has to store it by another route.
class RecordingHost final : public EngineEditorHost {
public:
    using EngineEditorHost::EngineEditorHost;
    void beginEdit(int32_t index) noexcept override { recording->push_back({Event::beginEdit, index}); }
    void automate(int32_t index, float value) noexcept override {
        recording->push_back({Event::automate, index, value});
    }
    void endEdit(int32_t index) noexcept override { recording->push_back({Event::endEdit, index}); }
};

class RecordingWindow final : public EditorWindowActions {
public:
    void captureMouse() noexcept override { recording->push_back({Event::capture}); }
    void releaseMouse() noexcept override { recording->push_back({Event::release}); }
    void repaint() noexcept override { recording->push_back({Event::repaint}); }
};

class EditorInput : public ::testing::Test {
protected:
    void SetUp() override {
        recording = &events;
        state.host = &host;
        layoutKnobs(state);
    }
    void TearDown() override { recording = nullptr; }

    void down(int32_t x, int32_t y, MouseModifiers keys = {}) { editorMouseDown(state, window, {x, y}, keys); }
    void move(int32_t x, int32_t y, MouseModifiers keys = {}) { editorMouseMove(state, window, {x, y}, keys); }
    bool wheel(int32_t x, int32_t y, double notches, MouseModifiers modifiers = {}) {
        return editorWheel(state, window, {x, y}, notches, modifiers);
    }
    void up() { editorMouseUp(state, window); }
    void doubleClick(int32_t x, int32_t y) { editorDoubleClick(state, window, {x, y}); }

    // Declared before host, which is built on it, so that it is constructed first and destroyed
    // last.
    VocalEngine engine;
    RecordingHost host{engine};
    EditorState state;
    RecordingWindow window;
    std::vector<Event> events;
};

// x sits in the low 16 bits and y in the next 16, each read as signed: 0xFFEC'FFFB splits into
// 0xFFFB = -5 and 0xFFEC = -20. Read as unsigned, a drag past the left edge would jump to x 65531.
TEST(EditorMousePoint, LParamCarriesSigned16BitCoordinates) {
    struct Case {
        uint64_t lParam;
        int32_t x, y;
    } const cases[] = {
        {0x00F2'00BCu, 188, 242},
        {0xFFEC'FFFBu, -5, -20},         // left of and above the window during a captured drag
        {0xFFFF'FFFF'0001'0002u, 2, 1},  // bits above the low 32 play no part
        {0x8000'7FFFu, 32767, -32768},
    };
    for (const Case& c : cases) {
        const MousePoint point = mousePointFromLParam(static_cast<intptr_t>(c.lParam));
        EXPECT_EQ(point.x, c.x) << std::hex << c.lParam;
        EXPECT_EQ(point.y, c.y) << std::hex << c.lParam;
    }
}

// A press pairs with the one before it when at most 400 ms have passed and neither axis moved more
// than 4 px: (253, 238) is 4 px off on both and still counts. A hit forgets the press, so a quick
// third one opens a new pair.
TEST(EditorDoubleClick, SecondPressWithin400MsAndFourPixelsOfTheFirst) {
    struct Press {
        uint32_t time;
        int32_t x, y;
        bool doubleClick;
    };
    struct Case {
        const char* what;
        std::vector<Press> presses;
    } const cases[] = {
        {"quick and still", {{1000, 249, 242, false}, {1150, 249, 242, true}}},
        {"400 ms is still a double-click", {{1000, 249, 242, false}, {1400, 253, 238, true}}},
        {"401 ms is two presses", {{1000, 249, 242, false}, {1401, 249, 242, false}}},
        {"5 px away is two presses", {{1000, 249, 242, false}, {1100, 254, 242, false}}},
        {"5 px up is two presses", {{1000, 249, 242, false}, {1100, 249, 237, false}}},
        {"the third press starts afresh",
         {{1000, 249, 242, false}, {1100, 249, 242, true}, {1200, 249, 242, false}, {1300, 249, 242, true}}},
        {"a late press can begin the next pair",
         {{1000, 249, 242, false}, {2000, 66, 242, false}, {2300, 66, 242, true}}},
        {"across the wrap of the event clock", {{0xFFFFFF00u, 66, 242, false}, {0x40u, 66, 242, true}}},
        {"a clock going back is no double-click", {{5000, 66, 242, false}, {4900, 66, 242, false}}},
    };
    for (const Case& c : cases) {
        // The clock cases fit an unsigned 32-bit difference: 0x40 - 0xFFFFFF00 wraps to 0x140 =
        // 320 ms, within the limit, while 4900 - 5000 becomes a huge number and fails it.
        DoubleClickDetector detector;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            const Press& p = c.presses[i];
            EXPECT_EQ(detector.isDoubleClick(p.time, {p.x, p.y}), p.doubleClick) << c.what << ", press " << i;
        }
    }
    DoubleClickDetector detector;
    detector.isDoubleClick(1000, {66, 242});
    detector.reset();
    EXPECT_FALSE(detector.isDoubleClick(1100, {66, 242})) << "after a reset";
}

// The reach is radius 22 plus 6, with the edge included. The far corners test the arithmetic: from
// (-32768, -32768) to knob 0 the squares add up to 2,167,731,656, more than a signed 32-bit
// integer holds.
TEST_F(EditorInput, HitTestReachesSixPixelsPastTheKnob) {
    struct Case {
        int32_t x, y, knob;
    } const cases[] = {
        {94, 242, 0},                                             // distance 28: the edge of knob 0's active circle
        {96, 242, -1},                                            // 30 from knob 0, 31 from knob 1
        {66, 214, 0},         {66, 213, -1},      {86, 262, -1},  // diagonal: 20² + 20² = 800 > 28² = 784
        {85, 261, 0},                                             // 19² + 19² = 722
        {155, 242, 1},        {493, 242, 7},      {521, 242, 7}, {522, 242, -1}, {280, 88, -1},  // the orb
        {-32768, -32768, -1}, {32767, 32767, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(knobAt(state, c.x, c.y), c.knob) << c.x << ',' << c.y;
}

// At 0.005 per pixel, two moves of 10 px give 0.55 and then 0.6. The second ends 38 px left of the
// knob's centre, outside its circle, and still turns knob 2, because the press alone picks the
// knob.
TEST_F(EditorInput, DragUpRaisesTheKnobAndFramesTheGestureForTheHost) {
    down(188, 242);
    EXPECT_TRUE(state.dragging);
    EXPECT_EQ(state.dragIndex, 2);
    EXPECT_FLOAT_EQ(engine.knob(2), 0.5f) << "a press alone changes nothing";
    move(190, 232);
    move(150, 222);  // where the mouse is plays no part, only the vertical travel
    up();

    EXPECT_NEAR(engine.knob(2), 0.6f, 1e-6f);
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0], (Event{Event::capture}));
    EXPECT_EQ(events[1], (Event{Event::beginEdit, 2}));
    EXPECT_EQ(events[2].kind, Event::automate);
    EXPECT_EQ(events[2].index, 2);
    EXPECT_NEAR(events[2].value, 0.55f, 1e-6f);
    EXPECT_EQ(events[3], (Event{Event::repaint}));
    EXPECT_EQ(events[4].kind, Event::automate);
    EXPECT_EQ(events[4].value, engine.knob(2)) << "the host hears the stored value";
    EXPECT_EQ(events[5], (Event{Event::repaint}));
    EXPECT_EQ(events[6], (Event{Event::endEdit, 2}));
    EXPECT_EQ(events[7], (Event{Event::release}));
    EXPECT_FALSE(state.dragging);
    EXPECT_EQ(state.dragIndex, -1);
}

TEST_F(EditorInput, DragStopsAtTheEndsOfTheRange) {
    down(66, 242);
    move(66, 542);  // 300 px down from 0.5
    EXPECT_EQ(engine.knob(0), 0.0f);
    EXPECT_EQ(events.back(), (Event{Event::repaint}));
    EXPECT_EQ(events[events.size() - 2], (Event{Event::automate, 0, 0.0f}));
    move(66, -32768);  // far above the window while captured
    EXPECT_EQ(engine.knob(0), 1.0f);
    move(66, -32700);
    EXPECT_NEAR(engine.knob(0), 1.0f - 68 * 0.005f, 1e-5f);
}

TEST_F(EditorInput, PressOutsideEveryKnobDoesNothing) {
    down(96, 242);
    move(96, 100);
    up();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(state.dragging);
    for (int32_t k = 0; k < kNumKnobs; ++k) EXPECT_EQ(engine.knob(k), 0.5f);
}

// The first press and release make an empty gesture with capture but no automate. The double-click
// then makes a complete gesture without capture, so the last release finds no drag and adds
// nothing.
TEST_F(EditorInput, DoubleClickSendsTheKnobHome) {
    engine.setKnob(3, 0.8f);
    // What the window receives for a double-click.
    down(249, 242);
    up();
    doubleClick(249, 242);
    up();

    EXPECT_EQ(engine.knob(3), 0.5f);
    EXPECT_TRUE(isHomePosition(engine.knob(3)));
    const std::vector<Event> expected = {
        {Event::capture},      {Event::beginEdit, 3},      {Event::endEdit, 3}, {Event::release},
        {Event::beginEdit, 3}, {Event::automate, 3, 0.5f}, {Event::endEdit, 3}, {Event::repaint},
    };
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(state.dragging);
}

TEST_F(EditorInput, DoubleClickOffTheKnobsChangesNothing) {
    engine.setKnob(3, 0.8f);
    doubleClick(280, 88);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(engine.knob(3), 0.8f);
}

// Only window calls reach the list here, yet the knob values change, so storing a value must not
// depend on what the host does with automate.
TEST_F(EditorInput, AHostThatIgnoresTheGesturesStillGetsTheChange) {
    EngineEditorHost silentHost(engine);
    state.host = &silentHost;
    engine.setKnob(5, 0.9f);
    doubleClick(371, 242);
    EXPECT_EQ(engine.knob(5), 0.5f);
    down(371, 242);
    move(371, 232);
    up();
    EXPECT_NEAR(engine.knob(5), 0.55f, 1e-6f);
    const std::vector<Event> expected = {{Event::repaint}, {Event::capture}, {Event::repaint}, {Event::release}};
    EXPECT_EQ(events, expected);
}

TEST_F(EditorInput, WithoutAHostKnobsCannotBeGrabbed) {
    state.host = nullptr;
    down(66, 242);
    move(66, 200);
    up();
    doubleClick(66, 242);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(state.dragging);
}

// An interruption sends endEdit but no releaseMouse, since the capture is already gone. It also
// clears the drag, so repeating it or releasing late does nothing and each beginEdit gets exactly
// one endEdit.
TEST_F(EditorInput, InterruptedDragStillEndsTheHostGestureOnce) {
    down(432, 242);
    editorDragInterrupted(state);  // capture lost or window destroyed
    editorDragInterrupted(state);
    up();  // the release arrives late: nothing more
    const std::vector<Event> expected = {{Event::capture}, {Event::beginEdit, 6}, {Event::endEdit, 6}};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(state.dragging);
    EXPECT_EQ(state.dragIndex, -1);
}

// A press during a drag first ends the old gesture, which keeps beginEdit and endEdit paired for
// knob 0. Capture is taken again with no release in between.
TEST_F(EditorInput, PressWithoutTheReleaseClosesThePreviousGesture) {
    down(66, 242);
    down(493, 242);
    up();
    const std::vector<Event> expected = {{Event::capture}, {Event::beginEdit, 0}, {Event::endEdit, 0},
                                         {Event::capture}, {Event::beginEdit, 7}, {Event::endEdit, 7},
                                         {Event::release}};
    EXPECT_EQ(events, expected);
}

constexpr MouseModifiers kShift{true, false};
constexpr MouseModifiers kControl{false, true};

// At scale 2 knob 0 is centred at (132, 484) and reaches 56 px, so x 188 hits and 189 misses. The
// point (94, 242), an edge hit at scale 1, is (47, 121) in units and misses.
TEST_F(EditorInput, HitTestsFollowTheScaledKnobs) {
    // Device pixels: the knob centres and their active circles (28 units) grow with the scale.
    struct Case {
        double scale;
        int32_t x, y, knob;
    } const cases[] = {
        {2.0, 132, 484, 0}, {2.0, 188, 484, 0},  {2.0, 189, 484, -1}, {2.0, 94, 242, -1},  {2.0, 986, 484, 7},
        {2.0, 376, 428, 2}, {2.0, 376, 427, -1}, {1.5, 99, 363, 0},   {1.5, 141, 363, 0},  {1.5, 142, 363, -1},
        {1.5, 282, 363, 2}, {4.0, 264, 968, 0},  {4.0, 376, 968, 0},  {4.0, 377, 968, -1},
    };
    for (const Case& c : cases) {
        state.scale = c.scale;
        EXPECT_EQ(knobAt(state, c.x, c.y), c.knob) << "scale " << c.scale << " at " << c.x << ',' << c.y;
    }
}

// Travel counts in units, pixels divided by the scale: at scale 2, 20 px are 10 units or 0.05. The
// 400 px case would take 0.4 to 1.4 and stops at 1, hence the min below.
TEST_F(EditorInput, ADragCoversTheRangeIn200UnitsAtEveryScale) {
    struct Case {
        double scale;
        int32_t travel;
        float change;
    } const cases[] = {
        {2.0, 20, 0.05f}, {2.0, 400, 1.0f}, {1.5, 30, 0.1f}, {1.25, 25, 0.1f}, {4.0, 8, 0.01f},
    };
    for (const Case& c : cases) {
        engine.setKnob(2, 0.4f);
        state.scale = c.scale;
        const int32_t x = static_cast<int32_t>(188 * c.scale);
        const int32_t y = static_cast<int32_t>(242 * c.scale);
        down(x, y);
        move(x, y - c.travel);
        up();
        EXPECT_NEAR(engine.knob(2), std::min(0.4f + c.change, 1.0f), 1e-6f) << "scale " << c.scale;
    }
}

// Each move adds its own step, at the rate of the keys held then, to the current value. Worked out
// from the whole travel since the press, the first Shift move would drop the knob from 0.55 to
// 0.51 instead of raising it to 0.555.
TEST_F(EditorInput, ShiftMakesADragTenTimesFinerAndTogglingItMidDragDoesNotJump) {
    down(188, 242);
    move(188, 232);          // 10 px: +0.05
    move(188, 222, kShift);  // 10 px fine: +0.005
    move(188, 202, kShift);  // 20 px fine: +0.01
    move(188, 192);          // Shift released: 10 px, +0.05 from where the knob is
    move(188, 202, kShift);  // and pressed again going down: -0.005
    up();
    const float expected[] = {0.55f, 0.555f, 0.565f, 0.615f, 0.61f};
    std::vector<float> automated;
    for (const Event& e : events)
        if (e.kind == Event::automate) automated.push_back(e.value);
    ASSERT_EQ(automated.size(), std::size(expected));
    for (size_t i = 0; i < automated.size(); ++i) EXPECT_NEAR(automated[i], expected[i], 1e-6f) << "move " << i;
    EXPECT_EQ(automated.back(), engine.knob(2));
    EXPECT_EQ(events.front(), (Event{Event::capture}));
    EXPECT_EQ(events[1], (Event{Event::beginEdit, 2}));
    EXPECT_EQ(events[events.size() - 2], (Event{Event::endEdit, 2})) << "one gesture for the whole drag";

    // Fine at scale 2: 20 device pixels are 10 units, 0.005 with Shift.
    state.scale = 2.0;
    engine.setKnob(2, 0.5f);
    down(376, 484);
    move(376, 464, kShift);
    up();
    EXPECT_NEAR(engine.knob(2), 0.505f, 1e-6f);
}

// A notch is worth 0.02, or 0.002 with Shift. Each call makes one gesture whatever its notch
// count: 3.0 at once sends a single automate with 0.56.
TEST_F(EditorInput, WheelTurnsTheKnobUnderThePointerInOneGesturePerNotch) {
    struct Case {
        const char* what;
        float start;
        double notches;
        MouseModifiers modifiers;
        float value;
    };
    const Case cases[] = {
        {"one notch up", 0.5f, 1.0, {}, 0.52f},          {"one notch down", 0.5f, -1.0, {}, 0.48f},
        {"three notches at once", 0.5f, 3.0, {}, 0.56f}, {"a quarter notch of a smooth wheel", 0.5f, 0.25, {}, 0.505f},
        {"Shift: a tenth", 0.5f, 1.0, kShift, 0.502f},   {"Shift, down", 0.3f, -2.0, kShift, 0.296f},
        {"clamped at the top", 0.99f, 1.0, {}, 1.0f},    {"clamped at the bottom", 0.01f, -5.0, {}, 0.0f},
    };
    for (const Case& c : cases) {
        engine.setKnob(5, c.start);
        events.clear();
        EXPECT_TRUE(wheel(371, 242, c.notches, c.modifiers)) << c.what;
        EXPECT_NEAR(engine.knob(5), c.value, 1e-6f) << c.what;
        const std::vector<Event> expected = {
            {Event::beginEdit, 5}, {Event::automate, 5, engine.knob(5)}, {Event::endEdit, 5}, {Event::repaint}};
        EXPECT_EQ(events, expected) << c.what;
    }
}

// The result says whether the wheel turn is used up, not whether a knob moved. A knob already at 1
// and a turn during a drag both return true without a gesture; a beginEdit during the drag would
// nest inside the one still open.
TEST_F(EditorInput, WheelAtTheEndOffTheKnobsOrDuringADragTellsTheHostNothing) {
    engine.setKnob(5, 1.0f);
    EXPECT_TRUE(wheel(371, 242, 1.0)) << "a knob at its end keeps the wheel";
    EXPECT_EQ(engine.knob(5), 1.0f);
    EXPECT_FALSE(wheel(280, 88, 1.0)) << "off the knobs: for the host's window";
    EXPECT_FALSE(wheel(96, 242, -1.0));
    EXPECT_TRUE(events.empty());

    down(66, 242);
    events.clear();
    EXPECT_TRUE(wheel(66, 242, 1.0)) << "swallowed while a drag runs";
    EXPECT_TRUE(wheel(371, 242, -1.0));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(engine.knob(0), 0.5f);
    EXPECT_EQ(engine.knob(5), 1.0f);
    up();

    state.scale = 2.0;
    engine.setKnob(5, 0.5f);
    EXPECT_TRUE(wheel(742, 484, 1.0)) << "scaled hit test";
    EXPECT_NEAR(engine.knob(5), 0.52f, 1e-6f);

    state.host = nullptr;
    EXPECT_FALSE(wheel(742, 484, 1.0));
}

// The second Control press finds the knob already at 0.5 and still sends all four events, unlike a
// wheel turn at the end of the range.
TEST_F(EditorInput, ControlClickSendsTheKnobHomeWithoutADrag) {
    engine.setKnob(3, 0.8f);
    down(249, 242, kControl);
    move(249, 200);
    up();
    EXPECT_EQ(engine.knob(3), 0.5f);
    const std::vector<Event> expected = {
        {Event::beginEdit, 3}, {Event::automate, 3, 0.5f}, {Event::endEdit, 3}, {Event::repaint}};
    EXPECT_EQ(events, expected) << "no capture, and the move and release after it do nothing";
    EXPECT_FALSE(state.dragging);

    events.clear();
    down(96, 242, kControl);
    EXPECT_TRUE(events.empty()) << "off the knobs";
    down(249, 242, MouseModifiers{true, true});
    EXPECT_EQ(events.size(), 4u) << "Control wins over Shift";
    EXPECT_FALSE(state.dragging);
}

}  // namespace
}  // namespace orvik
