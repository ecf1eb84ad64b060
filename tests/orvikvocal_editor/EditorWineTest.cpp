// Drives the real editor inside OrvikVocal.dll the way a VST 2.4 host does:
// load the module, open the editor in a host window, send it window messages,
// read its pixels back, close and unload. Runs under Wine with its own Xvfb.
//
// Usage: orvikvocal_editor_wine_tests.exe [gtest flags] PATH\OrvikVocal.dll [OUTPUT_DIR]
// With OUTPUT_DIR the painted editor is also written there as editor.png, and
// at scales 1.5 and 2 as editor-1.5x.png and editor-2x.png.
#include <windows.h>
#include <malloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EditorProbes.h"
#include "HostCall.h"
#include "PngWriter.h"
#include "orvikvocal/vst2/Vst2Interface.h"

namespace {

std::string modulePath;
std::string outputDir;

constexpr int32_t kWidth = 560;
constexpr int32_t kHeight = 320;
constexpr wchar_t kEditorClass[] = L"OrvikVocalEditor";

// The gesture notifications the plug-in sent, in order; other host calls are not kept.
std::vector<HostCall> hostCalls;
// What the host does inside a gesture notification, if anything.
std::function<void()> duringNotification;
// The editor sizes the plug-in asked for (audioMasterSizeWindow), and the host's
// frame that follows them, as a host's does.
std::vector<std::pair<int32_t, int32_t>> sizeRequests;
HWND frameFollowingTheEditor = nullptr;

intptr_t VST2_CALL hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float opt) {
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit) {
        hostCalls.push_back({opcode, index, opt});
        if (duringNotification) duringNotification();
    }
    if (opcode == audioMasterSizeWindow) {
        sizeRequests.emplace_back(index, static_cast<int32_t>(value));
        if (frameFollowingTheEditor != nullptr)
            SetWindowPos(frameFollowingTheEditor, nullptr, 0, 0, index, static_cast<int>(value),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 1;
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

LPARAM point(int32_t x, int32_t y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

// The host's frame: a borderless top-level window whose client area is the
// editor's size, in the screen corner away from Xvfb's pointer.
HWND createHostWindow(int32_t width = kWidth, int32_t height = kHeight) {
    static const ATOM hostClass = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"EditorTestHostFrame";
        return RegisterClassExW(&windowClass);
    }();
    if (hostClass == 0) return nullptr;
    return CreateWindowExW(0, L"EditorTestHostFrame", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                           height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

using editorprobes::Rgb;

// The window's pixels as the screen shows them, read back with BitBlt; by
// default after having the window paint itself anew, or else as it is.
class WindowPixels {
public:
    enum Readback { repaintFirst, asShown };
    explicit WindowPixels(HWND window, Readback readback = repaintFirst) {
        RECT client{};
        GetClientRect(window, &client);
        width = client.right - client.left;
        height = client.bottom - client.top;
        pixels.resize(static_cast<size_t>(width) * height);
        if (readback == repaintFirst) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC windowDc = GetDC(window);
        HDC memoryDc = CreateCompatibleDC(windowDc);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(memoryDc, section);
        BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
        GdiFlush();
        if (bits != nullptr) std::memcpy(pixels.data(), bits, pixels.size() * sizeof(uint32_t));
        SelectObject(memoryDc, previous);
        DeleteObject(section);
        DeleteDC(memoryDc);
        ReleaseDC(window, windowDc);
    }

    Rgb at(int32_t x, int32_t y) const {
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x];  // 0x00RRGGBB
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }

    bool savePng(const std::string& path) const {
        std::vector<uint8_t> rgb;
        rgb.reserve(pixels.size() * 3);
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
    std::vector<uint32_t> pixels;
};

// One loaded module and one plug-in instance in it.
class LoadedPlugin {
public:
    LoadedPlugin() {
        module = LoadLibraryA(modulePath.c_str());
        if (module == nullptr) return;
        entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
        effect = openInstance();
    }

    // A further, opened instance from the same module; the caller closes it.
    AEffect* openInstance() {
        AEffect* instance = entry != nullptr ? entry(hostCallback) : nullptr;
        if (instance != nullptr) instance->dispatcher(instance, effOpen, 0, 0, nullptr, 0.0f);
        return instance;
    }
    ~LoadedPlugin() {
        close();
        if (module != nullptr) FreeLibrary(module);
    }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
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

    using Entry = AEffect*(VST2_CALL*)(audioMasterCallback);
    HMODULE module = nullptr;
    Entry entry = nullptr;
    AEffect* effect = nullptr;
};

HWND findEditor(HWND hostWindow) { return FindWindowExW(hostWindow, nullptr, kEditorClass, nullptr); }

bool classRegistered(HMODULE module) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(module, kEditorClass, &info) != 0;
}

// A loaded plug-in with its editor open in a host window.
class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(plugin.effect, nullptr) << "cannot load " << modulePath;
        hostWindow = createHostWindow();
        ASSERT_NE(hostWindow, nullptr);
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, hostWindow), 1);
        editor = findEditor(hostWindow);
        ASSERT_NE(editor, nullptr);
        pumpMessages();
        hostCalls.clear();
        sizeRequests.clear();
    }
    void TearDown() override {
        plugin.dispatch(effEditClose);
        if (hostWindow != nullptr) DestroyWindow(hostWindow);
    }

    void send(UINT message, int32_t x, int32_t y) {
        SendMessageW(editor, message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, point(x, y));
    }

    LoadedPlugin plugin;
    HWND hostWindow = nullptr;
    HWND editor = nullptr;
};

