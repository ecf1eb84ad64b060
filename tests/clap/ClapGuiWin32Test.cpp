// OrvikVocal.clap's editor in a Windows CLAP host: the gui extension embeds it as a child of the
// host's window, whose message loop serves it, and the timer the plug-in registered brings in
// changes made outside the editor. Window messages stand in for the mouse; the pixels are read
// back from the screen. Runs under Wine with its own Xvfb, in orvikvocal_clap_tests_win.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ClapTestHost.h"
#include "EditorProbes.h"

namespace claptest {
namespace {

using editorprobes::Rgb;

// The editor's size at scale 1; the scaled sizes checked in SetUp are multiples of it.
constexpr int32_t kWidth = 560;
constexpr int32_t kHeight = 320;

// The host's frame: a borderless top-level window of the editor's size in the screen's corner.
HWND createHostWindow() {
    // Registered once per process through the static, since registering the same class name again
    // would fail and return 0.
    static const ATOM hostClass = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ClapTestHostFrame";
        return RegisterClassExW(&windowClass);
    }();
    if (hostClass == 0) return nullptr;
    // The frame must be visible because the pixels are read from the screen. WS_CLIPCHILDREN keeps
    // the frame's own painting off the editor.
    return CreateWindowExW(0, L"ClapTestHostFrame", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth,
                           kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Returns as soon as the queue is empty rather than waiting, and the null window takes in messages
// for all of this thread's windows.
void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// The pixel as the screen shows it, without asking the window to paint.
Rgb pixelAt(HWND window, int32_t x, int32_t y) {
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits the single pixel fills exactly the uint32_t it is copied into.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memoryDc, section);
    BitBlt(memoryDc, 0, 0, 1, 1, windowDc, x, y, SRCCOPY);
    // GDI may batch drawing calls, so the copy has to be flushed before the bits are read
    // directly.
    GdiFlush();
    uint32_t p = 0;
    if (bits != nullptr) std::memcpy(&p, bits, sizeof p);  // 0x00RRGGBB
    // A bitmap cannot be deleted properly while it is selected into a device context, so the
    // previous one goes back first.
    SelectObject(memoryDc, previous);
    DeleteObject(section);
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    // For example 0x008C6CC9 comes out as {140, 108, 201}.
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

// Packs y into the high word and x into the low one, as mouse messages carry them: (188, 242)
// becomes 0x00F200BC. Going through uint16_t keeps the sign bits of a negative x out of y's half.
LPARAM point(int32_t x, int32_t y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

using Event = OutputEvents::Event;
Event begin(clap_id p) { return {CLAP_EVENT_PARAM_GESTURE_BEGIN, p, 0.0, 0}; }
Event end(clap_id p) { return {CLAP_EVENT_PARAM_GESTURE_END, p, 0.0, 0}; }
Event value(clap_id p, double v) { return {CLAP_EVENT_PARAM_VALUE, p, v, 0}; }

// Each test starts with the editor created, sized at scale 1, embedded in the frame and shown, and
// with its first messages and timer calls already handled.
class ClapGuiWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(plugin.plugin(), nullptr);
        ASSERT_NE(frame, nullptr);
        gui = plugin.extension<clap_plugin_gui>(CLAP_EXT_GUI);
        timerSupport = plugin.extension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
        ASSERT_NE(gui, nullptr);
        ASSERT_NE(timerSupport, nullptr);
        const clap_plugin* p = plugin.plugin();
        ASSERT_TRUE(gui->is_api_supported(p, CLAP_WINDOW_API_WIN32, false));
        ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_WIN32, false));
        uint32_t width = 0, height = 0;
        // A scale of 1.5 turns 560 x 320 into 840 x 480, and it is set before there is any parent
        // window.
        ASSERT_TRUE(gui->set_scale(p, 1.5));
        ASSERT_TRUE(gui->get_size(p, &width, &height));
        EXPECT_EQ(width, 840u);
        EXPECT_EQ(height, 480u);
        ASSERT_TRUE(gui->set_scale(p, 1.0)) << "the picture checks below are at 100 %";
        ASSERT_TRUE(gui->get_size(p, &width, &height));
        EXPECT_EQ(width, static_cast<uint32_t>(kWidth));
        EXPECT_EQ(height, static_cast<uint32_t>(kHeight));
        clap_window window{};
        window.api = CLAP_WINDOW_API_WIN32;
        window.win32 = frame;
        ASSERT_TRUE(gui->set_parent(p, &window));
        ASSERT_TRUE(gui->show(p));
        // Searches the frame's direct children by class name, so the name here has to match the
        // one the plug-in registers.
        editor = FindWindowExW(frame, nullptr, L"OrvikVocalEditor", nullptr);
        ASSERT_NE(editor, nullptr);
        runLoop();
    }
    void TearDown() override {
        // gui is still null if SetUp stopped at an early assertion. The editor is destroyed before
        // the timers are counted and before its parent window goes.
        if (gui != nullptr) gui->destroy(plugin.plugin());
        EXPECT_TRUE(host.timers.empty()) << "timers left registered";
        if (frame != nullptr) DestroyWindow(frame);
        pumpMessages();
    }

