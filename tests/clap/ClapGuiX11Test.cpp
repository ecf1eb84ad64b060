// OrvikVocal.clap's editor in a Linux CLAP host: the gui extension embeds it in a window of the
// host's display connection, and the host's loop serves it through the descriptor and the timer
// the plug-in registered (posix-fd-support, timer-support), as Linux CLAP hosts do. The real
// pointer is moved with XTest and the window's pixels read back.
//
// Needs a display of its own: run under tests/x11/run-under-xvfb.sh.
// Usage: orvikvocal_clap_gui_tests [gtest flags] [CLAP_MODULE]
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "ClapTestHost.h"
#include "EditorProbes.h"
#include "reliability/AllocationCounter.h"

// After GoogleTest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace claptest {
namespace {

using editorprobes::Rgb;

constexpr int32_t kWidth = 560;
constexpr int32_t kHeight = 320;

// Null until main opens it. Every HostFrame uses it from its constructor on, so it must be open
// before any test runs.
Display* display = nullptr;  // the host's own connection

// The host's editor frame: a top-level window at the screen's origin (no window manager on Xvfb),
// so that screen and editor coordinates agree.
class HostFrame {
public:
    HostFrame() {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(display, window);
        // Waits until the server has created the window, because the plug-in refers to it by ID
        // from another connection, whose requests are not ordered with this one's.
        XSync(display, False);
    }
    ~HostFrame() { destroy(); }
    // A copy would destroy the same window a second time.
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

    void destroy() {
        // Zero marks a window already destroyed, so the destructor may follow an explicit
        // destroy().
        if (window == 0) return;
        XDestroyWindow(display, window);
        XSync(display, False);
        window = 0;
    }
    // The plug-in's window in ours, when there is exactly one.
    Window child() const {
        Window root = 0, parent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        Window only = 0;
        // No child and several children both give 0, which a caller cannot tell apart.
        if (XQueryTree(display, window, &root, &parent, &list, &count) != 0 && count == 1) only = list[0];
        // Xlib allocates the list, and leaves it null when there are no children.
        if (list != nullptr) XFree(list);
        return only;
    }