TEST_F(EditorWindow, IsAVisibleChildOfTheHostWindowInTheModulesOwnClass) {
    EXPECT_EQ(GetParent(editor), hostWindow);
    const LONG_PTR style = GetWindowLongPtrW(editor, GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(GetWindowLongPtrW(editor, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
    wchar_t title[32] = {};
    GetWindowTextW(editor, title, 32);
    EXPECT_STREQ(title, L"Orvik Vocal");
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right - client.left, kWidth);
    EXPECT_EQ(client.bottom - client.top, kHeight);
    RECT placed{};
    GetWindowRect(editor, &placed);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 0);

    // Registered under the plug-in's module, not the host's.
    EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrW(editor, GCLP_HMODULE)), plugin.module);
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetClassInfoExW(plugin.module, kEditorClass, &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS));
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 0);
    EXPECT_EQ(info.hbrBackground, nullptr);
    EXPECT_EQ(info.hIcon, nullptr);
    EXPECT_EQ(info.hCursor, LoadCursorW(nullptr, IDC_HAND));
    EXPECT_FALSE(classRegistered(GetModuleHandleW(nullptr)));

    // Idle repaints without erasing: nothing is invalid afterwards.
    EXPECT_EQ(plugin.dispatch(effEditIdle), 0);
    UpdateWindow(editor);
    EXPECT_FALSE(GetUpdateRect(editor, nullptr, FALSE));
}

TEST_F(EditorWindow, DragMovesTheKnobAndTellsTheHost) {
    send(WM_LBUTTONDOWN, 188, 242);
    EXPECT_EQ(GetCapture(), editor);
    EXPECT_EQ(plugin.get(2), 0.5f);
    send(WM_MOUSEMOVE, 188, 232);
    send(WM_MOUSEMOVE, 188, 222);
    EXPECT_NEAR(plugin.get(2), 0.6f, 1e-6f);
    send(WM_MOUSEMOVE, 188, 522);  // far below the window: the capture keeps the drag going
    EXPECT_EQ(plugin.get(2), 0.0f);
    send(WM_LBUTTONUP, 188, 522);
    EXPECT_EQ(GetCapture(), nullptr);

    ASSERT_EQ(hostCalls.size(), 5u);
    EXPECT_EQ(hostCalls[0], (HostCall{audioMasterBeginEdit, 2, 0.0f}));
    EXPECT_EQ(hostCalls[1].opcode, audioMasterAutomate);
    EXPECT_EQ(hostCalls[1].index, 2);
    EXPECT_NEAR(hostCalls[1].value, 0.55f, 1e-6f);
    EXPECT_EQ(hostCalls[2].opcode, audioMasterAutomate);
    EXPECT_NEAR(hostCalls[2].value, 0.6f, 1e-6f);
    EXPECT_EQ(hostCalls[3], (HostCall{audioMasterAutomate, 2, 0.0f}));
    EXPECT_EQ(hostCalls[4], (HostCall{audioMasterEndEdit, 2, 0.0f}));

    // The saved state holds what the drag left.
    float* chunk = nullptr;
    ASSERT_EQ(plugin.dispatch(effGetChunk, 0, 0, &chunk), 32);
    EXPECT_EQ(chunk[2], 0.0f);
}

