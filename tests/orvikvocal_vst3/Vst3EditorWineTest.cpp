// Drives the VST3 editor view inside the Windows bundle the way a Windows VST3 host does: the
// view goes into a window of the host's, whose message loop drives it; knob gestures arrive as
// window messages and reach the host through the component handler. Runs under Wine with its
// own Xvfb, in the same program as the other VST3 module tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../orvikvocal_editor/EditorProbes.h"
#include "../orvikvocal_editor/PngWriter.h"
#include "Vst3TestSupport.h"

namespace vst3test {
namespace {

using namespace Steinberg;
using editorprobes::Rgb;
using Edit = vst3host::ComponentHandler::Edit;
using Kind = vst3host::ComponentHandler::Kind;

// The size the editor must have. The host window and the captured pictures use it too.
constexpr int32_t kWidth = 560;
constexpr int32_t kHeight = 320;

HWND createHostWindow() {
    // A class name can be registered only once per process, so the static keeps the result for
    // later calls. If registration failed, each call returns null.
    static const ATOM hostClass = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Vst3TestHostFrame";
        return RegisterClassExW(&windowClass);
    }();
    if (hostClass == 0) return nullptr;
    // A popup without a frame has a client area of the full 560 by 320. WS_CLIPCHILDREN keeps the
    // host from painting over the editor. The caller destroys the window.
    return CreateWindowExW(0, L"Vst3TestHostFrame", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth,
                           kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Looks only at direct children and returns null if none has the editor's class, which the tests
// use to show that an editor is gone.
HWND findEditor(HWND hostWindow) { return FindWindowExW(hostWindow, nullptr, L"OrvikVocalEditor", nullptr); }

// The host's message loop, for a while or until `done` holds.
template <typename Condition>
bool pumpUntil(Condition done, DWORD milliseconds = 2000) {
    const DWORD end = GetTickCount() + milliseconds;
    for (;;) {
        // The queue is emptied before each check, so the condition sees the effect of all pending
        // messages and is tested at least once, even with a wait of 0.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (done()) return true;
        if (GetTickCount() > end) return false;
        Sleep(5);
    }
}
void pumpFor(DWORD milliseconds) {
    // The condition never holds, so this runs for the whole time and the false result means
    // nothing.
    pumpUntil([] { return false; }, milliseconds);
}

// The window's pixels as the screen shows them.
std::vector<uint32_t> windowPixels(HWND window) {
    // Starts as zeros, so a failed capture reads as black. The copy holds what has been painted so
    // far; callers pump messages first to let the editor draw.
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memoryDc, section);
    BitBlt(memoryDc, 0, 0, kWidth, kHeight, windowDc, 0, 0, SRCCOPY);
    // GDI may batch drawing calls, so the blit must be flushed before the section's memory is read
    // directly.
    GdiFlush();
    if (bits != nullptr) std::memcpy(pixels.data(), bits, pixels.size() * sizeof(uint32_t));
    // A bitmap cannot be deleted properly while it is selected into a device context, so the old
    // one goes back first.
    SelectObject(memoryDc, previous);
    DeleteObject(section);
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return pixels;
}

Rgb pixelAt(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) {
    // For example 0x00503C78 gives {80, 60, 120}. x and y must lie inside the picture; they are
    // not checked.
    const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + x];  // 0x00RRGGBB
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

// Captures the whole window for one pixel, which suits polling. To compare many points, capture
// once and use the overload above, so that they all come from the same picture.
Rgb pixelAt(HWND window, int32_t x, int32_t y) { return pixelAt(windowPixels(window), x, y); }

LPARAM point(int32_t x, int32_t y) {
    // Mouse messages carry x in the low word and y in the high word: (188, 242) becomes
    // 0x00F200BC. The 16-bit casts keep a negative x from spilling into y.
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

// An instance with its editor view attached to a host window.
class Vst3WindowsEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.valid());
        hostWindow = createHostWindow();
        ASSERT_NE(hostWindow, nullptr);
        view = plugin.controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->attached(hostWindow, kPlatformTypeHWND), kResultOk);
        editor = findEditor(hostWindow);
        ASSERT_NE(editor, nullptr);
        pumpFor(20);
        // Each test then sees only the edits it causes itself.
        plugin.handler.edits.clear();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so both pointers may
        // still be null. The view is removed and released while its host window still exists.
        if (view != nullptr) {
            EXPECT_EQ(view->removed(), kResultOk);
            EXPECT_EQ(findEditor(hostWindow), nullptr);
            view->release();
        }
        if (hostWindow != nullptr) DestroyWindow(hostWindow);
    }
    void send(UINT message, int32_t x, int32_t y) {
        // SendMessageW returns after the window procedure has run, so results can be checked at
        // once without pumping. Moves carry no button flag, so the editor has to remember from the
        // press that a drag is running.
        SendMessageW(editor, message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, point(x, y));
    }

    Instance plugin;
    HWND hostWindow = nullptr;
    IPlugView* view = nullptr;
    HWND editor = nullptr;
};

