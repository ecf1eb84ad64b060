// OrvikVocal.lv2's X11 UI, found through lilv and loaded from its own binary the way an LV2 host
// embeds it: a child of the host's ui:parent window, idled through ui:idleInterface, talking to
// the plug-in only through the host's write function (knob ports) and ui:touch, and shown the
// port values the host sends. Needs a display of its own: run under tests/x11/run-under-xvfb.sh.
#include <gtest/gtest.h>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "EditorProbes.h"
#include "Lv2World.h"

// After GoogleTest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

namespace {

using editorprobes::Rgb;

// The size the editor must ask for and take. The host frame has the same size, so the editor fills
// it.
constexpr int kWidth = 560;
constexpr int kHeight = 320;

// One connection for the whole run, opened by main before any test and shared by the frames, the
// pixel reads and the simulated pointer.
Display* host = nullptr;

// Values compare exactly, which suits 0, 0.5 and 1; dragged values are checked with a tolerance
// instead.
struct PortWrite {
    uint32_t port;
    float value;
    bool operator==(const PortWrite& o) const { return port == o.port && value == o.value; }
};
struct Touch {
    uint32_t port;
    bool grabbed;
    bool operator==(const Touch& o) const { return port == o.port && grabbed == o.grabbed; }
};
// What the UI told the host, in order: port writes, and touches as writes with port 100 + index
// and value 1 (grabbed) or 0 (let go).
std::vector<PortWrite> hostLog;

// Protocol 0 with the size of a float is LV2's plain control port write. Anything else is dropped
// and never reaches the log.
void writePort(LV2UI_Controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
    if (size == sizeof(float) && protocol == 0) hostLog.push_back({port, *static_cast<const float*>(buffer)});
}
// The offset of 100 keeps touches apart from writes in one ordered log: grabbing knob 2 adds {102,
// 1}, while a write to it adds {2, value}.
void touchPort(LV2UI_Feature_Handle, uint32_t port, bool grabbed) {
    hostLog.push_back({100 + port, grabbed ? 1.0f : 0.0f});
}
int askedWidth = 0, askedHeight = 0;
// Only records the request and returns 0 for success; the frame already has the expected size.
int resizeTo(LV2UI_Feature_Handle, int width, int height) {
    askedWidth = width;
    askedHeight = height;
    return 0;
}

// The UI binary of the bundle on LV2_PATH, loaded once.
class UiModule {
public:
    // Any step that fails leaves descriptor null, and the tests assert on that before using it. A
    // bundle with no UI, or with more than one, counts as a failure too.
    UiModule() {
        const LilvPlugin* plugin = world.plugin(ORVIK_LV2_URI);
        if (plugin == nullptr) return;
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        if (lilv_uis_size(uis) == 1) {
            const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
            // lilv allocates the parsed path, hence the lilv_free once the library is loaded. The
            // UI node belongs to the collection, which is freed last.
            char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
            // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test.
            module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
            lilv_free(path);
        }
        lilv_uis_free(uis);
        if (module == nullptr) return;
        const auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(module, "lv2ui_descriptor"));
        descriptor = entry != nullptr ? entry(0) : nullptr;
    }
    // The descriptor points into the library, so it must not be used after this.
    ~UiModule() {
        if (module != nullptr) dlclose(module);
    }
    lv2test::World world;
    void* module = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
};
UiModule* ui = nullptr;

class HostFrame {
public:
    // Sits at the root window's origin without a border, so the root coordinates sent by pointerTo
    // are also positions in the editor.
    HostFrame() {
        window = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(host, window);
        // Makes sure that the server has created the window before its id is given to the UI.
        XSync(host, False);
    }
    ~HostFrame() { destroy(); }
    // May be called twice: the cleared id turns the destructor's call into a no-op after a test
    // has destroyed the window itself.
    void destroy() {
        if (window == 0) return;
        XDestroyWindow(host, window);
        XSync(host, False);
        window = 0;
    }
    std::vector<Window> children() const {
        Window root = 0, parent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;
        if (XQueryTree(host, window, &root, &parent, &list, &count) != 0) result.assign(list, list + count);
        if (list != nullptr) XFree(list);
        return result;
    }
    Window window = 0;
};

