// Drives the X11 editor inside OrvikVocal.so the way a Linux VST 2.4 host does:
// load the module, open the editor in a window of the host's own display
// connection, call effEditIdle, move the real pointer (XTest) or send events,
// read the window's pixels back (XGetImage), close and unload.
//
// Needs a display of its own: run under tests/x11/run-under-xvfb.sh.
// Usage: orvikvocal_editor_x11_tests [gtest flags] [OUTPUT_DIR [WINDOWS_PICTURE]]
// With OUTPUT_DIR the painted editor is written there as editor-linux.png; with
// WINDOWS_PICTURE (the editor.png of the Windows editor's test) the two
// pictures are compared.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EditorProbes.h"
#include "EngineEditorHost.h"
#include "HostCall.h"
#include "ExpectedPicture.h"
#include "PngWriter.h"
#include "RecordingCanvas.h"
#include "orvikvocal/editor/EditorScale.h"
#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/engine/VocalEngine.h"
#include "orvikvocal/vst2/Vst2Interface.h"
#include "tests/Skip.h"

// After GoogleTest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

using editorprobes::Rgb;

std::string outputDir;
std::string windowsPicturePath;

constexpr int32_t kWidth = 560;
constexpr int32_t kHeight = 320;

Display* host = nullptr;  // the host's own connection

// The host's X error handler: counts what reaches it.
int hostErrors = 0;
int countHostError(Display*, XErrorEvent*) {
    ++hostErrors;
    return 0;
}

// The plug-in must leave the host's handler in place after every call.
bool hostHandlerInstalled() {
    const XErrorHandler current = XSetErrorHandler(&countHostError);
    return current == &countHostError;
}

// The gesture notifications the plug-in sent, in order.
std::vector<HostCall> hostCalls;
// What the host does inside a gesture notification, if anything.
std::function<void()> duringNotification;
// The editor sizes the plug-in asked for (audioMasterSizeWindow), and the
// host's frame that follows them, as a host's does.
std::vector<std::pair<int32_t, int32_t>> sizeRequests;
Window frameFollowingTheEditor = 0;

intptr_t VST2_CALL hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float opt) {
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit) {
        hostCalls.push_back({opcode, index, opt});
        if (duringNotification) duringNotification();
    }
    if (opcode == audioMasterSizeWindow) {
        sizeRequests.emplace_back(index, static_cast<int32_t>(value));
        if (frameFollowingTheEditor != 0) {
            XResizeWindow(host, frameFollowingTheEditor, static_cast<unsigned>(index), static_cast<unsigned>(value));
            XSync(host, False);
        }
        return 1;
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

// One loaded module and one opened plug-in instance in it.
class LoadedPlugin {
public:
    LoadedPlugin() {
        module = dlopen(ORVIKVOCAL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) return;
        const auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(module, "VSTPluginMain"));
        effect = entry != nullptr ? entry(hostCallback) : nullptr;
        if (effect != nullptr) dispatch(effOpen);
    }
    ~LoadedPlugin() {
        close();
        if (module != nullptr) dlclose(module);
    }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    intptr_t openIn(Window parent) { return dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)); }
    void idle() { dispatch(effEditIdle); }
    void close() {
        if (effect != nullptr) dispatch(effClose);
        effect = nullptr;
    }
    void set(int32_t index, float value) { effect->setParameter(effect, index, value); }
    float get(int32_t index) { return effect->getParameter(effect, index); }
    // The vendor-specific call through which hosts hand over the display scale.
    intptr_t setScale(float scale) { return dispatch(effVendorSpecific, 0x50726553, 0x41654373, nullptr, scale); }
    std::pair<int32_t, int32_t> editorRect() {
        ERect* rect = nullptr;
        if (dispatch(effEditGetRect, 0, 0, &rect) != 1 || rect == nullptr) return {0, 0};
        return {rect->right - rect->left, rect->bottom - rect->top};
    }

    void* module = nullptr;
    AEffect* effect = nullptr;
};

// Idles the editor until `done` holds, or for at most two seconds: the
// editor's connection receives the server's events in its own time.
template <typename Condition>
bool idleUntil(LoadedPlugin& plugin, Condition done) {
    for (int i = 0; i < 400; ++i) {
        plugin.idle();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Idles for a while in which nothing is expected to happen.
void idleAWhile(LoadedPlugin& plugin) {
    for (int i = 0; i < 10; ++i) {
        plugin.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The host's editor frame: a top-level window of the editor's size in the
// screen's corner (no window manager on Xvfb: it maps at once, undecorated).
class HostFrame {
public:
    explicit HostFrame(int32_t width = kWidth, int32_t height = kHeight) {
        window = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, 0, 0);
        XMapWindow(host, window);
        XSync(host, False);
    }
    ~HostFrame() { destroy(); }
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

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
    Window editor() const {
        const std::vector<Window> list = children();
        return list.size() == 1 ? list[0] : 0;
    }

    Window window = 0;
};

// The window's pixels as the server holds them, the whole window.
class WindowPixels {
public:
    explicit WindowPixels(Window window) {
        XSync(host, False);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(host, window, &attributes) == 0) return;
        width = attributes.width;
        height = attributes.height;
        image = XGetImage(host, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                          ZPixmap);
    }
    ~WindowPixels() {
        if (image != nullptr) XDestroyImage(image);
    }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    bool valid() const {
        return image != nullptr && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
               image->blue_mask == 0xFF;
    }
    Rgb at(int32_t x, int32_t y) const {
        const unsigned long p = XGetPixel(image, x, y);
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    bool savePng(const std::string& path) const {
        std::vector<uint8_t> rgb;
        rgb.reserve(static_cast<size_t>(width) * height * 3);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const Rgb c = at(x, y);
                rgb.insert(rgb.end(),
                           {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)});
            }
        }
        return orvik::testing::writeRgbPng(path, width, height, rgb);
    }

    int32_t width = 0;
    int32_t height = 0;

private:
    XImage* image = nullptr;
};

// Real pointer input through XTest; the frame sits at the screen's origin, so
// screen and editor coordinates agree.
void pointerTo(int32_t x, int32_t y) {
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
    XSync(host, False);
}
void leftButton(bool down) {
    XTestFakeButtonEvent(host, Button1, down ? True : False, CurrentTime);
    XSync(host, False);
}