TEST_F(Vst3WindowsEditor, IsAChildOfTheHostWindowOfTheEditorsSize) {
    EXPECT_EQ(GetParent(editor), hostWindow);
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right - client.left, kWidth);
    EXPECT_EQ(client.bottom - client.top, kHeight);
    EXPECT_EQ(view->attached(hostWindow, kPlatformTypeHWND), kResultFalse) << "attached twice";
    // The view is still attached here, so an unsupported platform type must be reported ahead of
    // the "already attached" answer.
    EXPECT_EQ(view->attached(hostWindow, kPlatformTypeX11EmbedWindowID), kInvalidArgument);
}

TEST_F(Vst3WindowsEditor, PaintsThePictureOfTheKnobValues) {
    for (int32_t k = 0; k < 8; ++k)
        plugin.controller->setParamNormalized(static_cast<Vst::ParamID>(k), editorprobes::kKnobValues[k]);
    // Waits until one pixel beside the first knob shows its new colour, then takes a single
    // capture for all the probes.
    ASSERT_TRUE(pumpUntil([&] { return pixelAt(editor, 66 - 24, 242) == Rgb{80, 60, 120}; }));
    const std::vector<uint32_t> pixels = windowPixels(editor);
    for (const editorprobes::Probe& p : editorprobes::pictureProbes())
        EXPECT_EQ(pixelAt(pixels, p.x, p.y), p.colour) << p.what << " at " << p.x << ',' << p.y;
    if (!outputDir().empty()) {
        std::vector<uint8_t> rgb;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const Rgb c = pixelAt(pixels, x, y);
                rgb.insert(rgb.end(),
                           {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)});
            }
        }
        EXPECT_TRUE(orvik::testing::writeRgbPng(outputDir() + "\\editor-vst3.png", kWidth, kHeight, rgb));
    }
}

TEST_F(Vst3WindowsEditor, KnobChangesFromTheHostAppearThroughTheWindowTimer) {
    plugin.controller->setParamNormalized(0, 1.0);
    EXPECT_TRUE(pumpUntil([&] { return pixelAt(editor, 66 - 24, 242) == Rgb{180, 140, 255}; }, 1000)) << "automation";
    ASSERT_EQ(plugin.setState(chunkBytes({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f})), kResultOk);
    EXPECT_TRUE(pumpUntil(
        [&] {
            // A tenth of the way from {80, 60, 120} to {180, 140, 255}, matching the restored 0.1:
            // 80 + 10, 60 + 8, and 120 + 13.5 cut to 133.
            return pixelAt(editor, 66 - 24, 242) == Rgb{90, 68, 133};
        },
        1000))
        << "a restored state";
}

TEST_F(Vst3WindowsEditor, DragTellsTheHostThroughTheComponentHandler) {
    // Knob centres are 61 pixels apart starting at x = 66, so 66 + 2 * 61 = 188 is knob 2 and 249
    // is knob 3.
    send(WM_LBUTTONDOWN, 188, 242);
    send(WM_MOUSEMOVE, 188, 222);
    EXPECT_NEAR(plugin.controller->getParamNormalized(2), 0.6, 1e-6);
    // y = 522 is far below the 320-pixel window: the drag must go on outside it and the value must
    // stop at 0.
    send(WM_MOUSEMOVE, 188, 522);
    send(WM_LBUTTONUP, 188, 522);
    const auto& edits = plugin.handler.edits;
    // One begin, one perform for each move and one end; releasing the button adds no perform of
    // its own.
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(edits[0], (Edit{Kind::begin, 2, 0.0}));
    EXPECT_EQ(edits[1].kind, Kind::perform);
    EXPECT_NEAR(edits[1].value, 0.6, 1e-6);
    EXPECT_EQ(edits[2], (Edit{Kind::perform, 2, 0.0}));
    EXPECT_EQ(edits[3], (Edit{Kind::end, 2, 0.0}));
    EXPECT_EQ(plugin.controller->getParamNormalized(2), 0.0);
}