TEST_F(EditorWindow, PressOffTheKnobsDoesNothing) {
    send(WM_LBUTTONDOWN, 96, 242);
    EXPECT_EQ(GetCapture(), nullptr);
    send(WM_MOUSEMOVE, 96, 100);
    send(WM_LBUTTONUP, 96, 100);
    EXPECT_TRUE(hostCalls.empty());
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(plugin.get(k), 0.5f) << k;
}

TEST_F(EditorWindow, DoubleClickSendsTheKnobHome) {
    plugin.set(3, 0.8f);
    // What a double-click delivers to a window whose class asks for double-clicks.
    send(WM_LBUTTONDOWN, 249, 242);
    send(WM_LBUTTONUP, 249, 242);
    send(WM_LBUTTONDBLCLK, 249, 242);
    send(WM_LBUTTONUP, 249, 242);

    EXPECT_EQ(plugin.get(3), 0.5f);
    EXPECT_EQ(GetCapture(), nullptr);
    const std::vector<HostCall> expected = {
        {audioMasterBeginEdit, 3, 0.0f}, {audioMasterEndEdit, 3, 0.0f}, {audioMasterBeginEdit, 3, 0.0f},
        {audioMasterAutomate, 3, 0.5f},  {audioMasterEndEdit, 3, 0.0f},
    };
    EXPECT_EQ(hostCalls, expected);
    char display[8] = {};
    plugin.dispatch(effGetParamDisplay, 3, 0, display);
    EXPECT_STREQ(display, "GOLD");
}

TEST_F(EditorWindow, PaintsThePictureOfTheKnobValues) {
    for (int32_t k = 0; k < 8; ++k) plugin.set(k, editorprobes::kKnobValues[k]);
    const WindowPixels pixels(editor);
    for (const editorprobes::Probe& p : editorprobes::pictureProbes())
        EXPECT_EQ(pixels.at(p.x, p.y), p.colour) << p.what << " at " << p.x << ',' << p.y;

    if (!outputDir.empty()) {
        EXPECT_TRUE(pixels.savePng(outputDir + "\\editor.png"));
    }
}

TEST_F(EditorWindow, IdleShowsValuesTheHostChanged) {
    plugin.set(0, 1.0f);
    plugin.dispatch(effEditIdle);
    UpdateWindow(editor);
    const WindowPixels pixels(editor, WindowPixels::asShown);
    EXPECT_EQ(pixels.at(66 - 24, 242), (Rgb{180, 140, 255}));
}

// Counts the WM_PAINT messages reaching the editor, by subclassing its window.
class PaintCounter {
public:
    explicit PaintCounter(HWND window) : window(window) {
        counted = 0;
        original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingProc)));
    }
    ~PaintCounter() { SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original)); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    int paints() const { return counted; }

private:
    static LRESULT CALLBACK countingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT) ++counted;
        return CallWindowProcW(original, window, message, wParam, lParam);
    }
    static inline WNDPROC original = nullptr;
    static inline int counted = 0;
    HWND window;
};