    // A few passes of the host's loop: its messages, and every timer the plug-in registered.
    void runLoop() {
        // Timers are called directly on every pass, whatever their period, so nothing here depends
        // on elapsed time.
        for (int i = 0; i < 5; ++i) {
            pumpMessages();
            // Iterates over a copy, because a timer call may unregister a timer and change
            // host.timers.
            const std::map<clap_id, uint32_t> timers = host.timers;
            for (const auto& [id, period] : timers) timerSupport->on_timer(plugin.plugin(), id);
            pumpMessages();
        }
    }
    // A flush without input returns only what the editor has queued for the host.
    std::vector<Event> flushed() {
        InputEvents none;
        OutputEvents out;
        plugin.params().flush(plugin.plugin(), none.list(), out.list());
        return out.events;
    }
    // Editor events that are pending at this point land in the local list and are dropped with it.
    void setKnobs(const std::array<float, kNumParams>& values) {
        InputEvents in;
        for (clap_id k = 0; k < kNumParams; ++k) in.add(0, k, values[k]);
        OutputEvents out;
        plugin.params().flush(plugin.plugin(), in.list(), out.list());
    }
    void mouse(UINT message, int32_t x, int32_t y) {
        // SendMessageW returns once the window procedure has handled the message. On release the
        // button no longer counts as held, hence the 0.
        SendMessageW(editor, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, point(x, y));
        runLoop();
    }

    TestHost host{HostOffer{true, true, false, true}};  // no descriptors on Windows
    // Declared after the host it is built on, so it is destroyed before it.
    ClapPlugin plugin{host};
    HWND frame = createHostWindow();
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin_timer_support* timerSupport = nullptr;
    HWND editor = nullptr;
};

TEST_F(ClapGuiWin32, IsAChildOfTheHostWindowKeptUpToDateByATimer) {
    EXPECT_EQ(host.timers.size(), 1u);
    // Without descriptors to watch, the Windows module offers no such extension at all.
    EXPECT_EQ(plugin.extension<void>(CLAP_EXT_POSIX_FD_SUPPORT), nullptr);
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_EQ(GetParent(editor), frame);
}

TEST_F(ClapGuiWin32, PaintsTheKnobValuesTheHostSets) {
    std::array<float, kNumParams> values{};
    for (size_t k = 0; k < kNumParams; ++k) values[k] = editorprobes::kKnobValues[k];
    setKnobs(values);
    runLoop();
    for (const editorprobes::Probe& p : editorprobes::pictureProbes())
        EXPECT_EQ(pixelAt(editor, p.x, p.y), p.colour) << p.what << " at " << p.x << ',' << p.y;
}

// Each 10 pixels upwards add 0.05, so 242 to 222 takes knob 2 from 0.5 to 0.6. The press, both
// moves and the release each ask for one flush.
TEST_F(ClapGuiWin32, DragIsAGestureTheHostCollectsAfterItsFlushRequest) {
    mouse(WM_LBUTTONDOWN, 188, 242);
    mouse(WM_MOUSEMOVE, 188, 232);
    mouse(WM_MOUSEMOVE, 188, 222);
    mouse(WM_LBUTTONUP, 188, 222);
    EXPECT_EQ(host.flushRequests, 4);
    EXPECT_NEAR(plugin.value(2), 0.6, 1e-6);
    const std::vector<Event> events = flushed();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], begin(2));
    EXPECT_NEAR(events[1].value, 0.55, 1e-6);
    EXPECT_NEAR(events[2].value, 0.6, 1e-6);
    EXPECT_EQ(events[3], end(2));
    // Each channel lies 60 % of the way from {80, 60, 120} to {180, 140, 255}: 80 + 60 = 140, 60 +
    // 48 = 108 and 120 + 81 = 201.
    EXPECT_EQ(pixelAt(editor, 188 - 24, 242), (Rgb{140, 108, 201})) << "repainted at 0.6";
}

TEST_F(ClapGuiWin32, DoubleClickSendsTheKnobHome) {
    // Knob 3 starts away from 0.5, so that the return is a real change.
    setKnobs({0.5f, 0.5f, 0.5f, 0.8f, 0.5f, 0.5f, 0.5f, 0.5f});
    mouse(WM_LBUTTONDOWN, 249, 242);
    mouse(WM_LBUTTONUP, 249, 242);
    // Windows delivers the second press of a double click as this message in place of another
    // WM_LBUTTONDOWN. Sent messages bypass that detection, so the test sends it itself.
    mouse(WM_LBUTTONDBLCLK, 249, 242);
    mouse(WM_LBUTTONUP, 249, 242);
    EXPECT_EQ(plugin.value(3), 0.5);
    // The first click is a gesture without a value; the second carries the reset between its begin
    // and end.
    EXPECT_EQ(flushed(), (std::vector<Event>{begin(3), end(3), begin(3), value(3, 0.5), end(3)}));
}

TEST_F(ClapGuiWin32, HideAndShow) {
    ASSERT_TRUE(gui->hide(plugin.plugin()));
    // IsWindowVisible also requires every ancestor to be visible; the frame stays so, which leaves
    // the result to the editor alone.
    EXPECT_FALSE(IsWindowVisible(editor));
    ASSERT_TRUE(gui->show(plugin.plugin()));
    EXPECT_TRUE(IsWindowVisible(editor));
}

TEST(ClapGuiWin32Refusal, NoGuiWithoutTimersOrForOtherWindowSystems) {
    // The last flag withdraws timer-support. The gui extension is still offered, and it is create
    // that refuses.
    TestHost noTimers(HostOffer{true, true, false, false});
    ClapPlugin refused(noTimers);
    const auto* gui = refused.extension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    EXPECT_FALSE(gui->create(refused.plugin(), CLAP_WINDOW_API_WIN32, false));

    TestHost host(HostOffer{true, true, false, true});
    ClapPlugin plugin(host);
    const clap_plugin* p = plugin.plugin();
    EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_WIN32, true));
    // Both start out as the opposite of what is expected, so the checks pass only if the plug-in
    // writes them.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(p, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_WIN32);
    EXPECT_FALSE(floating);
}

}  // namespace
}  // namespace claptest