Rgb pixelAt(Window window, int x, int y) {
    XSync(host, False);
    XImage* image = XGetImage(host, window, x, y, 1, 1, AllPlanes, ZPixmap);
    // No real colour has negative parts, so a failed read cannot match an expected pixel.
    if (image == nullptr) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Takes red from the top byte of a 24-bit pixel: 0x503C78 gives 80, 60, 120.
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

void pointerTo(int x, int y) {
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
    // The server has handled the motion once this returns, but the UI sees it only when it is next
    // idled.
    XSync(host, False);
}
void leftButton(bool down) {
    XTestFakeButtonEvent(host, Button1, down ? True : False, CurrentTime);
    XSync(host, False);
}

// One UI instance in a host frame, with the features a full host offers.
class OrvikLv2Ui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ui->descriptor, nullptr) << "no UI binary with lv2ui_descriptor on LV2_PATH";
        // The pointer keeps its place from the previous test, so it is moved off the editor before
        // a new one opens.
        pointerTo(kWidth + 100, kHeight + 100);
        // Cleared before the UI is made, so that anything written while opening stays in the log.
        hostLog.clear();
        askedWidth = askedHeight = 0;
        handle = instantiate(withTouch);
        ASSERT_NE(handle, nullptr);
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(ui->descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idleInterface, nullptr);
        idle();
    }
    // Runs before the members are destroyed, so the UI is cleaned up while its parent window still
    // exists.
    void TearDown() override {
        if (handle != nullptr) ui->descriptor->cleanup(handle);
    }

    LV2UI_Handle instantiate(const LV2_Feature* const* features) {
        return ui->descriptor->instantiate(ui->descriptor, ORVIK_LV2_URI, "", writePort, this, &widget, features);
    }
    int idle() { return idleInterface->idle(handle); }
    template <typename Condition>
    bool idleUntil(Condition done) {
        // Gives up after 400 idles with 5 ms pauses, about two seconds.
        for (int i = 0; i < 400; ++i) {
            idle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void sendKnob(uint32_t port, float value) { ui->descriptor->port_event(handle, port, sizeof value, 0, &value); }

    // Declared first because parentFeature's initialiser reads its window id.
    HostFrame frame;
    LV2UI_Resize resize{nullptr, resizeTo};
    LV2UI_Touch touch{nullptr, touchPort};
    // The pointer's value is the window id itself, not the address of one.
    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(frame.window))};
    LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    LV2_Feature touchFeature{LV2_UI__touch, &touch};
    const LV2_Feature* withTouch[4]{&parentFeature, &resizeFeature, &touchFeature, nullptr};
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
};

TEST_F(OrvikLv2Ui, IsAChildOfTheParentWindowAndAsksForItsSize) {
    const std::vector<Window> children = frame.children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(widget), children[0]) << "the widget is the X11 window";
    EXPECT_EQ(askedWidth, kWidth);
    EXPECT_EQ(askedHeight, kHeight);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(host, children[0], &attributes), 0);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(hostLog.empty()) << "opening writes nothing";
}

TEST_F(OrvikLv2Ui, ShowsTheKnobPortValuesTheHostSends) {
    for (uint32_t k = 0; k < 8; ++k) sendKnob(k, editorprobes::kKnobValues[k]);
    sendKnob(12, 0.0f);  // the bypass switch is not the editor's
    idle();
    // at throws when the editor has no window, which fails the test where indexing would be
    // undefined.
    const Window editor = frame.children().at(0);
    for (const editorprobes::Probe& p : editorprobes::pictureProbes())
        EXPECT_EQ(pixelAt(editor, p.x, p.y), p.colour) << p.what << " at " << p.x << ',' << p.y;
    EXPECT_TRUE(hostLog.empty()) << "port events are not written back";
}