TEST_F(EditorWindow, IdlePaintsOnlyWhenTheKnobValuesDifferFromThePicture) {
    const PaintCounter counter(editor);
    auto idle = [&](int times = 1) {
        for (int i = 0; i < times; ++i) {
            plugin.dispatch(effEditIdle);
            UpdateWindow(editor);
            pumpMessages();
        }
    };
    idle(5);
    EXPECT_EQ(counter.paints(), 0) << "idle calls without changes";

    plugin.set(2, 0.7f);
    idle(3);
    EXPECT_EQ(counter.paints(), 1) << "setParameter: one paint at the next idle";
    plugin.set(2, 0.7f);
    idle();
    EXPECT_EQ(counter.paints(), 1) << "the value shown already";

    float chunk[8] = {0.1f, 0.2f, 0.7f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    ASSERT_EQ(plugin.dispatch(effSetChunk, 0, sizeof chunk, chunk), 1);
    idle(2);
    EXPECT_EQ(counter.paints(), 2) << "effSetChunk";
    EXPECT_EQ(WindowPixels(editor, WindowPixels::asShown).at(66 - 24, 242), (Rgb{90, 68, 133}));

    // A drag paints as it goes; the idle after it has nothing left to do.
    send(WM_LBUTTONDOWN, 66, 242);
    send(WM_MOUSEMOVE, 66, 232);
    UpdateWindow(editor);
    send(WM_LBUTTONUP, 66, 232);
    EXPECT_EQ(counter.paints(), 3);
    idle(2);
    EXPECT_EQ(counter.paints(), 3);

    // The system asks for an exposed part; new values it brings reach the whole window.
    plugin.set(5, 0.0f);
    const RECT corner{0, 0, 10, 10};
    InvalidateRect(editor, &corner, FALSE);
    UpdateWindow(editor);
    pumpMessages();
    EXPECT_EQ(counter.paints(), 5) << "the corner, then everything";
    EXPECT_EQ(WindowPixels(editor, WindowPixels::asShown).at(371 - 24, 242), (Rgb{80, 60, 120}));
    idle(2);
    EXPECT_EQ(counter.paints(), 5);
}

TEST(EditorLifetime, HostWindowDestroyedBeforeEditClose) {
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    HWND hostWindow = createHostWindow();
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, hostWindow), 1);
    HWND editor = findEditor(hostWindow);
    ASSERT_NE(editor, nullptr);
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, point(66, 242));  // a drag is running

    hostCalls.clear();
    DestroyWindow(hostWindow);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(hostCalls, (std::vector<HostCall>{{audioMasterEndEdit, 0, 0.0f}})) << "the cut-off drag is closed";
    EXPECT_EQ(plugin.dispatch(effEditClose), 0);
    EXPECT_EQ(plugin.dispatch(effEditIdle), 0);
    EXPECT_FALSE(classRegistered(plugin.module));

    // The instance stays usable: a new host window gets a new editor.
    hostWindow = createHostWindow();
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, hostWindow), 1);
    EXPECT_NE(findEditor(hostWindow), nullptr);
    EXPECT_EQ(plugin.dispatch(effEditClose), 0);
    EXPECT_EQ(findEditor(hostWindow), nullptr);
    DestroyWindow(hostWindow);
}

// Runs `call` on a second thread while this one, the editor's, keeps pumping
// messages as a host's user-interface thread does. False if it never finished.
template <typename Call>
bool callFromAnotherThread(Call call) {
    struct Job {
        Call call;
        static DWORD WINAPI run(void* self) {
            static_cast<Job*>(self)->call();
            return 0;
        }
    } job{call};
    HANDLE thread = CreateThread(nullptr, 0, &Job::run, &job, 0, nullptr);
    if (thread == nullptr) return false;
    const DWORD deadline = GetTickCount() + 10000;
    bool finished = false;
    while (!finished && GetTickCount() < deadline) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_ALLINPUT);
        finished = woken == WAIT_OBJECT_0;
        pumpMessages();
    }
    if (!finished) {
        // Leave the thread running rather than free what it may still use.
        CloseHandle(thread);
        return false;
    }
    CloseHandle(thread);
    return true;
}

TEST(EditorLifetime, ClosedFromAnotherThreadWhileADragRuns) {
    for (const bool closeInstance : {false, true}) {
        SCOPED_TRACE(closeInstance ? "effClose" : "effEditClose");
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        HWND hostWindow = createHostWindow();
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, hostWindow), 1);
        HWND editor = findEditor(hostWindow);
        ASSERT_NE(editor, nullptr);
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, point(66, 242));
        hostCalls.clear();

        AEffect* effect = plugin.effect;
        if (closeInstance) plugin.effect = nullptr;  // the second thread closes it
        ASSERT_TRUE(callFromAnotherThread([effect, closeInstance] {
            effect->dispatcher(effect, closeInstance ? effClose : effEditClose, 0, 0, nullptr, 0.0f);
        })) << "the close never returned";

        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(findEditor(hostWindow), nullptr);
        EXPECT_EQ(hostCalls, (std::vector<HostCall>{{audioMasterEndEdit, 0, 0.0f}})) << "the cut-off drag is closed";
        EXPECT_FALSE(classRegistered(plugin.module));
        // Whatever the host window still sends its children finds no editor.
        SendMessageW(editor, WM_MOUSEMOVE, 0, point(66, 100));
        RedrawWindow(hostWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pumpMessages();

        if (!closeInstance) {
            // The instance stays usable from the host's thread.
            ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, hostWindow), 1);
            EXPECT_NE(findEditor(hostWindow), nullptr);
        }
        plugin.close();
        DestroyWindow(hostWindow);
    }
}

