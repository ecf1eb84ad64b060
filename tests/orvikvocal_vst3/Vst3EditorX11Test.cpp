// Drives the VST3 editor view inside the Linux bundle the way a Linux VST3 host does: the view
// goes into a window of the host's own display connection, the host's frame lends its run loop,
// and the editor lives on what that loop delivers (events on its display connection, a timer).
// Pixels are read back from the server, the pointer is moved through XTest.
//
// Needs a display of its own: run under tests/x11/run-under-xvfb.sh.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "../orvikvocal_editor/EditorProbes.h"
#include "../orvikvocal_editor/EngineEditorHost.h"
#include "../orvikvocal_editor/ExpectedPicture.h"
#include "../orvikvocal_editor/RecordingCanvas.h"
#include "Vst3TestSupport.h"
#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/engine/VocalEngine.h"

// After GoogleTest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>

namespace vst3test {
namespace {

using namespace Steinberg;
using editorprobes::Rgb;
using Edit = vst3host::ComponentHandler::Edit;
using Kind = vst3host::ComponentHandler::Kind;

// The host windows get this size and the first fixture test expects the editor child to match it,
// so window coordinates and picture coordinates are the same.
constexpr int32_t kWidth = 560;
constexpr int32_t kHeight = 320;

// Opened in main before the tests run and closed after them. HostFrame and the pixel and pointer
// helpers use it without a check, so it must be open before the first frame is built.
Display* host = nullptr;  // the host's own connection
// Xlib has one error handler for the whole process, so errors raised on the plug-in's connection
// can be counted here as well, as far as both sides share one Xlib.
int hostErrors = 0;
// Returning lets the run go on, whereas Xlib's default handler would end the process at the first
// protocol error.
int countHostError(Display*, XErrorEvent*) {
    ++hostErrors;
    return 0;
}

// The host's frame with its run loop: file descriptors polled and timers fired when the test
// runs the loop, each handler called only while it is registered.
class HostFrame final : public IPlugFrame, public Linux::IRunLoop {
public:
    // The window sits at the root's origin, so the root coordinates given to pointerTo are also
    // coordinates in the editor. Passing false makes a frame that does not answer for the run loop
    // interface.
    explicit HostFrame(bool lendsRunLoop = true) : lendsRunLoop(lendsRunLoop) {
        window = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(host, window);
        // The server does not order requests across connections. Without this round trip the
        // plug-in could name the window on its own connection before the server has created it.
        XSync(host, False);
    }
    // Does nothing more if a test has already destroyed the window.
    ~HostFrame() { destroyWindow(); }