// A button event made up by the host and sent to the editor window, with a
// time of the test's choosing.
void sendButton(Window editor, int type, int32_t x, int32_t y, Time time) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = host;
    event.xbutton.window = editor;
    event.xbutton.root = DefaultRootWindow(host);
    event.xbutton.time = time;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.x_root = x;
    event.xbutton.y_root = y;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    XSendEvent(host, editor, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    XSync(host, False);
}

// Whether a client holds an active pointer grab: the host's own attempt fails then.
bool pointerGrabbed() {
    const int status = XGrabPointer(host, DefaultRootWindow(host), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                    None, None, CurrentTime);
    if (status == GrabSuccess) XUngrabPointer(host, CurrentTime);
    XSync(host, False);
    return status == AlreadyGrabbed;
}

// A marker the host paints into the editor window behind the plug-in's back:
// it stays until the plug-in draws again.
constexpr Rgb kMarker{0, 255, 0};
void paintMarker(Window editor) {
    GC gc = XCreateGC(host, editor, 0, nullptr);
    XSetForeground(host, gc, 0x00FF00);
    XFillRectangle(host, editor, gc, 0, 0, 8, 8);
    XFreeGC(host, gc);
    XSync(host, False);
}
bool markerShown(Window editor) { return WindowPixels(editor).at(3, 3) == kMarker; }

// A loaded plug-in with its editor open, painted once, in a host frame.
class X11Editor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(plugin.effect, nullptr) << "cannot load " << ORVIKVOCAL_MODULE_PATH << ": " << dlerror();
        pointerTo(kWidth + 100, kHeight + 100);
        ASSERT_EQ(plugin.openIn(frame.window), 1);
        editor = frame.editor();
        ASSERT_NE(editor, 0u);
        plugin.idle();
        hostCalls.clear();
    }
    void TearDown() override {
        duringNotification = nullptr;
        plugin.dispatch(effEditClose);
        EXPECT_TRUE(hostHandlerInstalled());
        EXPECT_EQ(hostErrors, 0) << "X errors of the plug-in's requests reached the host";
        hostErrors = 0;
    }

    LoadedPlugin plugin;
    HostFrame frame;
    Window editor = 0;
};

TEST_F(X11Editor, IsAMappedChildOfTheHostWindowOfTheEditorsSize) {
    EXPECT_EQ(plugin.effect->flags & effFlagsHasEditor, effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, kHeight);
    EXPECT_EQ(rect->right, kWidth);

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(host, editor, &attributes), 0);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.c_class, InputOutput);
    EXPECT_EQ(frame.children().size(), 1u);
    char* name = nullptr;
    ASSERT_NE(XFetchName(host, editor, &name), 0);
    EXPECT_STREQ(name, "Orvik Vocal");
    XFree(name);
    EXPECT_TRUE(hostHandlerInstalled());
}

TEST_F(X11Editor, PaintsThePictureOfTheKnobValues) {
    for (int32_t k = 0; k < 8; ++k) plugin.set(k, editorprobes::kKnobValues[k]);
    plugin.idle();
    const WindowPixels pixels(editor);
    ASSERT_TRUE(pixels.valid()) << "needs a 24-bit TrueColor screen";

    for (const editorprobes::Probe& p : editorprobes::pictureProbes())
        EXPECT_EQ(pixels.at(p.x, p.y), p.colour) << p.what << " at " << p.x << ',' << p.y;

    // Every pixel the painter's shapes decide on their own.
    orvik::VocalEngine engine;
    for (int32_t k = 0; k < 8; ++k) engine.setKnob(k, editorprobes::kKnobValues[k]);
    orvik::EngineEditorHost editorHost(engine);
    orvik::EditorState state;
    state.host = &editorHost;
    orvik::layoutKnobs(state);
    orvik::RecordingCanvas canvas;
    orvik::paintEditor(state, canvas);
    const orvik::ExpectedPicture expected(canvas.shapes, kWidth, kHeight, 0.2);
    EXPECT_GT(expected.decidedCount(), kWidth * kHeight / 2) << "most of the picture outside the texts";
    int mismatches = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (!expected.decided(x, y)) continue;
            const orvik::Rgb want = expected.at(x, y);
            const Rgb wanted{want.r, want.g, want.b};
            if (pixels.at(x, y) != wanted && ++mismatches <= 10) {
                ADD_FAILURE() << "at " << x << ',' << y << ": " << pixels.at(x, y) << ", expected " << wanted;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);

    if (!outputDir.empty()) {
        EXPECT_TRUE(pixels.savePng(outputDir + "/editor-linux.png"));
    }
}

TEST_F(X11Editor, IdleRepaintsOnlyWhenAKnobMovedOrTheWindowWasExposed) {
    paintMarker(editor);
    idleAWhile(plugin);
    EXPECT_TRUE(markerShown(editor)) << "idle calls without changes draw nothing";

    plugin.set(2, 0.9f);
    plugin.idle();
    EXPECT_FALSE(markerShown(editor)) << "setParameter: drawn at the next idle";
    EXPECT_EQ(WindowPixels(editor).at(188 - 24, 242), (Rgb{170, 132, 241}));

    paintMarker(editor);
    plugin.set(2, 0.9f);
    idleAWhile(plugin);
    EXPECT_TRUE(markerShown(editor)) << "the value shown already";

    float chunk[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    ASSERT_EQ(plugin.dispatch(effSetChunk, 0, sizeof chunk, chunk), 1);
    plugin.idle();
    EXPECT_FALSE(markerShown(editor)) << "effSetChunk";
    EXPECT_EQ(WindowPixels(editor).at(66 - 24, 242), (Rgb{90, 68, 133}));

    // The server asks for the window again (the host's frame was covered, say).
    paintMarker(editor);
    XClearArea(host, editor, 0, 0, 0, 0, True);
    XSync(host, False);
    EXPECT_TRUE(idleUntil(plugin, [&] { return !markerShown(editor); })) << "exposure";
    EXPECT_EQ(WindowPixels(editor).at(66 - 24, 242), (Rgb{90, 68, 133}));
}

TEST_F(X11Editor, DragMovesTheKnobWithThePointerGrabbedAndTellsTheHost) {
    pointerTo(188, 242);
    leftButton(true);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 1; }));
    EXPECT_EQ(plugin.get(2), 0.5f) << "a press alone changes nothing";
    pointerTo(188, 232);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 2; }));
    pointerTo(188, 222);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 3; }));
    EXPECT_NEAR(plugin.get(2), 0.6f, 1e-6f);
    pointerTo(188, 800);  // far below the window: the drag goes on
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 4; }));
    EXPECT_EQ(plugin.get(2), 0.0f);
    EXPECT_EQ(WindowPixels(editor).at(188 - 24, 242), (Rgb{80, 60, 120})) << "repainted during the drag";
    leftButton(false);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 5; }));
    EXPECT_FALSE(pointerGrabbed()) << "the grab ends with the drag";

    ASSERT_EQ(hostCalls.size(), 5u);
    EXPECT_EQ(hostCalls[0], (HostCall{audioMasterBeginEdit, 2, 0.0f}));
    EXPECT_EQ(hostCalls[1].opcode, audioMasterAutomate);
    EXPECT_EQ(hostCalls[1].index, 2);
    EXPECT_NEAR(hostCalls[1].value, 0.55f, 1e-6f);
    EXPECT_EQ(hostCalls[2].opcode, audioMasterAutomate);
    EXPECT_NEAR(hostCalls[2].value, 0.6f, 1e-6f);
    EXPECT_EQ(hostCalls[3], (HostCall{audioMasterAutomate, 2, 0.0f}));
    EXPECT_EQ(hostCalls[4], (HostCall{audioMasterEndEdit, 2, 0.0f}));

    unsigned char* chunk = nullptr;  // bytes, not aligned for floats
    ASSERT_EQ(plugin.dispatch(effGetChunk, 0, 0, &chunk), 32);
    float saved = 1.0f;
    std::memcpy(&saved, chunk + 2 * sizeof(float), sizeof saved);
    EXPECT_EQ(saved, 0.0f);
}