// A freed block is soon handed out again. Taking the freed instance's block back and writing over
// it makes a plug-in that still uses the instance after the host closed it crash here, instead
// of passing by luck. (The module and this program share the C runtime's heap.)
class BlockReclaimer {
public:
    ~BlockReclaimer() {
        for (void* block : blocks) std::free(block);
    }
    // Allocates blocks of `size` bytes, filled with a pattern no pointer has, until one of them
    // is `freed`; false if none was (the block is still in use, or the heap gave out others).
    bool reclaim(const void* freed, size_t size) {
        for (int i = 0; i < 64; ++i) {
            void* block = std::malloc(size);
            if (block == nullptr) return false;
            std::memset(block, 0xA5, size);
            blocks.push_back(block);
            if (block == freed) return true;
        }
        return false;
    }

private:
    std::vector<void*> blocks;
};

// A host that closes the whole instance (effClose) from inside one of the editor's gesture
// notifications: the window procedure returns into an instance that is still there, the host
// hears only what the close itself says (the end of a drag it cut short), and the window goes.
TEST(EditorLifetime, HostClosesTheInstanceFromInsideANotification) {
    struct Case {
        const char* what;
        size_t closeAtCall;                              // inside the host call with this number, from 1
        std::vector<std::pair<UINT, int32_t>> messages;  // and the pointer's y
        std::vector<HostCall> calls;
    } const cases[] = {
        {"a press's begin-edit",
         1,
         {{WM_LBUTTONDOWN, 242}, {WM_LBUTTONUP, 242}},
         {{audioMasterBeginEdit, 2, 0.0f}, {audioMasterEndEdit, 2, 0.0f}}},
        {"a drag's automate",
         2,
         {{WM_LBUTTONDOWN, 242}, {WM_MOUSEMOVE, 232}, {WM_MOUSEMOVE, 222}, {WM_LBUTTONUP, 222}},
         {{audioMasterBeginEdit, 2, 0.0f}, {audioMasterAutomate, 2, 0.55f}, {audioMasterEndEdit, 2, 0.0f}}},
        {"a double-click's begin-edit",
         3,
         {{WM_LBUTTONDOWN, 242}, {WM_LBUTTONUP, 242}, {WM_LBUTTONDBLCLK, 242}, {WM_LBUTTONUP, 242}},
         {{audioMasterBeginEdit, 2, 0.0f}, {audioMasterEndEdit, 2, 0.0f}, {audioMasterBeginEdit, 2, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        HWND hostWindow = createHostWindow();
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, hostWindow), 1);
        HWND editor = findEditor(hostWindow);
        ASSERT_NE(editor, nullptr);
        hostCalls.clear();

        AEffect* const instance = plugin.effect;  // the record is the start of the instance's block
        const size_t instanceSize = _msize(instance);
        BlockReclaimer reclaimer;
        duringNotification = [&] {
            if (hostCalls.size() != c.closeAtCall || plugin.effect == nullptr) return;
            plugin.close();
            reclaimer.reclaim(instance, instanceSize);
        };
        for (const auto& [message, y] : c.messages) {  // on the third knob
            if (IsWindow(editor))
                SendMessageW(editor, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, point(188, y));
        }
        duringNotification = nullptr;
        pumpMessages();

        EXPECT_EQ(plugin.effect, nullptr) << "the host did not get to close";
        ASSERT_EQ(hostCalls.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(hostCalls[i].opcode, c.calls[i].opcode) << i;
            EXPECT_EQ(hostCalls[i].index, c.calls[i].index) << i;
            EXPECT_NEAR(hostCalls[i].value, c.calls[i].value, 1e-6f) << i;
        }
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_FALSE(classRegistered(plugin.module));
        DestroyWindow(hostWindow);
    }
}

TEST(EditorLifetime, ClassStaysRegisteredWhileAnyEditorOfTheModuleIsOpen) {
    LoadedPlugin first;
    ASSERT_NE(first.effect, nullptr);
    AEffect* second = first.openInstance();
    ASSERT_NE(second, nullptr);
    HWND firstHost = createHostWindow();
    HWND secondHost = createHostWindow();
    ASSERT_EQ(first.dispatch(effEditOpen, 0, 0, firstHost), 1);
    ASSERT_EQ(second->dispatcher(second, effEditOpen, 0, 0, secondHost, 0.0f), 1);

    first.dispatch(effEditClose);
    EXPECT_TRUE(classRegistered(first.module));
    HWND secondEditor = findEditor(secondHost);
    ASSERT_NE(secondEditor, nullptr);
    RedrawWindow(secondEditor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);  // still painted by our code

    second->dispatcher(second, effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(classRegistered(first.module));
    second->dispatcher(second, effClose, 0, 0, nullptr, 0.0f);
    DestroyWindow(firstHost);
    DestroyWindow(secondHost);
}

TEST(EditorLifetime, UnloadAndLoadAgainOpensAFreshEditor) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            LoadedPlugin plugin;
            ASSERT_NE(plugin.effect, nullptr);
            HWND hostWindow = createHostWindow();
            ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, hostWindow), 1);
            HWND editor = findEditor(hostWindow);
            ASSERT_NE(editor, nullptr);
            const WindowPixels pixels(editor);
            EXPECT_EQ(pixels.at(280, 88), editorprobes::orbColour(0, 0));
            // Closing the instance with the editor open takes the window and the class with it.
            plugin.close();
            EXPECT_FALSE(IsWindow(editor));
            EXPECT_FALSE(classRegistered(plugin.module));
            DestroyWindow(hostWindow);
        }
        EXPECT_EQ(GetModuleHandleA(modulePath.c_str()), nullptr) << "the module is really unloaded";
    }
}