TEST_F(Vst3WindowsEditor, DoubleClickSendsTheKnobHome) {
    // Moves the knob away from 0.5, so that the return home is a visible change.
    plugin.controller->setParamNormalized(3, 0.8);
    send(WM_LBUTTONDOWN, 249, 242);
    send(WM_LBUTTONUP, 249, 242);
    send(WM_LBUTTONDBLCLK, 249, 242);
    send(WM_LBUTTONUP, 249, 242);
    // Windows reports a double click as down, up, double-click, up. The first click is therefore a
    // gesture without a perform, and the reset comes in a second gesture with its own begin and
    // end.
    const std::vector<Edit> expected = {
        {Kind::begin, 3, 0.0}, {Kind::end, 3, 0.0}, {Kind::begin, 3, 0.0}, {Kind::perform, 3, 0.5}, {Kind::end, 3, 0.0},
    };
    EXPECT_EQ(plugin.handler.edits, expected);
    EXPECT_EQ(plugin.controller->getParamNormalized(3), 0.5);
}

TEST(Vst3WindowsEditorLifetime, AttachAndRemoveAgainAndAgain) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    HWND hostWindow = createHostWindow();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        IPlugView* view = plugin.controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->attached(hostWindow, kPlatformTypeHWND), kResultOk);
        HWND editor = findEditor(hostWindow);
        ASSERT_NE(editor, nullptr);
        // Waiting for a painted pixel shows that the editor of each round really draws, not just
        // that its window exists.
        EXPECT_TRUE(pumpUntil([&] { return pixelAt(editor, 280, 88) == editorprobes::orbColour(0, 0); }));
        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_FALSE(IsWindow(editor));
        view->release();
        pumpFor(50);  // no timer of a removed view may fire into it
    }
    DestroyWindow(hostWindow);
}

TEST(Vst3WindowsEditorLifetime, HostDestroysItsWindowFirst) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    HWND hostWindow = createHostWindow();
    IPlugView* view = plugin.controller->createView(Vst::ViewType::kEditor);
    ASSERT_EQ(view->attached(hostWindow, kPlatformTypeHWND), kResultOk);
    SendMessageW(findEditor(hostWindow), WM_LBUTTONDOWN, MK_LBUTTON, point(66, 242));  // a drag is running
    // Drops the begin of the drag, leaving only what the window's destruction causes.
    plugin.handler.edits.clear();
    // Destroying a window destroys its children too, so the editor goes away here without
    // removed() having been called.
    DestroyWindow(hostWindow);
    EXPECT_EQ(plugin.handler.edits, (std::vector<Edit>{{Kind::end, 0, 0.0}})) << "the cut-off drag is closed";
    pumpFor(100);
    // The view must still accept the host's late removed() although its window is already gone.
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();

    hostWindow = createHostWindow();
    view = plugin.controller->createView(Vst::ViewType::kEditor);
    ASSERT_EQ(view->attached(hostWindow, kPlatformTypeHWND), kResultOk) << "a new window gets a new editor";
    EXPECT_NE(findEditor(hostWindow), nullptr);
    view->removed();
    view->release();
    DestroyWindow(hostWindow);
}

TEST(Vst3WindowsEditorLifetime, ASecondViewTakesTheEditorOverAndTheFirstLeavesItAlone) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    HWND first = createHostWindow();
    HWND second = createHostWindow();
    IPlugView* a = plugin.controller->createView(Vst::ViewType::kEditor);
    IPlugView* b = plugin.controller->createView(Vst::ViewType::kEditor);
    ASSERT_EQ(a->attached(first, kPlatformTypeHWND), kResultOk);
    ASSERT_EQ(b->attached(second, kPlatformTypeHWND), kResultOk);
    // Attaching b must take the editor out of the first window, although a was never told to let
    // go.
    EXPECT_EQ(findEditor(first), nullptr);
    HWND editor = findEditor(second);
    ASSERT_NE(editor, nullptr);
    // By now a no longer owns the editor, so its removal must succeed without touching the window
    // that b shows.
    EXPECT_EQ(a->removed(), kResultOk);
    a->release();
    EXPECT_TRUE(IsWindow(editor));
    // The colour for 1.0 can appear only if the surviving editor still picks up changes after a
    // has been released.
    plugin.controller->setParamNormalized(0, 1.0);
    EXPECT_TRUE(pumpUntil(
        [&] {
            return pixelAt(editor, 66 - 24, 242) == Rgb{180, 140, 255};
        },
        1000))
        << "the second view's timer runs";
    EXPECT_EQ(b->removed(), kResultOk);
    b->release();
    DestroyWindow(first);
    DestroyWindow(second);
}

}  // namespace
}  // namespace vst3test