TEST_F(X11Editor, PressGrabsThePointerUntilTheRelease) {
    // Sent events carry no button of the server's: any grab is the editor's own.
    sendButton(editor, ButtonPress, 66, 242, 1000);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 1; }));
    EXPECT_TRUE(pointerGrabbed());
    sendButton(editor, ButtonRelease, 66, 242, 1100);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 2; }));
    EXPECT_FALSE(pointerGrabbed());
    EXPECT_EQ(hostCalls, (std::vector<HostCall>{{audioMasterBeginEdit, 0, 0.0f}, {audioMasterEndEdit, 0, 0.0f}}));
}

TEST_F(X11Editor, PressOffTheKnobsDoesNothing) {
    pointerTo(96, 242);
    leftButton(true);
    pointerTo(96, 100);
    leftButton(false);
    idleAWhile(plugin);
    EXPECT_TRUE(hostCalls.empty());
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(plugin.get(k), 0.5f) << k;
}

TEST_F(X11Editor, DoubleClickSendsTheKnobHome) {
    plugin.set(3, 0.8f);
    pointerTo(249, 242);
    for (bool down : {true, false, true, false}) leftButton(down);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() >= 5; }));
    idleAWhile(plugin);

    EXPECT_EQ(plugin.get(3), 0.5f);
    const std::vector<HostCall> expected = {
        {audioMasterBeginEdit, 3, 0.0f}, {audioMasterEndEdit, 3, 0.0f}, {audioMasterBeginEdit, 3, 0.0f},
        {audioMasterAutomate, 3, 0.5f},  {audioMasterEndEdit, 3, 0.0f},
    };
    EXPECT_EQ(hostCalls, expected);
    char display[8] = {};
    plugin.dispatch(effGetParamDisplay, 3, 0, display);
    EXPECT_STREQ(display, "GOLD");
    EXPECT_FALSE(pointerGrabbed());
}

TEST_F(X11Editor, TwoPressesAreADoubleClickOnlyWhenCloseInTimeAndPlace) {
    struct Case {
        const char* what;
        Time gap;
        int32_t dx;
        bool home;
    } const cases[] = {
        {"300 ms, 3 px apart", 300, 3, true},
        {"500 ms apart", 500, 0, false},
        {"10 px apart", 100, 10, false},
    };
    Time time = 5000;
    for (const Case& c : cases) {
        plugin.set(3, 0.8f);
        hostCalls.clear();
        sendButton(editor, ButtonPress, 249, 242, time);
        sendButton(editor, ButtonRelease, 249, 242, time + 50);
        sendButton(editor, ButtonPress, 249 + c.dx, 242, time + c.gap);
        sendButton(editor, ButtonRelease, 249 + c.dx, 242, time + c.gap + 50);
        time += 10000;
        const size_t calls = c.home ? 5u : 4u;  // a double-click or two empty drags
        EXPECT_TRUE(idleUntil(plugin, [&] { return hostCalls.size() >= calls; })) << c.what;
        idleAWhile(plugin);
        EXPECT_EQ(hostCalls.size(), calls) << c.what;
        EXPECT_EQ(plugin.get(3), c.home ? 0.5f : 0.8f) << c.what;
    }
}

TEST_F(X11Editor, XErrorsOfTheHostInsideANotificationReachTheHostsHandler) {
    // A host that touches a window that no longer exists while it handles
    // the plug-in's begin-edit: its own error handler must hear of it.
    HostFrame gone;
    const Window stale = gone.window;
    gone.destroy();
    duringNotification = [stale] {
        XMapWindow(host, stale);
        XSync(host, False);
    };
    sendButton(editor, ButtonPress, 66, 242, 1000);
    sendButton(editor, ButtonRelease, 66, 242, 1100);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 2; }));
    EXPECT_EQ(hostErrors, 2);
    hostErrors = 0;
    EXPECT_TRUE(hostHandlerInstalled());

    // A host that installs another handler meanwhile keeps it.
    static int otherErrors = 0;
    const XErrorHandler other = [](Display*, XErrorEvent*) {
        ++otherErrors;
        return 0;
    };
    duringNotification = [other] { XSetErrorHandler(other); };
    hostCalls.clear();
    sendButton(editor, ButtonPress, 66, 242, 3000);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 1; }));
    EXPECT_EQ(XSetErrorHandler(&countHostError), other);
    duringNotification = nullptr;
    sendButton(editor, ButtonRelease, 66, 242, 3100);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 2; }));
}