// The editor of a fresh instance, given `scale` by the host before it opens, painted with the
// probes' knob values in a frame of the size effEditGetRect gave.
std::unique_ptr<WindowPixels> editorPictureAt(float scale) {
    LoadedPlugin plugin;
    if (plugin.effect == nullptr) return nullptr;
    if (scale != 1.0f && plugin.setScale(scale) != 1) return nullptr;
    const auto [width, height] = plugin.editorRect();
    HWND hostWindow = createHostWindow(width, height);
    if (plugin.dispatch(effEditOpen, 0, 0, hostWindow) != 1) return nullptr;
    for (int32_t k = 0; k < 8; ++k) plugin.set(k, editorprobes::kKnobValues[k]);
    auto pixels = std::make_unique<WindowPixels>(findEditor(hostWindow));
    plugin.dispatch(effEditClose);
    DestroyWindow(hostWindow);
    return pixels;
}

void expectProbes(const WindowPixels& pixels, const std::vector<editorprobes::Probe>& probes) {
    for (const editorprobes::Probe& p : probes) {
        EXPECT_TRUE(editorprobes::shows(pixels, p))
            << p.what << " at " << p.x << ',' << p.y << ": " << pixels.at(p.x, p.y) << ", expected " << p.colour;
    }
}

TEST(EditorScale, DrawsThePictureAtTheTargetSize) {
    const std::unique_ptr<WindowPixels> unscaled = editorPictureAt(1.0f);
    ASSERT_NE(unscaled, nullptr);
    for (const float scale : {1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        const std::unique_ptr<WindowPixels> pixels = editorPictureAt(scale);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(pixels->width, static_cast<int32_t>(std::lround(560 * scale)));
        ASSERT_EQ(pixels->height, static_cast<int32_t>(std::lround(320 * scale)));
        expectProbes(*pixels, editorprobes::scaledPictureProbes(scale));
        // Text in a font of the target size, centred as before.
        editorprobes::expectTextsScaled(*unscaled, *pixels, scale);
        if (!outputDir.empty()) {
            EXPECT_TRUE(pixels->savePng(outputDir + "\\editor-" + (scale == 2.0f ? "2x" : "1.5x") + ".png"));
        }
        if (scale != 2.0f) continue;

        editorprobes::expectSolidAreasGrownTwice(*unscaled, *pixels);
        EXPECT_GT(editorprobes::orbBlocksWithSeveralColours(*pixels, scale), 0.25) << "shaded, not stretched";
    }
}

TEST_F(EditorWindow, AScaleChangeWhileOpenResizesThroughTheHostAndRedraws) {
    frameFollowingTheEditor = hostWindow;
    for (int32_t k = 0; k < 8; ++k) plugin.set(k, editorprobes::kKnobValues[k]);
    plugin.dispatch(effEditIdle);
    UpdateWindow(editor);
    const struct {
        float scale;
        int32_t width, height;
    } steps[] = {{2.0f, 1120, 640}, {1.5f, 840, 480}, {1.0f, 560, 320}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.scale);
        sizeRequests.clear();
        ASSERT_EQ(plugin.setScale(step.scale), 1);
        EXPECT_EQ(sizeRequests, (std::vector<std::pair<int32_t, int32_t>>{{step.width, step.height}}));
        RECT client{};
        GetClientRect(editor, &client);
        EXPECT_EQ(client.right, step.width);
        EXPECT_EQ(client.bottom, step.height);
        GetClientRect(hostWindow, &client);
        EXPECT_EQ(client.right, step.width) << "the host followed";
        EXPECT_EQ(plugin.editorRect(), std::make_pair(step.width, step.height));
        // Invalidated: the next paint, whenever the host's loop gets to it, shows the new picture.
        EXPECT_TRUE(GetUpdateRect(editor, nullptr, FALSE));
        UpdateWindow(editor);
        const WindowPixels pixels(editor, WindowPixels::asShown);
        expectProbes(
            pixels, step.scale == 1.0f ? editorprobes::pictureProbes() : editorprobes::scaledPictureProbes(step.scale));
    }
    sizeRequests.clear();
    EXPECT_EQ(plugin.setScale(1.0f), 1);
    EXPECT_TRUE(sizeRequests.empty()) << "the same scale again";
    frameFollowingTheEditor = nullptr;
}