    // The two bases are separate subobjects with their own tables, so each ID must be answered
    // with a pointer cast to the matching base. A void pointer to the wrong one would call the
    // wrong methods.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (lendsRunLoop && orvik::vst3::sameIid(iid, Linux::IRunLoop_iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            addRef();
            return kResultOk;
        }
        // FUnknown is inherited through both bases, so the cast names one of them. Both IDs here
        // give the same pointer.
        const orvik::vst3::OfferedInterface offers[] = {{&FUnknown_iid, static_cast<IPlugFrame*>(this)},
                                                        {&IPlugFrame_iid, static_cast<IPlugFrame*>(this)}};
        return orvik::vst3::answerQuery(iid, obj, offers);
    }
    // Counts without owning: the frame lives in a fixture or on a test's stack, so a count of zero
    // deletes nothing. The balance is checked at the end of the lifetime test.
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; }
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }

    // A registered handler is held by one reference per entry, given back in
    // unregisterEventHandler.
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override {
        handler->addRef();
        handlers.push_back({handler, fd});
        return kResultOk;
    }
    // Drops each entry of this handler, whatever its descriptor, and answers kResultOk even when
    // none was found. erase returns the next position, so the loop advances only where nothing was
    // removed.
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
        for (auto i = handlers.begin(); i != handlers.end();) {
            if (i->handler == handler) {
                i->handler->release();
                i = handlers.erase(i);
            } else {
                ++i;
            }
        }
        return kResultOk;
    }
    // The clock starts at registration, so the first call comes one full interval later and not on
    // the next turn.
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override {
        handler->addRef();
        timers.push_back({handler, milliseconds, std::chrono::steady_clock::now()});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
        for (auto i = timers.begin(); i != timers.end();) {
            if (i->handler == handler) {
                i->handler->release();
                i = timers.erase(i);
            } else {
                ++i;
            }
        }
        return kResultOk;
    }

    // One turn of the loop: waits up to `waitMs` for a watched descriptor, then calls the
    // handlers of the ready ones and the timers that are due.
    void turn(int waitMs = 5) {
        // The poll list is a copy, so a handler may register or unregister while the loop below
        // walks it.
        std::vector<pollfd> fds;
        for (const auto& h : handlers) fds.push_back({h.fd, POLLIN, 0});
        // With nothing registered poll still sleeps for waitMs, which keeps runUntil from
        // spinning. A ready descriptor ends the wait early.
        poll(fds.data(), fds.size(), waitMs);
        for (const pollfd& p : fds) {
            // Any returned event counts, not just POLLIN: poll also reports hang-ups and errors,
            // and a handler has to hear of those to notice that its connection is gone.
            if (p.revents == 0) continue;
            ++wakeUps;
            // Looked up anew because a handler called earlier in this turn may have unregistered
            // this one, which would leave the entry from before the poll stale.
            const auto registered =
                std::find_if(handlers.begin(), handlers.end(), [&](const auto& h) { return h.fd == p.fd; });
            if (registered != handlers.end()) registered->handler->onFDIsSet(p.fd);
        }
        const auto now = std::chrono::steady_clock::now();
        // Again a copy, since onTimer may change the list. While paused nothing fires and `last`
        // stays put, so an overdue timer fires on the first turn after the pause.
        const std::vector<Timer> due = timersPaused ? std::vector<Timer>() : timers;
        for (const Timer& t : due) {
            if (now < t.last + std::chrono::milliseconds(t.interval)) continue;
            const auto registered =
                std::find_if(timers.begin(), timers.end(), [&](const Timer& r) { return r.handler == t.handler; });
            if (registered == timers.end()) continue;
            // Set before the call, because onTimer may unregister the timer and invalidate
            // `registered`. Taking `now` instead of adding the interval drops missed ticks: a 20
            // ms timer that is 70 ms late fires once, not three times.
            registered->last = now;
            t.handler->onTimer();
        }
    }
    // The condition is tested before the first turn and again after each one, so a condition that
    // already holds delivers no events. False means it still failed when the time was up. The
    // condition may itself talk to the server, as pixelAt does.
    template <typename Condition>
    bool runUntil(Condition done, int milliseconds = 2000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            turn();
        }
        return true;
    }
    // Gives unwanted reactions time to show up. The condition cannot come true, so the full time
    // passes and the result carries no meaning.
    void runFor(int milliseconds) {
        runUntil([] { return false; }, milliseconds);
    }

    void destroyWindow() {
        // A second XDestroyWindow on the same ID would raise an error that hostErrors counts.
        if (window == 0) return;
        // The server destroys the child windows along with this one, so an editor still inside
        // goes too.
        XDestroyWindow(host, window);
        XSync(host, False);
        window = 0;
    }
    // Gives the single child, or 0 when there is none, when there are several or when the query
    // fails.
    Window editor() const {
        Window root = 0, parent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        Window child = 0;
        if (XQueryTree(host, window, &root, &parent, &list, &count) != 0 && count == 1) child = list[0];
        // Xlib allocates the list and the caller frees it; without children it is null.
        if (list != nullptr) XFree(list);
        return child;
    }
    // Asks the server, not the plug-in, so it shows what is really left in the host window.
    int children() const {
        Window root = 0, parent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        XQueryTree(host, window, &root, &parent, &list, &count);
        if (list != nullptr) XFree(list);
        return static_cast<int>(count);
    }

    struct Handler {
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        std::chrono::steady_clock::time_point last;
    };
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
    // Counts ready descriptors, not turns: two ready in one turn add two.
    int wakeUps = 0;
    // Lets a test shut out the timer and so prove that a reaction came through a descriptor.
    bool timersPaused = false;
    Window window = 0;
    // Starts at 0 because the frame holds no reference to itself; what remains at the end is what
    // the view failed to release. IPlugFrame and IRunLoop share this count.
    int references = 0;

private:
    bool lendsRunLoop;
};