TEST_F(X11Editor, HostClosesTheEditorFromInsideANotification) {
    duringNotification = [this] {
        duringNotification = nullptr;
        plugin.dispatch(effEditClose);
        plugin.dispatch(effEditIdle);  // and idles it, for good measure
    };
    sendButton(editor, ButtonPress, 66, 242, 1000);
    sendButton(editor, ButtonRelease, 66, 242, 1100);
    EXPECT_TRUE(idleUntil(plugin, [] { return hostCalls.size() >= 2; }));
    idleAWhile(plugin);
    EXPECT_EQ(hostCalls, (std::vector<HostCall>{{audioMasterBeginEdit, 0, 0.0f}, {audioMasterEndEdit, 0, 0.0f}}));
    EXPECT_TRUE(frame.children().empty());
    EXPECT_FALSE(pointerGrabbed());

    ASSERT_EQ(plugin.openIn(frame.window), 1) << "and opens it again later";
    EXPECT_EQ(frame.children().size(), 1u);
}

// The process's open file descriptors: an editor's display connection is one.
size_t openDescriptors() {
    size_t count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return count;
}

TEST(X11EditorLifetime, OpenAndCloseThreeTimesAndOpenOverAnOpenEditor) {
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    HostFrame frame;
    const size_t descriptors = openDescriptors();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(plugin.openIn(frame.window), 1);
        ASSERT_EQ(frame.children().size(), 1u);
        EXPECT_EQ(openDescriptors(), descriptors + 1) << "a connection of its own";
        plugin.idle();
        EXPECT_EQ(WindowPixels(frame.editor()).at(280, 88), editorprobes::orbColour(0, 0));
        EXPECT_EQ(plugin.dispatch(effEditClose), 0);
        EXPECT_TRUE(frame.children().empty()) << "the window goes with effEditClose";
        EXPECT_EQ(openDescriptors(), descriptors) << "and so does the connection";
        EXPECT_EQ(plugin.dispatch(effEditClose), 0) << "closing twice";
        plugin.idle();
    }

    ASSERT_EQ(plugin.openIn(frame.window), 1);
    ASSERT_EQ(plugin.openIn(frame.window), 1);
    EXPECT_EQ(frame.children().size(), 1u) << "the old editor is closed first";

    EXPECT_EQ(openDescriptors(), descriptors + 1) << "the old connection is closed too";
    plugin.close();  // effClose with the editor open takes the window along
    EXPECT_TRUE(frame.children().empty());
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_TRUE(hostHandlerInstalled());
    EXPECT_EQ(hostErrors, 0);
}

TEST(X11EditorLifetime, HostDestroysItsWindowFirst) {
    for (const bool idleInBetween : {false, true}) {
        SCOPED_TRACE(idleInBetween ? "idle before the close" : "closed at once");
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        HostFrame frame;
        ASSERT_EQ(plugin.openIn(frame.window), 1);
        const Window editor = frame.editor();
        plugin.idle();
        hostCalls.clear();
        sendButton(editor, ButtonPress, 66, 242, 1000);  // a drag is running
        ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 1; }));

        frame.destroy();
        hostCalls.clear();
        if (idleInBetween) {
            plugin.idle();
            plugin.idle();
        }
        EXPECT_EQ(plugin.dispatch(effEditClose), 0);
        EXPECT_EQ(hostCalls, (std::vector<HostCall>{{audioMasterEndEdit, 0, 0.0f}})) << "the cut-off drag is closed";
        EXPECT_EQ(plugin.dispatch(effEditIdle), 0);
        EXPECT_FALSE(pointerGrabbed());
        EXPECT_TRUE(hostHandlerInstalled());
        EXPECT_EQ(hostErrors, 0);

        // The instance stays usable: a new host window gets a new editor.
        HostFrame again;
        ASSERT_EQ(plugin.openIn(again.window), 1);
        plugin.idle();
        EXPECT_EQ(WindowPixels(again.editor()).at(280, 88), editorprobes::orbColour(0, 0));
        EXPECT_EQ(plugin.dispatch(effEditClose), 0);
        EXPECT_TRUE(again.children().empty());
    }
}

TEST(X11EditorLifetime, NoWindowWithoutAUsableParentOrDisplay) {
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    EXPECT_EQ(plugin.openIn(0), 0);
    Window gone = 0;
    {
        HostFrame frame;
        gone = frame.window;
    }
    EXPECT_EQ(plugin.openIn(gone), 0) << "a window id that is no longer valid";
    EXPECT_EQ(hostErrors, 0);
    EXPECT_TRUE(hostHandlerInstalled());

    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    HostFrame frame;
    EXPECT_EQ(plugin.openIn(frame.window), 0) << "no display to connect to";
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(plugin.dispatch(effEditIdle), 0);
    EXPECT_EQ(plugin.dispatch(effEditClose), 0);

    ASSERT_EQ(plugin.openIn(frame.window), 1) << "the host may try again";
    EXPECT_EQ(frame.children().size(), 1u);
}

TEST(X11EditorLifetime, UnloadAndLoadAgainOpensAFreshEditor) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HostFrame frame;
        {
            LoadedPlugin plugin;
            ASSERT_NE(plugin.effect, nullptr);
            ASSERT_EQ(plugin.openIn(frame.window), 1);
            plugin.set(0, 1.0f);
            plugin.idle();
            EXPECT_EQ(WindowPixels(frame.editor()).at(66 - 24, 242), (Rgb{180, 140, 255}));
        }
        EXPECT_TRUE(frame.children().empty());
        EXPECT_TRUE(hostHandlerInstalled());
    }
}