    Window window = 0;
};

Rgb pixelAt(Window window, int32_t x, int32_t y) {
    XSync(display, False);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    // No real colour equals this one, so a failed read shows up as a failed comparison.
    if (image == nullptr) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xB48CFF gives {180,
    // 140, 255}.
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

// Returning means that the server has moved the pointer, not that the editor has read the event;
// for that the host's loop has to run.
void pointerTo(int32_t x, int32_t y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
}

// The server sends the press to whatever lies under the pointer, so pointerTo comes first.
void leftButton(bool down) {
    XTestFakeButtonEvent(display, Button1, down ? True : False, CurrentTime);
    XSync(display, False);
}

const std::array<float, kNumParams> kProbeValues = {
    editorprobes::kKnobValues[0], editorprobes::kKnobValues[1], editorprobes::kKnobValues[2],
    editorprobes::kKnobValues[3], editorprobes::kKnobValues[4], editorprobes::kKnobValues[5],
    editorprobes::kKnobValues[6], editorprobes::kKnobValues[7],
};

// A plug-in with its GUI created, given the host frame as its parent and shown.
class ClapGuiX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(plugin.plugin(), nullptr);
        gui = plugin.extension<clap_plugin_gui>(CLAP_EXT_GUI);
        fdSupport = plugin.extension<clap_plugin_posix_fd_support>(CLAP_EXT_POSIX_FD_SUPPORT);
        timerSupport = plugin.extension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
        ASSERT_NE(gui, nullptr);
        ASSERT_NE(fdSupport, nullptr);
        ASSERT_NE(timerSupport, nullptr);
        // The pointer keeps its place from one test to the next. At (660, 420) it is outside the
        // 560 x 320 frame and cannot act on the editor while it opens.
        pointerTo(kWidth + 100, kHeight + 100);

        // The order in which hosts show an embedded editor.
        const clap_plugin* p = plugin.plugin();
        ASSERT_TRUE(gui->is_api_supported(p, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE(gui->set_scale(p, 0.0)) << "not a display scale";
        uint32_t width = 0, height = 0;
        // Doubles the size to 1120 x 640, and the reset to 1.0 below must bring back the original.
        ASSERT_TRUE(gui->set_scale(p, 2.0));
        ASSERT_TRUE(gui->get_size(p, &width, &height));
        EXPECT_EQ(width, static_cast<uint32_t>(2 * kWidth));
        EXPECT_EQ(height, static_cast<uint32_t>(2 * kHeight));
        ASSERT_TRUE(gui->set_scale(p, 1.0)) << "the picture checks below are at 100 %";
        EXPECT_FALSE(gui->can_resize(p));
        ASSERT_TRUE(gui->get_size(p, &width, &height));
        EXPECT_EQ(width, static_cast<uint32_t>(kWidth));
        EXPECT_EQ(height, static_cast<uint32_t>(kHeight));
        clap_window window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = frame.window;
        ASSERT_TRUE(gui->set_parent(p, &window));
        ASSERT_TRUE(gui->show(p));
        // The query goes to the server, so it finds the window although it was not created on this
        // connection.
        editor = frame.child();
        ASSERT_NE(editor, 0u);
        runLoopAWhile();
    }
    void TearDown() override {
        // Must happen here rather than in the members' destructors, where the frame would go first
        // and take the editor's window with it.
        if (gui != nullptr) gui->destroy(plugin.plugin());
        EXPECT_TRUE(host.fds.empty()) << "descriptors left registered";
        EXPECT_TRUE(host.timers.empty()) << "timers left registered";
    }

    // One pass of the host's loop: the plug-in hears of every registered descriptor with input
    // waiting, and of every timer.
    void runLoopOnce() {
        std::vector<pollfd> waiting;
        for (const auto& [fd, flags] : host.fds) waiting.push_back({fd, POLLIN, 0});
        // The zero timeout makes this a check, not a wait; the callers do the sleeping.
        if (!waiting.empty() && poll(waiting.data(), waiting.size(), 0) > 0) {
            // An earlier callback in this loop may have unregistered a descriptor, so each is
            // looked up again before its own call. Input is reported as readable, and any other
            // condition as an error.
            for (const pollfd& w : waiting)
                if (w.revents != 0 && host.fds.count(w.fd) != 0)
                    fdSupport->on_fd(plugin.plugin(), w.fd,
                                     (w.revents & POLLIN) ? CLAP_POSIX_FD_READ : CLAP_POSIX_FD_ERROR);
        }
        // A copy, since on_timer may change host.timers during the loop.
        const std::map<clap_id, uint32_t> timers = host.timers;
        for (const auto& [id, period] : timers) timerSupport->on_timer(plugin.plugin(), id);
    }
    template <typename Condition>
    bool runLoopUntil(Condition done) {
        // Gives up after 400 passes with 5 ms sleeps, at least two seconds. The condition is
        // tested after each pass, so one pass runs even if it already held.
        for (int i = 0; i < 400; ++i) {
            runLoopOnce();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // For when there is no condition to wait on, such as making sure that no further events
    // arrive: ten passes over some 50 ms.
    void runLoopAWhile() {
        for (int i = 0; i < 10; ++i) {
            runLoopOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // What the plug-in has for the host, collected as a host does while it is not processing.
    std::vector<OutputEvents::Event> flushed() {
        InputEvents none;
        OutputEvents out;
        plugin.params().flush(plugin.plugin(), none.list(), out.list());
        return out.events;
    }
    void setKnobs(const std::array<float, kNumParams>& values) {
        InputEvents in;
        for (clap_id k = 0; k < kNumParams; ++k) in.add(0, k, values[k]);
        // Collects and discards whatever the editor had queued.
        OutputEvents out;
        plugin.params().flush(plugin.plugin(), in.list(), out.list());
    }

    TestHost host;
    // Built on the host above, so it is destroyed before it; the frame, declared later, goes
    // before both.
    ClapPlugin plugin{host};
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin_posix_fd_support* fdSupport = nullptr;
    const clap_plugin_timer_support* timerSupport = nullptr;
    HostFrame frame;
    Window editor = 0;
};

using Event = OutputEvents::Event;
// These build whole events, so one comparison covers the type, the parameter and the value.
Event begin(clap_id p) { return {CLAP_EVENT_PARAM_GESTURE_BEGIN, p, 0.0, 0}; }
Event end(clap_id p) { return {CLAP_EVENT_PARAM_GESTURE_END, p, 0.0, 0}; }
Event value(clap_id p, double v) { return {CLAP_EVENT_PARAM_VALUE, p, v, 0}; }

TEST_F(ClapGuiX11, RunsOnTheHostsLoopThroughItsConnectionAndATimer) {
    ASSERT_EQ(host.fds.size(), 1u);
    const auto [fd, flags] = *host.fds.begin();
    // ConnectionNumber is the descriptor of the test's own connection, which the plug-in must not
    // hand back as its own.
    EXPECT_NE(fd, ConnectionNumber(display)) << "a connection of the editor's own";
    EXPECT_TRUE(flags & CLAP_POSIX_FD_READ);
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_GT(host.timers.begin()->second, 0u);
    // A period of 50 ms still gives 20 updates a second.
    EXPECT_LE(host.timers.begin()->second, 50u) << "often enough to follow automation";

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, editor, &attributes), 0);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    // IsViewable means that the window and all its ancestors are mapped, so this covers the frame
    // too.
    EXPECT_EQ(attributes.map_state, IsViewable);
}

TEST_F(ClapGuiX11, PaintsTheKnobValuesTheHostSets) {
    setKnobs(kProbeValues);
    // Waits for a single pixel of knob 0, at (42, 242), to take its new colour. The probes after
    // it are read once each, without waiting.
    ASSERT_TRUE(runLoopUntil([&] {
        return pixelAt(editor, 66 - 24, 242) == Rgb{80, 60, 120};
    })) << "the timer brings the new values in";
    for (const editorprobes::Probe& p : editorprobes::pictureProbes())
        EXPECT_EQ(pixelAt(editor, p.x, p.y), p.colour) << p.what << " at " << p.x << ',' << p.y;
}

TEST_F(ClapGuiX11, ShowsALoadedState) {
    std::array<float, kNumParams> values{};
    values.fill(0.5f);
    // Only knob 0 differs from 0.5, and its pixel reaches this colour at the full value.
    values[0] = 1.0f;
    ASSERT_TRUE(plugin.load(chunkOf(values), 1));
    EXPECT_TRUE(runLoopUntil([&] { return pixelAt(editor, 66 - 24, 242) == Rgb{180, 140, 255}; }));
}

TEST_F(ClapGuiX11, DragIsAGestureTheHostCollectsAfterItsFlushRequest) {
    pointerTo(188, 242);
    leftButton(true);
    // Each step waits until the editor has acted on the one before, so the two moves stay separate
    // and give a value event each.
    ASSERT_TRUE(runLoopUntil([&] { return host.flushRequests >= 1; }));
    pointerTo(188, 232);
    // Each 10 pixels upwards add 0.05. The limits 0.54 and 0.59 lie just under the expected 0.55
    // and 0.6, which leaves room for rounding.
    ASSERT_TRUE(runLoopUntil([&] { return plugin.value(2) > 0.54; }));
    pointerTo(188, 222);
    ASSERT_TRUE(runLoopUntil([&] { return plugin.value(2) > 0.59; }));
    leftButton(false);
    ASSERT_TRUE(runLoopUntil([&] { return host.flushRequests >= 4; }));
    // Gives surplus events time to arrive, so that the count of four below means something.
    runLoopAWhile();

    EXPECT_NEAR(plugin.value(2), 0.6, 1e-6);
    const std::vector<Event> events = flushed();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], begin(2));
    EXPECT_EQ(events[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_NEAR(events[1].value, 0.55, 1e-6);
    EXPECT_NEAR(events[2].value, 0.6, 1e-6);
    EXPECT_EQ(events[3], end(2));
    EXPECT_TRUE(flushed().empty()) << "each event goes to the host once";
}

TEST_F(ClapGuiX11, DoubleClickSendsTheKnobHome) {
    setKnobs({0.5f, 0.5f, 0.5f, 0.8f, 0.5f, 0.5f, 0.5f, 0.5f});
    pointerTo(249, 242);
    // All four button events are sent before the loop runs again, which keeps the two presses
    // close enough in time to count as a double click.
    for (bool down : {true, false, true, false}) leftButton(down);
    ASSERT_TRUE(runLoopUntil([&] { return plugin.value(3) == 0.5; }));
    // The value changes on the second press already; the release that ends the gesture may still
    // be on its way.
    runLoopAWhile();
    const std::vector<Event> expected = {begin(3), end(3), begin(3), value(3, 0.5), end(3)};
    EXPECT_EQ(flushed(), expected);
}

// The events of the editor go out with process as well, without touching the heap, and when the
// host's list is full they wait for the next call.
TEST_F(ClapGuiX11, GesturesGoOutWithProcessWithoutTheHeap) {
    ASSERT_TRUE(plugin.activate(48000.0, 256));
    std::vector<float> left(256, 0.0f), right(256, 0.0f);
    // Processes one block before the editor has anything to send, so that the counted calls are
    // not the plug-in's first.
    plugin.process(left.data(), right.data(), 256);

    pointerTo(493, 242);
    for (bool down : {true, false, true, false}) leftButton(down);  // knob 7 home: five events
    // One request for each of begin, end, begin, value and end.
    ASSERT_TRUE(runLoopUntil([&] { return host.flushRequests >= 5; }));
    runLoopAWhile();

    // This list takes two events and then refuses more. Both vectors reserve their room
    // beforehand, so that the test's own storage does not allocate while the heap is being
    // counted.
    OutputEvents two(2);
    two.events.reserve(2);
    OutputEvents rest;
    rest.events.reserve(16);
    const int64_t before = reliability::countedHeapOperations();
    {
        // Its scope holds just the two process calls; the comparisons below build vectors and must
        // stay outside.
        reliability::CountedRegion counting;
        plugin.process(left.data(), right.data(), 256, nullptr, &two);
        plugin.process(left.data(), right.data(), 256, nullptr, &rest);
    }
    EXPECT_EQ(reliability::countedHeapOperations() - before, 0);
    // The five events split into two and three. The begin that the full list refused comes first
    // in the next call, so nothing is lost or sent twice.
    EXPECT_EQ(two.events, (std::vector<Event>{begin(7), end(7)}));
    EXPECT_EQ(rest.events, (std::vector<Event>{begin(7), value(7, 0.5), end(7)}));
}

TEST_F(ClapGuiX11, HideUnmapsTheWindowAndShowMapsItAgain) {
    auto mapState = [&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, editor, &attributes);
        return attributes.map_state;
    };
    ASSERT_TRUE(gui->hide(plugin.plugin()));
    EXPECT_EQ(mapState(), IsUnmapped);
    ASSERT_TRUE(gui->show(plugin.plugin()));
    EXPECT_EQ(mapState(), IsViewable);
}

TEST_F(ClapGuiX11, AHostThatDestroysItsWindowFirstGetsItsDescriptorBack) {
    // The server destroys child windows along with their parent, so the editor loses its window
    // without any call to the plug-in.
    frame.destroy();
    EXPECT_TRUE(runLoopUntil([&] { return host.fds.empty(); })) << "the connection closes with the window";
    // With its window gone the editor cannot be shown again, and only destroy in TearDown removes
    // the timer.
    EXPECT_FALSE(gui->show(plugin.plugin()));
    EXPECT_EQ(host.timers.size(), 1u) << "the timer stays until destroy";
}

TEST_F(ClapGuiX11, ASecondParentReplacesTheFirst) {
    // Goes out of scope before TearDown, so there gui->destroy runs after the editor's window has
    // gone with this frame.
    HostFrame other;
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = other.window;
    ASSERT_TRUE(gui->set_parent(plugin.plugin(), &window));
    EXPECT_EQ(frame.child(), 0u);
    EXPECT_NE(other.child(), 0u);
    // Still one of each: replacing the parent must not leave the first window's registrations
    // behind.
    EXPECT_EQ(host.fds.size(), 1u);
    EXPECT_EQ(host.timers.size(), 1u);
}

TEST(ClapGuiX11Refusal, NoGuiWithoutTheHostsLoopOrForOtherWindowSystems) {
    struct Case {
        const char* what;
        HostOffer offer;
    } const cases[] = {
        {"no posix-fd-support", {true, true, false, true}},
        {"no timer-support", {true, true, true, false}},
    };
    // Each host lacks one of the two services. The gui extension is present all the same, and
    // create is where the refusal shows.
    for (const Case& c : cases) {
        TestHost host(c.offer);
        ClapPlugin plugin(host);
        const auto* gui = plugin.extension<clap_plugin_gui>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
        EXPECT_FALSE(gui->create(plugin.plugin(), CLAP_WINDOW_API_X11, false)) << c.what;
    }

    TestHost host;
    ClapPlugin plugin(host);
    const auto* gui = plugin.extension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    const clap_plugin* p = plugin.plugin();
    EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_X11, true)) << "floating";
    EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE(gui->is_api_supported(p, "wayland", false));
    // Starting values opposite to the expected ones prove that the plug-in fills in both.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(p, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);

    HostFrame frame;
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = frame.window;
    EXPECT_FALSE(gui->set_parent(p, &window)) << "before create";
    EXPECT_FALSE(gui->create(p, CLAP_WINDOW_API_X11, true)) << "floating";
    ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->create(p, CLAP_WINDOW_API_X11, false)) << "twice";
    // Only the editor's own size is accepted: 560 x 320 passes and 1120 x 320 does not.
    EXPECT_TRUE(gui->set_size(p, kWidth, kHeight));
    EXPECT_FALSE(gui->set_size(p, kWidth * 2, kHeight));
    window.x11 = 0;
    EXPECT_FALSE(gui->set_parent(p, &window)) << "no window";
    // Neither create nor a refused set_parent may leave anything registered with the host.
    EXPECT_TRUE(host.fds.empty());
    EXPECT_TRUE(host.timers.empty());
    gui->destroy(p);
}

}  // namespace
}  // namespace claptest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has removed its own flags from argv by now, so a first argument that remains
    // is the module's path.
    claptest::setClapModulePath(argc > 1 ? argv[1] : ORVIKVOCAL_CLAP_MODULE_PATH);
    claptest::display = XOpenDisplay(nullptr);
    if (claptest::display == nullptr) {
        std::fprintf(stderr, "no X display (run under tests/x11/run-under-xvfb.sh)\n");
        // Without a display the run fails instead of passing with no test executed.
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    // Closed only after the run, since the fixtures destroy their frames through this connection.
    XCloseDisplay(claptest::display);
    return result;
}