// Reads one pixel as the server holds it, taking red from the high byte: 0x503C78 gives 80, 60,
// 120. If no image comes back the result is -1 in each channel, which equals no real colour, so a
// waiting condition simply stays false. Such a failure also counts in hostErrors.
Rgb pixelAt(Window window, int32_t x, int32_t y) {
    XSync(host, False);
    XImage* image = XGetImage(host, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

void pointerTo(int32_t x, int32_t y) {
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the event is made at
    // once. The coordinates are those of the screen's root window.
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
    XSync(host, False);
}

// The button acts wherever the pointer stands. Its state belongs to the server, so a press has to
// be paired with a release or it carries over into the next test.
void leftButton(bool down) {
    XTestFakeButtonEvent(host, Button1, down ? True : False, CurrentTime);
    XSync(host, False);
}

// A marker the host paints behind the plug-in's back: it stays until the plug-in draws again.
void paintMarker(Window editor) {
    GC gc = XCreateGC(host, editor, 0, nullptr);
    XSetForeground(host, gc, 0x00FF00);
    XFillRectangle(host, editor, gc, 0, 0, 8, 8);
    XFreeGC(host, gc);
    XSync(host, False);
}
// Pixel (3, 3) lies well inside the 8 by 8 square, and the colour matches the 0x00FF00 painted
// there.
bool markerShown(Window editor) { return pixelAt(editor, 3, 3) == Rgb{0, 255, 0}; }

// fcntl with F_GETFD fails on a number that is not open. Tests compare two counts, so descriptors
// that were open beforehand do not matter.
size_t openDescriptors() {
    size_t count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return count;
}

// The platform type carries the window's ID itself in the pointer argument, not the address of a
// variable that holds it.
void* parentOf(const HostFrame& frame) { return reinterpret_cast<void*>(static_cast<uintptr_t>(frame.window)); }

// An instance with its editor view attached to a host frame and drawn once.
class Vst3X11Editor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.valid());
        // Parks the pointer at (660, 420), outside the host window, wherever the previous test
        // left it.
        pointerTo(kWidth + 100, kHeight + 100);
        view = plugin.controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        // The frame must be set before attaching: without one that lends a run loop, attached
        // answers kResultFalse.
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(parentOf(frame), kPlatformTypeX11EmbedWindowID), kResultOk);
        editor = frame.editor();
        ASSERT_NE(editor, 0u);
        // Attaching does not promise a finished picture, so the loop runs until the orb's colour
        // at rest appears.
        ASSERT_TRUE(frame.runUntil([&] { return pixelAt(editor, 280, 88) == editorprobes::orbColour(0, 0); }));
        plugin.handler.edits.clear();
    }
    // GoogleTest also calls this when SetUp stopped at a failed assertion, hence the null check.
    // The view is removed and released while the frame and its window still exist.
    void TearDown() override {
        if (view != nullptr) {
            EXPECT_EQ(view->removed(), kResultOk);
            EXPECT_TRUE(frame.handlers.empty()) << "the view stops watching its connection";
            EXPECT_TRUE(frame.timers.empty());
            view->release();
        }
        EXPECT_EQ(hostErrors, 0) << "X errors of the plug-in's requests reached the host";
        // Reset so that one test's errors do not fail the next.
        hostErrors = 0;
    }

    // Members are destroyed in reverse order, so the frame closes its window before the instance
    // goes.
    Instance plugin;
    HostFrame frame;
    IPlugView* view = nullptr;
    Window editor = 0;
};

TEST_F(Vst3X11Editor, LivesOnTheHostsRunLoopThroughItsOwnConnectionAndATimer) {
    ASSERT_EQ(frame.handlers.size(), 1u);
    EXPECT_NE(frame.handlers[0].fd, ConnectionNumber(host)) << "a connection of its own";
    ASSERT_EQ(frame.timers.size(), 1u);
    // Between 10 and 50 ms means 20 to 100 ticks a second.
    EXPECT_GE(frame.timers[0].interval, 10u);
    EXPECT_LE(frame.timers[0].interval, 50u);

    // With the timer held back, the connection's events alone bring a click in.
    frame.timersPaused = true;
    pointerTo(66, 242);
    leftButton(true);
    leftButton(false);
    // A click without movement makes two edits, a begin and an end, with no perform between them.
    EXPECT_TRUE(frame.runUntil([&] { return plugin.handler.edits.size() == 2; }));
    EXPECT_GT(frame.wakeUps, 0);
    frame.timersPaused = false;

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(host, editor, &attributes), 0);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    // Viewable means that the editor and its ancestors are all mapped, not just the editor itself.
    EXPECT_EQ(attributes.map_state, IsViewable);
}