// Idles until the host has closed the instance (LoadedPlugin::close clears its effect) or for
// at most two seconds; the idle call in which the host closed it is the last one.
void idleUntilClosed(LoadedPlugin& plugin) {
    for (int i = 0; i < 400 && plugin.effect != nullptr; ++i) {
        plugin.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A host that closes the whole instance (effClose) from inside one of the editor's gesture
// notifications: the idle call returns into an instance that is still there, the host hears
// only what the close itself says (the end of a drag it cut short), and the window goes.
TEST(X11EditorLifetime, HostClosesTheInstanceFromInsideANotification) {
    struct Case {
        const char* what;
        size_t closeAtCall;  // inside the host call with this number, from 1
        std::function<void(Window editor)> gesture;
        std::vector<HostCall> calls;
    } const cases[] = {
        {"a press's begin-edit",
         1,
         [](Window editor) { sendButton(editor, ButtonPress, 66, 242, 1000); },
         {{audioMasterBeginEdit, 0, 0.0f}, {audioMasterEndEdit, 0, 0.0f}}},
        {"a drag's automate",
         2,
         [](Window) {
             pointerTo(188, 242);
             leftButton(true);
             pointerTo(188, 232);
         },
         {{audioMasterBeginEdit, 2, 0.0f}, {audioMasterAutomate, 2, 0.55f}, {audioMasterEndEdit, 2, 0.0f}}},
        {"a double-click's begin-edit",
         3,
         [](Window editor) {
             sendButton(editor, ButtonPress, 249, 242, 1000);
             sendButton(editor, ButtonRelease, 249, 242, 1050);
             sendButton(editor, ButtonPress, 249, 242, 1300);
             sendButton(editor, ButtonRelease, 249, 242, 1350);
         },
         {{audioMasterBeginEdit, 3, 0.0f}, {audioMasterEndEdit, 3, 0.0f}, {audioMasterBeginEdit, 3, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        HostFrame frame;
        pointerTo(kWidth + 100, kHeight + 100);
        ASSERT_EQ(plugin.openIn(frame.window), 1);
        const Window editor = frame.editor();
        plugin.idle();
        hostCalls.clear();
        duringNotification = [&] {
            if (hostCalls.size() == c.closeAtCall && plugin.effect != nullptr) plugin.close();
        };
        c.gesture(editor);
        idleUntilClosed(plugin);
        duringNotification = nullptr;
        leftButton(false);
        EXPECT_EQ(plugin.effect, nullptr) << "the host did not get to close";
        ASSERT_EQ(hostCalls.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(hostCalls[i].opcode, c.calls[i].opcode) << i;
            EXPECT_EQ(hostCalls[i].index, c.calls[i].index) << i;
            EXPECT_NEAR(hostCalls[i].value, c.calls[i].value, 1e-6f) << i;
        }
        EXPECT_TRUE(frame.children().empty());
        EXPECT_FALSE(pointerGrabbed());
        EXPECT_TRUE(hostHandlerInstalled());
        EXPECT_EQ(hostErrors, 0);
        hostErrors = 0;
    }
}

// A host that closes the editor (effEditClose) or the instance (effClose) on a thread of its own
// while its user-interface thread is inside effEditIdle, in the begin-edit of a double-click: the
// close waits until the idle call has let go (the double-click ends as usual), and nothing of the
// editor or the instance is used after it is freed. ThreadSanitizer runs this (label concurrency).
TEST(X11EditorThreads, HostClosesFromAnotherThreadWhileIdleRuns) {
    for (const int32_t closeOpcode : {int32_t{effEditClose}, int32_t{effClose}}) {
        SCOPED_TRACE(closeOpcode == effClose ? "effClose" : "effEditClose");
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        HostFrame frame;
        ASSERT_EQ(plugin.openIn(frame.window), 1);
        const Window editor = frame.editor();
        plugin.idle();
        hostCalls.clear();

        std::atomic<bool> inNotification{false};
        std::atomic<bool> closing{false};
        duringNotification = [&] {
            if (hostCalls.size() != 3 || inNotification.exchange(true)) return;
            while (!closing) std::this_thread::yield();
            // Long enough for the other thread to be well inside its close.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        };
        sendButton(editor, ButtonPress, 66, 242, 1000);
        sendButton(editor, ButtonRelease, 66, 242, 1050);
        sendButton(editor, ButtonPress, 66, 242, 1300);
        AEffect* const effect = plugin.effect;
        std::thread closer([&] {
            while (!inNotification) std::this_thread::yield();
            closing = true;
            effect->dispatcher(effect, closeOpcode, 0, 0, nullptr, 0.0f);
        });
        for (int i = 0; i < 400 && !inNotification; ++i) {
            plugin.idle();  // the last one is the call the close overlaps
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        closer.join();
        duringNotification = nullptr;
        if (closeOpcode == effClose) plugin.effect = nullptr;

        EXPECT_TRUE(inNotification);
        EXPECT_EQ(hostCalls, (std::vector<HostCall>{{audioMasterBeginEdit, 0, 0.0f},
                                                    {audioMasterEndEdit, 0, 0.0f},
                                                    {audioMasterBeginEdit, 0, 0.0f},
                                                    {audioMasterAutomate, 0, 0.5f},
                                                    {audioMasterEndEdit, 0, 0.0f}}));
        EXPECT_TRUE(frame.children().empty());
        EXPECT_FALSE(pointerGrabbed());
        EXPECT_TRUE(hostHandlerInstalled());
        EXPECT_EQ(hostErrors, 0);
        hostErrors = 0;
    }
}

// An X error of the host's own connection: a request on a window that no longer exists.
void causeHostError() {
    Window stale = 0;
    {
        HostFrame gone;
        stale = gone.window;
    }
    XMapWindow(host, stale);
    XSync(host, False);
}

int borrowedErrors = 0;
int countBorrowedError(Display*, XErrorEvent*) {
    ++borrowedErrors;
    return 0;
}

// A host that borrows the X error handler inside a notification and puts back what it found
// (the plug-in's handler) only after the plug-in's call has returned, so that the plug-in's
// handler is installed with no call of the plug-in under way; then it unloads the module.
// Its errors reach its own handler all along, and unloading leaves no handler of the module.
TEST(X11ErrorHandler, HostPutsThePluginsHandlerBackLateThenUnloadsTheModule) {
    XErrorHandler found = nullptr;
    {
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        HostFrame frame;
        ASSERT_EQ(plugin.openIn(frame.window), 1);
        const Window editor = frame.editor();
        plugin.idle();
        hostCalls.clear();

        duringNotification = [&] { found = XSetErrorHandler(&countBorrowedError); };
        sendButton(editor, ButtonPress, 66, 242, 1000);
        ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 1; }));
        duringNotification = nullptr;
        ASSERT_NE(found, nullptr);
        ASSERT_NE(found, &countHostError) << "the plug-in's handler is installed during its calls";
        EXPECT_EQ(XSetErrorHandler(found), &countBorrowedError);

        causeHostError();
        EXPECT_EQ(hostErrors, 1) << "with no call of the plug-in under way";

        duringNotification = [] { causeHostError(); };
        sendButton(editor, ButtonRelease, 66, 242, 1100);
        ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 2; }));
        duringNotification = nullptr;
        EXPECT_EQ(hostErrors, 2) << "inside a call that found the plug-in's handler installed";
        EXPECT_TRUE(hostHandlerInstalled()) << "the call put the host's handler back";

        EXPECT_EQ(plugin.dispatch(effEditClose), 0);
        plugin.close();
        XSetErrorHandler(found);  // once more, and then it unloads the module
    }
    causeHostError();
    EXPECT_EQ(hostErrors, 3) << "after the module was unloaded";
    EXPECT_TRUE(hostHandlerInstalled());
    EXPECT_EQ(borrowedErrors, 0);
    hostErrors = 0;
}

// The same picture as the Windows editor's, read from the PNG its test wrote:
// equal at every pixel the shapes decide with a pixel to spare (GDI rounds
// shape edges its own way, and draws other fonts).
TEST(X11EditorPicture, EqualsTheWindowsPictureWhereTheShapesAreSolid) {
    if (windowsPicturePath.empty()) VOCAL_SKIP() << "no Windows picture given";
    cairo_surface_t* windows = cairo_image_surface_create_from_png(windowsPicturePath.c_str());
    if (cairo_surface_status(windows) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(windows);
        VOCAL_SKIP() << "no Windows picture at " << windowsPicturePath;
    }
    ASSERT_EQ(cairo_image_surface_get_width(windows), kWidth);
    ASSERT_EQ(cairo_image_surface_get_height(windows), kHeight);
    auto windowsAt = [&](int32_t x, int32_t y) {
        const unsigned char* row =
            cairo_image_surface_get_data(windows) + static_cast<size_t>(y) * cairo_image_surface_get_stride(windows);
        const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    };

    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    HostFrame frame;
    ASSERT_EQ(plugin.openIn(frame.window), 1);
    for (int32_t k = 0; k < 8; ++k) plugin.set(k, editorprobes::kKnobValues[k]);
    plugin.idle();
    const WindowPixels pixels(frame.editor());

    orvik::VocalEngine engine;
    for (int32_t k = 0; k < 8; ++k) engine.setKnob(k, editorprobes::kKnobValues[k]);
    orvik::EngineEditorHost editorHost(engine);
    orvik::EditorState state;
    state.host = &editorHost;
    orvik::layoutKnobs(state);
    orvik::RecordingCanvas canvas;
    orvik::paintEditor(state, canvas);
    const orvik::ExpectedPicture solid(canvas.shapes, kWidth, kHeight, 1.0);
    int mismatches = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (!solid.decided(x, y)) continue;
            if (pixels.at(x, y) != windowsAt(x, y) && ++mismatches <= 10)
                ADD_FAILURE() << "at " << x << ',' << y << ": X11 " << pixels.at(x, y) << ", Windows "
                              << windowsAt(x, y);
        }
    }
    EXPECT_EQ(mismatches, 0);
    cairo_surface_destroy(windows);
}

