#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
    static const char* const names[] = {"beginEdit", "automate", "endEdit", "capture", "release", "repaint"};
    return out << names[event.kind] << '(' << event.index << ", " << event.value << ')';
}

std::vector<Event>* recording = nullptr;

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

    void down(int32_t x, int32_t y) { editorMouseDown(state, window, {x, y}); }
    void move(int32_t x, int32_t y) { editorMouseMove(state, window, {x, y}); }
    void up() { editorMouseUp(state, window); }
    void doubleClick(int32_t x, int32_t y) { editorDoubleClick(state, window, {x, y}); }

    VocalEngine engine;
    RecordingHost host{engine};
    EditorState state;
    RecordingWindow window;
    std::vector<Event> events;
};

TEST(EditorMousePoint, LParamCarriesSigned16BitCoordinates) {
    struct Case { uint64_t lParam; int32_t x, y; } const cases[] = {
        {0x00F2'00BCu, 188, 242},
        {0xFFEC'FFFBu, -5, -20},                  // left of and above the window during a captured drag
        {0xFFFF'FFFF'0001'0002u, 2, 1},           // bits above the low 32 play no part
        {0x8000'7FFFu, 32767, -32768},
    };
    for (const Case& c : cases) {
        const MousePoint point = mousePointFromLParam(static_cast<intptr_t>(c.lParam));
        EXPECT_EQ(point.x, c.x) << std::hex << c.lParam;
        EXPECT_EQ(point.y, c.y) << std::hex << c.lParam;
    }
}

TEST(EditorDoubleClick, SecondPressWithin400MsAndFourPixelsOfTheFirst) {
    struct Press { uint32_t time; int32_t x, y; bool doubleClick; };
    struct Case { const char* what; std::vector<Press> presses; } const cases[] = {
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

TEST_F(EditorInput, HitTestReachesSixPixelsPastTheKnob) {
    struct Case { int32_t x, y, knob; } const cases[] = {
        {94, 242, 0},   // distance 28: the edge of knob 0's active circle
        {96, 242, -1},  // 30 from knob 0, 31 from knob 1
        {66, 214, 0},
        {66, 213, -1},
        {86, 262, -1},  // diagonal: 20² + 20² = 800 > 28² = 784
        {85, 261, 0},   // 19² + 19² = 722
        {155, 242, 1},
        {493, 242, 7},
        {521, 242, 7},
        {522, 242, -1},
        {280, 88, -1},  // the orb
        {-32768, -32768, -1},
        {32767, 32767, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(knobAt(state, c.x, c.y), c.knob) << c.x << ',' << c.y;
}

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
        {Event::capture},           {Event::beginEdit, 3},       {Event::endEdit, 3}, {Event::release},
        {Event::beginEdit, 3},      {Event::automate, 3, 0.5f},  {Event::endEdit, 3}, {Event::repaint},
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

TEST_F(EditorInput, InterruptedDragStillEndsTheHostGestureOnce) {
    down(432, 242);
    editorDragInterrupted(state);  // capture lost or window destroyed
    editorDragInterrupted(state);
    up();                          // the release arrives late: nothing more
    const std::vector<Event> expected = {{Event::capture}, {Event::beginEdit, 6}, {Event::endEdit, 6}};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(state.dragging);
    EXPECT_EQ(state.dragIndex, -1);
}

TEST_F(EditorInput, PressWithoutTheReleaseClosesThePreviousGesture) {
    down(66, 242);
    down(493, 242);
    up();
    const std::vector<Event> expected = {{Event::capture}, {Event::beginEdit, 0}, {Event::endEdit, 0},
                                         {Event::capture}, {Event::beginEdit, 7}, {Event::endEdit, 7},
                                         {Event::release}};
    EXPECT_EQ(events, expected);
}

}  // namespace
}  // namespace orvik