TEST_F(Vst3X11Editor, PaintsThePictureOfTheKnobValues) {
    // All eight values are set before the loop turns again, so a single redraw can show them
    // together.
    for (int32_t k = 0; k < 8; ++k)
        plugin.controller->setParamNormalized(static_cast<Vst::ParamID>(k), editorprobes::kKnobValues[k]);
    ASSERT_TRUE(frame.runUntil([&] { return pixelAt(editor, 66 - 24, 242) == Rgb{80, 60, 120}; }));
    for (const editorprobes::Probe& p : editorprobes::pictureProbes())
        EXPECT_EQ(pixelAt(editor, p.x, p.y), p.colour) << p.what << " at " << p.x << ',' << p.y;

    // A second engine with the same knob values is painted into a recording canvas. Its shapes
    // give the expected picture without using the X11 drawing under test.
    orvik::VocalEngine engine;
    for (int32_t k = 0; k < 8; ++k) engine.setKnob(k, editorprobes::kKnobValues[k]);
    orvik::EngineEditorHost editorHost(engine);
    orvik::EditorState state;
    state.host = &editorHost;
    orvik::layoutKnobs(state);
    orvik::RecordingCanvas canvas;
    orvik::paintEditor(state, canvas);
    const orvik::ExpectedPicture expected(canvas.shapes, kWidth, kHeight, 0.2);
    XSync(host, False);
    // One image of the whole window replaces 179,200 round trips of pixelAt.
    XImage* image = XGetImage(host, editor, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int mismatches = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // Pixels for which the expected picture settles on no colour are left out of the
            // comparison.
            if (!expected.decided(x, y)) continue;
            const unsigned long p = XGetPixel(image, x, y);
            const orvik::Rgb want = expected.at(x, y);
            const Rgb got{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                          static_cast<int>(p & 0xFF)};
            // The increment runs for each wrong pixel, but only the first ten are printed; the
            // total is checked below.
            if (got != Rgb{want.r, want.g, want.b} && ++mismatches <= 10)
                ADD_FAILURE() << "at " << x << ',' << y << ": " << got;
        }
    }
    XDestroyImage(image);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Vst3X11Editor, KnobChangesFromTheHostAppearThroughTheTimer) {
    paintMarker(editor);
    // With the interval capped at 50 ms by the first test, 100 ms leaves room for a tick that
    // could wrongly redraw.
    frame.runFor(100);
    EXPECT_TRUE(markerShown(editor)) << "nothing changed: nothing drawn";

    plugin.controller->setParamNormalized(2, 0.9);
    EXPECT_TRUE(frame.runUntil([&] { return !markerShown(editor); }, 500)) << "automation";
    // The red channel in these tests follows 80 + 100 * value: 0.0 gives 80, 0.1 gives 90 and 0.9
    // gives 170.
    EXPECT_EQ(pixelAt(editor, 188 - 24, 242), (Rgb{170, 132, 241}));

    paintMarker(editor);
    vst3host::ParameterChanges changes;
    changes.add(0, 0, 0.1);
    // Default process data has no samples, so this call carries the parameter change alone.
    Vst::ProcessData flush;
    flush.inputParameterChanges = &changes;
    ASSERT_EQ(plugin.processor->process(flush), kResultOk);
    EXPECT_TRUE(frame.runUntil([&] { return !markerShown(editor); }, 500)) << "a change through a queue";

    paintMarker(editor);
    // Knob 0 already stands at 0.1 from the flush, so its colour alone would not show that the
    // state was taken. The vanished marker shows that the other knobs caused a redraw.
    ASSERT_EQ(plugin.setState(chunkBytes({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f})), kResultOk);
    EXPECT_TRUE(frame.runUntil([&] { return !markerShown(editor); }, 500)) << "a restored state";
    EXPECT_EQ(pixelAt(editor, 66 - 24, 242), (Rgb{90, 68, 133}));
}