// The knob values of the probes, and the picture the painter's shapes decide
// on their own at `scale`.
void setProbeValues(LoadedPlugin& plugin) {
    for (int32_t k = 0; k < 8; ++k) plugin.set(k, editorprobes::kKnobValues[k]);
}

orvik::ExpectedPicture expectedPictureAt(double scale, double margin) {
    orvik::VocalEngine engine;
    for (int32_t k = 0; k < 8; ++k) engine.setKnob(k, editorprobes::kKnobValues[k]);
    orvik::EngineEditorHost editorHost(engine);
    orvik::EditorState state;
    state.host = &editorHost;
    state.scale = scale;
    orvik::layoutKnobs(state);
    orvik::RecordingCanvas canvas;
    orvik::paintEditor(state, canvas);
    const orvik::PixelSize size = orvik::editorPixelSize(state);
    return orvik::ExpectedPicture(canvas.shapes, size.width, size.height, margin);
}

// The editor of a fresh instance, given `scale` by the host before it opens, painted with the
// probes' knob values in a frame of the size effEditGetRect gave.
std::unique_ptr<WindowPixels> editorPictureAt(float scale) {
    LoadedPlugin plugin;
    if (plugin.effect == nullptr) return nullptr;
    if (scale != 1.0f && plugin.setScale(scale) != 1) return nullptr;
    const auto [width, height] = plugin.editorRect();
    HostFrame frame(width, height);
    if (plugin.openIn(frame.window) != 1) return nullptr;
    setProbeValues(plugin);
    plugin.idle();
    auto pixels = std::make_unique<WindowPixels>(frame.editor());
    plugin.dispatch(effEditClose);
    return pixels;
}

// Counts, and reports the first few of, the pixels where `pixels` differs from `expected`.
int expectPicture(const WindowPixels& pixels, const orvik::ExpectedPicture& expected, int32_t width, int32_t height) {
    int mismatches = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (!expected.decided(x, y)) continue;
            const orvik::Rgb want = expected.at(x, y);
            const Rgb wanted{want.r, want.g, want.b};
            if (pixels.at(x, y) != wanted && ++mismatches <= 10)
                ADD_FAILURE() << "at " << x << ',' << y << ": " << pixels.at(x, y) << ", expected " << wanted;
        }
    }
    return mismatches;
}