WPARAM wheelWParam(int32_t delta, WORD keys = 0) {
    return MAKEWPARAM(keys, static_cast<WORD>(static_cast<int16_t>(delta)));
}

TEST_F(EditorWindow, WheelFineDragAndControlClickTellTheHostLikeADrag) {
    // The wheel's position is on the screen: move the host's frame away from the origin.
    SetWindowPos(hostWindow, nullptr, 100, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    auto wheel = [&](int32_t x, int32_t y, int32_t delta, WORD keys = 0) {
        return SendMessageW(editor, WM_MOUSEWHEEL, wheelWParam(delta, keys), point(100 + x, 60 + y));
    };
    EXPECT_EQ(wheel(371, 242, WHEEL_DELTA), 0);
    EXPECT_NEAR(plugin.get(5), 0.52f, 1e-6f);
    wheel(371, 242, -WHEEL_DELTA, MK_SHIFT);
    EXPECT_NEAR(plugin.get(5), 0.518f, 1e-6f);
    wheel(371, 242, WHEEL_DELTA / 4);  // a quarter notch of a smooth wheel
    EXPECT_NEAR(plugin.get(5), 0.523f, 1e-6f);
    ASSERT_EQ(hostCalls.size(), 9u);
    for (size_t gesture = 0; gesture < 3; ++gesture) {
        EXPECT_EQ(hostCalls[3 * gesture], (HostCall{audioMasterBeginEdit, 5, 0.0f}));
        EXPECT_EQ(hostCalls[3 * gesture + 1].opcode, audioMasterAutomate);
        EXPECT_EQ(hostCalls[3 * gesture + 2], (HostCall{audioMasterEndEdit, 5, 0.0f}));
    }
    EXPECT_EQ(hostCalls[7].value, plugin.get(5));
    hostCalls.clear();
    wheel(280, 88, WHEEL_DELTA);  // the orb: passed on to the host's window
    // Knob 0's place in the window, given as a screen position: off the knobs.
    SendMessageW(editor, WM_MOUSEWHEEL, wheelWParam(WHEEL_DELTA), point(66, 242));
    EXPECT_TRUE(hostCalls.empty());
    SetWindowPos(hostWindow, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // A drag on knob 2 with Shift pressed and released again on the way.
    send(WM_LBUTTONDOWN, 188, 242);
    SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, point(188, 232));             // +0.05
    SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, point(188, 222));  // +0.005
    SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, point(188, 202));  // +0.01
    SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, point(188, 192));             // +0.05, from where it is
    send(WM_LBUTTONUP, 188, 192);
    expectShiftToggledDrag(hostCalls);
    EXPECT_EQ(plugin.get(2), hostCalls[4].value);

    // Ctrl+click sends knob 3 home, as a double-click does, without taking the mouse.
    plugin.set(3, 0.8f);
    hostCalls.clear();
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, point(249, 242));
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, point(249, 200));
    send(WM_LBUTTONUP, 249, 200);
    EXPECT_EQ(hostCalls,
              (std::vector<HostCall>{
                  {audioMasterBeginEdit, 3, 0.0f}, {audioMasterAutomate, 3, 0.5f}, {audioMasterEndEdit, 3, 0.0f}}));
    EXPECT_EQ(plugin.get(3), 0.5f);
}

TEST_F(EditorWindow, AtScaleTwoTheKnobsAnswerWhereTheyAreDrawn) {
    frameFollowingTheEditor = hostWindow;
    ASSERT_EQ(plugin.setScale(2.0f), 1);
    frameFollowingTheEditor = nullptr;
    // Knob 2 is drawn around (376, 484); a drag of 40 pixels is 20 units.
    send(WM_LBUTTONDOWN, 376 + 56, 484);
    send(WM_MOUSEMOVE, 376 + 56, 444);
    send(WM_LBUTTONUP, 376 + 56, 444);
    EXPECT_NEAR(plugin.get(2), 0.6f, 1e-6f);
    ASSERT_EQ(hostCalls.size(), 3u);
    send(WM_LBUTTONDOWN, 188, 242);  // where knob 2 is at scale 1: the panel now
    send(WM_LBUTTONUP, 188, 242);
    EXPECT_EQ(hostCalls.size(), 3u);
}