TEST_F(Vst3X11Editor, DragTellsTheHostThroughTheComponentHandler) {
    const auto& edits = plugin.handler.edits;
    pointerTo(188, 242);
    leftButton(true);
    // Each step waits for its own edit before the next event is sent, which fixes both the number
    // and the order of the edits.
    ASSERT_TRUE(frame.runUntil([&] { return edits.size() == 1; }));
    // Twenty pixels up take the knob from 0.5 to 0.6, or 0.005 per pixel. At that rate 100 pixels
    // below the start already reach 0, so the move to 800 must be clamped there.
    pointerTo(188, 222);
    ASSERT_TRUE(frame.runUntil([&] { return edits.size() == 2; }));
    EXPECT_NEAR(plugin.controller->getParamNormalized(2), 0.6, 1e-6);
    pointerTo(188, 800);  // far below the window: the drag goes on
    ASSERT_TRUE(frame.runUntil([&] { return edits.size() == 3; }));
    leftButton(false);
    ASSERT_TRUE(frame.runUntil([&] { return edits.size() == 4; }));

    // Begin and end edits are recorded with the value 0.0; a perform carries the knob's value. The
    // clamped 0.0 can be compared exactly, while 0.6 gets a tolerance.
    EXPECT_EQ(edits[0], (Edit{Kind::begin, 2, 0.0}));
    EXPECT_EQ(edits[1].kind, Kind::perform);
    EXPECT_NEAR(edits[1].value, 0.6, 1e-6);
    EXPECT_EQ(edits[2], (Edit{Kind::perform, 2, 0.0}));
    EXPECT_EQ(edits[3], (Edit{Kind::end, 2, 0.0}));
    EXPECT_EQ(plugin.controller->getParamNormalized(2), 0.0);
    EXPECT_EQ(pixelAt(editor, 188 - 24, 242), (Rgb{80, 60, 120}));
}

TEST_F(Vst3X11Editor, DoubleClickSendsTheKnobHome) {
    // A value set by the host is not echoed as an edit: the expected list below starts with the
    // first press.
    plugin.controller->setParamNormalized(3, 0.8);
    pointerTo(249, 242);
    // Sent without running the loop in between, so the two presses are close enough in time to
    // count as a double click.
    for (bool down : {true, false, true, false}) leftButton(down);
    ASSERT_TRUE(frame.runUntil([&] { return plugin.handler.edits.size() >= 5; }));
    // The extra 50 ms let a surplus edit arrive, which the exact comparison would then catch.
    frame.runFor(50);
    const std::vector<Edit> expected = {
        {Kind::begin, 3, 0.0}, {Kind::end, 3, 0.0}, {Kind::begin, 3, 0.0}, {Kind::perform, 3, 0.5}, {Kind::end, 3, 0.0},
    };
    EXPECT_EQ(plugin.handler.edits, expected);
    EXPECT_EQ(plugin.controller->getParamNormalized(3), 0.5);
}

TEST(Vst3X11EditorLifetime, AttachRemoveAndAttachAgainLeaveNothingBehind) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    HostFrame frame;
    // Taken after the instance and frame exist, so the difference in each round belongs to the
    // view alone.
    const size_t descriptors = openDescriptors();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        IPlugView* view = plugin.controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        view->setFrame(&frame);
        ASSERT_EQ(view->attached(parentOf(frame), kPlatformTypeX11EmbedWindowID), kResultOk);
        EXPECT_EQ(view->attached(parentOf(frame), kPlatformTypeX11EmbedWindowID), kResultFalse) << "attached twice";
        EXPECT_EQ(frame.children(), 1);
        // The one extra descriptor is the view's display connection; the refused second attach
        // must not have opened another.
        EXPECT_EQ(openDescriptors(), descriptors + 1);
        ASSERT_TRUE(frame.runUntil([&] { return pixelAt(frame.editor(), 280, 88) == editorprobes::orbColour(0, 0); }));
        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_EQ(frame.children(), 0);
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_TRUE(frame.handlers.empty());
        EXPECT_TRUE(frame.timers.empty());
        // Makes the view let go of the frame, so that the reference count can be checked after the
        // rounds.
        view->setFrame(nullptr);
        view->release();
    }
    EXPECT_EQ(frame.references, 0) << "every reference to the run loop is given back";
    EXPECT_EQ(hostErrors, 0);
}