TEST(X11EditorScale, DrawsThePictureAtTheTargetSize) {
    const std::unique_ptr<WindowPixels> unscaled = editorPictureAt(1.0f);
    ASSERT_TRUE(unscaled != nullptr && unscaled->valid());
    for (const float scale : {1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        const std::unique_ptr<WindowPixels> pixels = editorPictureAt(scale);
        ASSERT_TRUE(pixels != nullptr && pixels->valid());
        const int32_t width = static_cast<int32_t>(std::lround(560 * scale));
        const int32_t height = static_cast<int32_t>(std::lround(320 * scale));
        ASSERT_EQ(pixels->width, width);
        ASSERT_EQ(pixels->height, height);

        for (const editorprobes::Probe& p : editorprobes::scaledPictureProbes(scale)) {
            EXPECT_TRUE(editorprobes::shows(*pixels, p))
                << p.what << " at " << p.x << ',' << p.y << ": " << pixels->at(p.x, p.y) << ", expected " << p.colour;
        }
        const orvik::ExpectedPicture expected = expectedPictureAt(scale, 0.2);
        EXPECT_GT(expected.decidedCount(), width * height / 2);
        EXPECT_EQ(expectPicture(*pixels, expected, width, height), 0) << "where the painter's shapes decide";

        // Text drawn in a font of the target size, centred as before.
        editorprobes::expectTextsScaled(*unscaled, *pixels, scale);
        if (!outputDir.empty()) {
            EXPECT_TRUE(pixels->savePng(outputDir + "/editor-linux-" + (scale == 2.0f ? "2x" : "1.5x") + ".png"));
        }
        if (scale != 2.0f) continue;

        editorprobes::expectSolidAreasGrownTwice(*unscaled, *pixels);
        EXPECT_GT(editorprobes::orbBlocksWithSeveralColours(*pixels, scale), 0.25) << "shaded, not stretched";
    }
}

// The Windows editor at scale 2 (editor-2x.png beside the Windows picture) is the same
// picture wherever the shapes are solid with a pixel to spare.
TEST(X11EditorScale, EqualsTheWindowsPictureAtScaleTwo) {
    std::string path = windowsPicturePath;
    const size_t name = path.rfind("editor.png");
    if (path.empty() || name == std::string::npos) GTEST_SKIP() << "no Windows picture given";
    path.replace(name, std::string("editor.png").size(), "editor-2x.png");
    cairo_surface_t* windows = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(windows) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(windows);
        GTEST_SKIP() << "no Windows picture at " << path;
    }
    ASSERT_EQ(cairo_image_surface_get_width(windows), 1120);
    ASSERT_EQ(cairo_image_surface_get_height(windows), 640);
    const std::unique_ptr<WindowPixels> pixels = editorPictureAt(2.0f);
    ASSERT_TRUE(pixels != nullptr && pixels->valid());
    const orvik::ExpectedPicture solid = expectedPictureAt(2.0, 1.0);
    int mismatches = 0;
    for (int32_t y = 0; y < 640; ++y) {
        for (int32_t x = 0; x < 1120; ++x) {
            if (!solid.decided(x, y)) continue;
            const unsigned char* row = cairo_image_surface_get_data(windows) +
                                       static_cast<size_t>(y) * cairo_image_surface_get_stride(windows);
            const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
            const Rgb windowsColour{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                    static_cast<int>(p & 0xFF)};
            if (pixels->at(x, y) != windowsColour && ++mismatches <= 10)
                ADD_FAILURE() << "at " << x << ',' << y << ": X11 " << pixels->at(x, y) << ", Windows "
                              << windowsColour;
        }
    }
    EXPECT_EQ(mismatches, 0);
    cairo_surface_destroy(windows);
}

TEST_F(X11Editor, AScaleChangeWhileOpenResizesThroughTheHostAndRedrawsAtOnce) {
    frameFollowingTheEditor = frame.window;
    sizeRequests.clear();
    setProbeValues(plugin);
    plugin.idle();
    auto windowSize = [](Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(host, window, &attributes);
        return std::make_pair(attributes.width, attributes.height);
    };
    const std::pair<int32_t, int32_t> sizes[] = {{1120, 640}, {840, 480}, {560, 320}};
    const float scales[] = {2.0f, 1.5f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(scales[i]);
        sizeRequests.clear();
        paintMarker(editor);
        ASSERT_EQ(plugin.setScale(scales[i]), 1);
        EXPECT_EQ(sizeRequests, (std::vector<std::pair<int32_t, int32_t>>{sizes[i]})) << "audioMasterSizeWindow";
        EXPECT_EQ(windowSize(editor), sizes[i]);
        EXPECT_EQ(windowSize(frame.window), sizes[i]) << "the host followed";
        EXPECT_EQ(plugin.editorRect(), sizes[i]);
        // Redrawn before any idle call.
        const WindowPixels pixels(editor);
        const std::vector<editorprobes::Probe> probes =
            scales[i] == 1.0f ? editorprobes::pictureProbes() : editorprobes::scaledPictureProbes(scales[i]);
        for (const editorprobes::Probe& p : probes) {
            EXPECT_TRUE(editorprobes::shows(pixels, p))
                << p.what << " at " << p.x << ',' << p.y << ": " << pixels.at(p.x, p.y) << ", expected " << p.colour;
        }
    }
    sizeRequests.clear();
    EXPECT_EQ(plugin.setScale(1.0f), 1);
    EXPECT_TRUE(sizeRequests.empty()) << "the same scale again";
    frameFollowingTheEditor = 0;
}

// Real keys and buttons through XTest.
void key(KeySym symbol, bool down) {
    XTestFakeKeyEvent(host, XKeysymToKeycode(host, symbol), down ? True : False, CurrentTime);
    XSync(host, False);
}
void wheelNotch(bool up) {
    const unsigned int button = up ? 4 : 5;
    XTestFakeButtonEvent(host, button, True, CurrentTime);
    XTestFakeButtonEvent(host, button, False, CurrentTime);
    XSync(host, False);
}

TEST_F(X11Editor, WheelFineDragAndControlClickTellTheHostLikeADrag) {
    auto idleFor = [&](size_t calls) { return idleUntil(plugin, [calls] { return hostCalls.size() >= calls; }); };
    const float notch = 0.02f, fineNotch = 0.002f;

    // The wheel over knob 5, then with Shift held, down.
    pointerTo(371, 242);
    wheelNotch(true);
    ASSERT_TRUE(idleFor(3));
    key(XK_Shift_L, true);
    wheelNotch(false);
    key(XK_Shift_L, false);
    ASSERT_TRUE(idleFor(6));
    EXPECT_NEAR(plugin.get(5), 0.5f + notch - fineNotch, 1e-6f);
    ASSERT_EQ(hostCalls.size(), 6u);
    for (size_t gesture = 0; gesture < 2; ++gesture) {
        EXPECT_EQ(hostCalls[3 * gesture], (HostCall{audioMasterBeginEdit, 5, 0.0f}));
        EXPECT_EQ(hostCalls[3 * gesture + 1].opcode, audioMasterAutomate);
        EXPECT_EQ(hostCalls[3 * gesture + 2], (HostCall{audioMasterEndEdit, 5, 0.0f}));
    }
    EXPECT_NEAR(hostCalls[1].value, 0.5f + notch, 1e-6f);
    EXPECT_EQ(hostCalls[4].value, plugin.get(5));

    // Off the knobs the wheel changes nothing.
    hostCalls.clear();
    pointerTo(280, 88);
    wheelNotch(true);
    idleAWhile(plugin);
    EXPECT_TRUE(hostCalls.empty());

    // A drag on knob 2, with Shift pressed and released again on the way.
    pointerTo(188, 242);
    leftButton(true);
    ASSERT_TRUE(idleFor(1));
    pointerTo(188, 232);  // +0.05
    ASSERT_TRUE(idleFor(2));
    key(XK_Shift_L, true);
    pointerTo(188, 222);  // +0.005
    ASSERT_TRUE(idleFor(3));
    pointerTo(188, 202);  // +0.01
    ASSERT_TRUE(idleFor(4));
    key(XK_Shift_L, false);
    pointerTo(188, 192);  // +0.05, from where the knob is
    ASSERT_TRUE(idleFor(5));
    leftButton(false);
    ASSERT_TRUE(idleFor(6));
    expectShiftToggledDrag(hostCalls);
    EXPECT_EQ(plugin.get(2), hostCalls[4].value);

    // Ctrl+click sends knob 3 home, as a double-click does, without grabbing the pointer.
    plugin.set(3, 0.8f);
    hostCalls.clear();
    pointerTo(249, 242);
    key(XK_Control_L, true);
    leftButton(true);
    ASSERT_TRUE(idleFor(3));
    leftButton(false);
    key(XK_Control_L, false);
    idleAWhile(plugin);
    EXPECT_FALSE(pointerGrabbed()) << "a grab of the editor's would outlast the release";
    EXPECT_EQ(hostCalls,
              (std::vector<HostCall>{
                  {audioMasterBeginEdit, 3, 0.0f}, {audioMasterAutomate, 3, 0.5f}, {audioMasterEndEdit, 3, 0.0f}}));
    EXPECT_EQ(plugin.get(3), 0.5f);
}