TEST_F(EditorWindow, DpiMessagesRescaleUntilTheHostChoosesAScale) {
    frameFollowingTheEditor = hostWindow;
    RECT suggested{0, 0, 840, 480};
    SendMessageW(editor, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(sizeRequests, (std::vector<std::pair<int32_t, int32_t>>{{840, 480}}));
    EXPECT_EQ(plugin.editorRect(), std::make_pair(840, 480));
    // The parent's DPI, which Windows reports for the window (96 in this test's prefix).
    sizeRequests.clear();
    SendMessageW(editor, WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_EQ(sizeRequests, (std::vector<std::pair<int32_t, int32_t>>{{560, 320}}));

    ASSERT_EQ(plugin.setScale(1.25f), 1);
    sizeRequests.clear();
    SendMessageW(editor, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    SendMessageW(editor, WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_TRUE(sizeRequests.empty()) << "the host's scale wins";
    EXPECT_EQ(plugin.editorRect(), std::make_pair(700, 400));
    frameFollowingTheEditor = nullptr;
}

// Runs in a process of its own that the test below starts with the system DPI
// at 144 (LogPixels), which Windows reads when a process starts.
TEST(EditorScaleUnderLogPixels, DISABLED_TheEditorOpensAtTheSystemScale) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(dpi, 144) << "the LogPixels setting did not reach this process";

    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    EXPECT_EQ(plugin.editorRect(), std::make_pair(840, 480)) << "effEditGetRect before the editor opens";
    HWND hostWindow = createHostWindow(840, 480);
    sizeRequests.clear();
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, hostWindow), 1);
    HWND editor = findEditor(hostWindow);
    EXPECT_TRUE(sizeRequests.empty()) << "the size the host was told";
    for (int32_t k = 0; k < 8; ++k) plugin.set(k, editorprobes::kKnobValues[k]);
    const WindowPixels pixels(editor);
    ASSERT_EQ(pixels.width, 840);
    ASSERT_EQ(pixels.height, 480);
    expectProbes(pixels, editorprobes::scaledPictureProbes(1.5));

    frameFollowingTheEditor = hostWindow;
    ASSERT_EQ(plugin.setScale(1.0f), 1);
    EXPECT_EQ(sizeRequests, (std::vector<std::pair<int32_t, int32_t>>{{560, 320}})) << "the host's scale wins";
    SendMessageW(editor, WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_EQ(plugin.editorRect(), std::make_pair(560, 320));
    frameFollowingTheEditor = nullptr;
    plugin.close();
    DestroyWindow(hostWindow);
}

// Sets the user's DPI to 144 in the registry, as the display settings do, for the span of a scope.
class SystemDpiSetting {
public:
    explicit SystemDpiSetting(DWORD dpi) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            key = nullptr;
        if (key != nullptr)
            RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~SystemDpiSetting() {
        if (key == nullptr) return;
        RegDeleteValueW(key, L"LogPixels");
        RegCloseKey(key);
    }
    SystemDpiSetting(const SystemDpiSetting&) = delete;
    SystemDpiSetting& operator=(const SystemDpiSetting&) = delete;
    bool ok() const { return key != nullptr; }

private:
    HKEY key = nullptr;
};

TEST(EditorScale, FollowsTheSystemDpi) {
    const SystemDpiSetting setting(144);
    ASSERT_TRUE(setting.ok());
    char self[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    std::string command = std::string("\"") + self +
                          "\" --gtest_also_run_disabled_tests "
                          "--gtest_filter=EditorScaleUnderLogPixels.DISABLED_TheEditorOpensAtTheSystemScale \"" +
                          modulePath + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
    const DWORD waited = WaitForSingleObject(process.hProcess, 120000);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the test process at 144 DPI did not finish";
    EXPECT_EQ(exitCode, 0u) << "the test at 144 DPI failed (its output is above)";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [gtest flags] PATH\\OrvikVocal.dll [OUTPUT_DIR]\n", argv[0]);
        return 2;
    }
    modulePath = argv[1];
    if (argc > 2) outputDir = argv[2];
    return RUN_ALL_TESTS();
}