TEST(Vst3X11EditorLifetime, WithoutARunLoopNoEditor) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    HostFrame frame(false);
    IPlugView* view = plugin.controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->attached(parentOf(frame), kPlatformTypeX11EmbedWindowID), kResultFalse) << "no frame at all";
    view->setFrame(&frame);
    EXPECT_EQ(view->attached(parentOf(frame), kPlatformTypeX11EmbedWindowID), kResultFalse)
        << "a frame without a run loop";
    // A foreign window type gets a different answer from a missing run loop, even though the frame
    // lends none here either.
    EXPECT_EQ(view->attached(parentOf(frame), kPlatformTypeHWND), kInvalidArgument);
    EXPECT_EQ(frame.children(), 0);
    view->release();
}

TEST(Vst3X11EditorLifetime, HostDestroysItsWindowFirst) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    HostFrame frame;
    IPlugView* view = plugin.controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(parentOf(frame), kPlatformTypeX11EmbedWindowID), kResultOk);
    // Kept while the window exists, since frame.editor() could not be asked once the host window
    // is gone.
    const Window editor = frame.editor();
    ASSERT_TRUE(frame.runUntil([&] { return pixelAt(editor, 280, 88) == editorprobes::orbColour(0, 0); }));
    frame.destroyWindow();
    // The editor window died with its parent on the server. The view learns of this through its
    // own connection, so the loop has to turn before it unregisters.
    EXPECT_TRUE(frame.runUntil([&] { return frame.handlers.empty(); }))
        << "the view stops watching a connection that closed";
    // The host still makes its usual call. It must succeed with the window already gone, and the
    // error count below shows that it sends no request for the dead ID.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty());
    view->release();
    EXPECT_EQ(hostErrors, 0);

    // The instance stays usable: a new window gets a new editor.
    HostFrame again;
    view = plugin.controller->createView(Vst::ViewType::kEditor);
    view->setFrame(&again);
    ASSERT_EQ(view->attached(parentOf(again), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_TRUE(again.runUntil([&] { return pixelAt(again.editor(), 280, 88) == editorprobes::orbColour(0, 0); }));
    view->removed();
    view->release();
}

TEST(Vst3X11EditorLifetime, ASecondViewTakesTheEditorOverAndTheFirstLeavesItAlone) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    // Declared before the views are made, so both frames outlast them.
    HostFrame first, second;
    IPlugView* a = plugin.controller->createView(Vst::ViewType::kEditor);
    IPlugView* b = plugin.controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->setFrame(&first);
    b->setFrame(&second);
    ASSERT_EQ(a->attached(parentOf(first), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_EQ(b->attached(parentOf(second), kPlatformTypeX11EmbedWindowID), kResultOk);
    // Checked without turning either loop: attaching the second view has to close the first editor
    // before it returns.
    EXPECT_EQ(first.children(), 0);
    EXPECT_TRUE(first.handlers.empty());
    EXPECT_TRUE(first.timers.empty());
    EXPECT_EQ(second.children(), 1);
    // The first view has lost its editor by now, yet its removal is still answered with kResultOk.
    EXPECT_EQ(a->removed(), kResultOk);
    a->release();
    EXPECT_EQ(second.children(), 1) << "the first view's removal leaves the second's editor open";
    EXPECT_TRUE(second.runUntil([&] { return pixelAt(second.editor(), 280, 88) == editorprobes::orbColour(0, 0); }));

    EXPECT_EQ(b->removed(), kResultOk);
    b->release();
    EXPECT_EQ(second.children(), 0);
    EXPECT_TRUE(second.handlers.empty());
    EXPECT_TRUE(second.timers.empty());
}

}  // namespace
}  // namespace vst3test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest takes its own flags out of argv, so a remaining first argument is the path of
    // the bundle.
    if (argc > 1) vst3test::setBundlePath(argv[1]);
    vst3test::host = XOpenDisplay(nullptr);
    if (vst3test::host == nullptr) {
        std::fprintf(stderr, "no X display (run under tests/x11/run-under-xvfb.sh)\n");
        return 1;
    }
    // Installed before any test runs, so that an early protocol error is counted and does not end
    // the process.
    XSetErrorHandler(&vst3test::countHostError);
    const int result = RUN_ALL_TESTS();
    XCloseDisplay(vst3test::host);
    return result;
}