TEST_F(OrvikLv2Ui, DragWritesTheKnobPortBetweenTouches) {
    // Presses on knob 2, which starts at 0.5. Ten pixels up add 0.05, hence the 0.55 expected
    // below.
    pointerTo(188, 242);
    leftButton(true);
    ASSERT_TRUE(idleUntil([] { return hostLog.size() == 1; }));
    pointerTo(188, 232);
    ASSERT_TRUE(idleUntil([] { return hostLog.size() == 2; }));
    // Far below the 320-pixel window: the drag must go on outside it, and the value stops at 0.
    // Waiting after each step keeps this move from merging with the one before.
    pointerTo(188, 800);
    ASSERT_TRUE(idleUntil([] { return hostLog.size() == 3; }));
    leftButton(false);
    ASSERT_TRUE(idleUntil([] { return hostLog.size() == 4; }));
    ASSERT_EQ(hostLog.size(), 4u);
    EXPECT_EQ(hostLog[0], (PortWrite{102, 1.0f})) << "touch knob 2";
    EXPECT_EQ(hostLog[1].port, 2u);
    EXPECT_NEAR(hostLog[1].value, 0.55f, 1e-6f);
    EXPECT_EQ(hostLog[2], (PortWrite{2, 0.0f}));
    EXPECT_EQ(hostLog[3], (PortWrite{102, 0.0f})) << "let go";
    EXPECT_EQ(pixelAt(frame.children().at(0), 188 - 24, 242), (Rgb{80, 60, 120})) << "drawn at its new value";
}

TEST_F(OrvikLv2Ui, DoubleClickWritesHome) {
    // Moves the knob off 0.5 first, so that going home is a real change.
    sendKnob(3, 0.8f);
    pointerTo(249, 242);
    for (bool down : {true, false, true, false}) leftButton(down);
    // One idle may handle several events, so the count can pass 5 between checks; the full
    // comparison catches extras.
    ASSERT_TRUE(idleUntil([] { return hostLog.size() >= 5; }));
    // A press and release first (an empty drag), then the double-click's touch, write and release.
    const std::vector<PortWrite> expected = {{103, 1.0f}, {103, 0.0f}, {103, 1.0f}, {3, 0.5f}, {103, 0.0f}};
    EXPECT_EQ(hostLog, expected);
}

TEST(OrvikLv2UiFeatures, WithoutUiTouchADragStillWritesAndWithoutAParentNoUiIsMade) {
    ASSERT_NE(ui->descriptor, nullptr);
    HostFrame frame;
    LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(frame.window))};
    const LV2_Feature* parentOnly[2]{&parent, nullptr};
    const LV2_Feature* nothing[1]{nullptr};
    LV2UI_Widget widget = nullptr;
    EXPECT_EQ(ui->descriptor->instantiate(ui->descriptor, ORVIK_LV2_URI, "", writePort, nullptr, &widget, nothing),
              nullptr);

    // No fixture clears the log here, so entries from an earlier test would still be in it.
    hostLog.clear();
    LV2UI_Handle handle =
        ui->descriptor->instantiate(ui->descriptor, ORVIK_LV2_URI, "", writePort, nullptr, &widget, parentOnly);
    ASSERT_NE(handle, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*>(ui->descriptor->extension_data(LV2_UI__idleInterface));
    idle->idle(handle);
    pointerTo(66, 242);
    leftButton(true);
    // Twenty pixels up from 0.5 give 0.6, at the same 0.005 per pixel as in the other drag.
    pointerTo(66, 222);
    leftButton(false);
    for (int i = 0; i < 200 && hostLog.empty(); ++i) {
        idle->idle(handle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Exactly one entry: with no touch feature offered, the drag leaves only its port write.
    ASSERT_EQ(hostLog.size(), 1u);
    EXPECT_EQ(hostLog[0].port, 0u);
    EXPECT_NEAR(hostLog[0].value, 0.6f, 1e-6f);

    // The host destroys its window first: idle says the UI is gone, and cleanup still works.
    frame.destroy();
    int gone = 0;
    // Destroying the frame takes the editor's window with it, but the news may reach the UI a
    // little later, so idle is polled for about a second until it returns non-zero.
    for (int i = 0; i < 200 && gone == 0; ++i) {
        gone = idle->idle(handle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(gone, 0);
    ui->descriptor->cleanup(handle);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Null means the display named by the DISPLAY environment variable.
    host = XOpenDisplay(nullptr);
    if (host == nullptr) {
        std::fprintf(stderr, "no X display: run under tests/x11/run-under-xvfb.sh\n");
        return 1;
    }
    // Lives until main returns, so the library stays loaded through all tests.
    UiModule module;
    ui = &module;
    const int result = RUN_ALL_TESTS();
    XCloseDisplay(host);
    return result;
}