TEST_F(X11Editor, AtScaleTwoTheKnobsAnswerWhereTheyAreDrawn) {
    frameFollowingTheEditor = frame.window;
    ASSERT_EQ(plugin.setScale(2.0f), 1);
    frameFollowingTheEditor = 0;
    // Knob 2 is drawn around (376, 484); a drag of 40 pixels is 20 units.
    pointerTo(376 + 56, 484);
    leftButton(true);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 1; })) << "56 pixels off: the knob's reach";
    pointerTo(376 + 56, 444);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 2; }));
    leftButton(false);
    ASSERT_TRUE(idleUntil(plugin, [] { return hostCalls.size() == 3; }));
    EXPECT_NEAR(plugin.get(2), 0.6f, 1e-6f);
    pointerTo(188, 242);  // where knob 2 is at scale 1: the panel now
    wheelNotch(true);
    idleAWhile(plugin);
    EXPECT_EQ(hostCalls.size(), 3u);
}

// Sets the screen's resource string (what xrdb does) and GDK_SCALE for the span of a scope.
class DisplaySettings {
public:
    DisplaySettings(const char* resources, const char* gdkScale) {
        const Window root = DefaultRootWindow(host);
        if (resources != nullptr) {
            XChangeProperty(host, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(resources),
                            static_cast<int>(std::strlen(resources)));
        } else {
            XDeleteProperty(host, root, XA_RESOURCE_MANAGER);
        }
        XSync(host, False);
        if (gdkScale != nullptr)
            setenv("GDK_SCALE", gdkScale, 1);
        else
            unsetenv("GDK_SCALE");
    }
    ~DisplaySettings() {
        XDeleteProperty(host, DefaultRootWindow(host), XA_RESOURCE_MANAGER);
        XSync(host, False);
        unsetenv("GDK_SCALE");
    }
    DisplaySettings(const DisplaySettings&) = delete;
    DisplaySettings& operator=(const DisplaySettings&) = delete;
};

TEST(X11EditorScale, ComesFromXftDpiElseGdkScaleUnlessTheHostChoseOne) {
    struct Case {
        const char* what;
        const char* resources;
        const char* gdkScale;
        int32_t width, height;
    };
    const Case cases[] = {
        {"Xft.dpi 192", "Xft.dpi:\t192\n", nullptr, 1120, 640},
        {"Xft.dpi 144 among others", "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", nullptr, 840, 480},
        {"Xft.dpi before GDK_SCALE", "Xft.dpi:\t96\n", "2", 560, 320},
        {"GDK_SCALE without Xft.dpi", "Xft.antialias:\t1\n", "2", 1120, 640},
        {"GDK_SCALE alone", nullptr, "3", 1680, 960},
        {"neither", nullptr, nullptr, 560, 320},
        {"below 96: 1", "Xft.dpi:\t72\n", nullptr, 560, 320},
        {"above 384: 4", "Xft.dpi:\t480\n", nullptr, 2240, 1280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DisplaySettings settings(c.resources, c.gdkScale);
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        sizeRequests.clear();
        EXPECT_EQ(plugin.editorRect(), std::make_pair(c.width, c.height)) << "effEditGetRect before the editor opens";
        HostFrame frame(c.width, c.height);
        ASSERT_EQ(plugin.openIn(frame.window), 1);
        const WindowPixels pixels(frame.editor());
        EXPECT_EQ(std::make_pair(pixels.width, pixels.height), std::make_pair(c.width, c.height));
        EXPECT_TRUE(sizeRequests.empty()) << "the size the host was told";
        plugin.dispatch(effEditClose);
    }

    {
        const DisplaySettings settings("Xft.dpi:\t192\n", "3");
        LoadedPlugin plugin;
        ASSERT_EQ(plugin.setScale(1.25f), 1);
        EXPECT_EQ(plugin.editorRect(), std::make_pair(700, 400)) << "the host's scale wins";
        HostFrame frame(700, 400);
        ASSERT_EQ(plugin.openIn(frame.window), 1);
        EXPECT_EQ(WindowPixels(frame.editor()).width, 700);
    }
    {
        // The setting changes between effEditGetRect and effEditOpen: the host hears the new size.
        LoadedPlugin plugin;
        EXPECT_EQ(plugin.editorRect(), std::make_pair(560, 320));
        const DisplaySettings changed("Xft.dpi:\t192\n", nullptr);
        HostFrame frame;
        sizeRequests.clear();
        ASSERT_EQ(plugin.openIn(frame.window), 1);
        EXPECT_EQ(sizeRequests, (std::vector<std::pair<int32_t, int32_t>>{{1120, 640}}));
        EXPECT_EQ(WindowPixels(frame.editor()).width, 1120);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) outputDir = argv[1];
    if (argc > 2) windowsPicturePath = argv[2];
    host = XOpenDisplay(nullptr);
    if (host == nullptr) {
        std::fprintf(stderr, "no X display (run under tests/x11/run-under-xvfb.sh)\n");
        return 1;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(host, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "the X server lacks the XTEST extension\n");
        return 1;
    }
    XSetErrorHandler(&countHostError);
    const int result = RUN_ALL_TESTS();
    XCloseDisplay(host);
    return result;
}
