// Windows only: what the loader sees of the DLL, and the editor opcodes with
// a real parent window once the build claims an editor.

#include <windows.h>

#include <gtest/gtest.h>

#include "TestHost.h"
#include "tests/Skip.h"

namespace testhost {
namespace {

TEST(Win32Module, EntryPointsAreExportedByOrdinalsOneAndTwo) {
    const PluginModule& module = pluginModule();
    auto dll = static_cast<HMODULE>(module.handle);
    ASSERT_NE(dll, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(1))),
              reinterpret_cast<void*>(module.vstPluginMain));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(2))),
              reinterpret_cast<void*>(module.mainPlugin));
    EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(3)), nullptr);
}

// A plain top-level window standing in for the host's editor frame.
class ParentWindow {
public:
    ParentWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"OrvikVocalTestHostFrame";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, L"OrvikVocalTestHostFrame", L"test host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 400,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~ParentWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    HWND handle() const { return window_; }
    HWND child() const { return GetWindow(window_, GW_CHILD); }

private:
    HWND window_ = nullptr;
};

TEST(Win32Module, EditorOpensAsChildAndClosesThroughTheDispatcher) {
    if (!moduleHasEditor()) VOCAL_SKIP() << "this build does not claim an editor";
    ParentWindow parent;
    ASSERT_NE(parent.handle(), nullptr);

    Plugin plugin;
    plugin.dispatch(effOpen);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, parent.handle()), 1);
    HWND editor = parent.child();
    ASSERT_NE(editor, nullptr);
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right - client.left, rect->right);
    EXPECT_EQ(client.bottom - client.top, rect->bottom);
    EXPECT_EQ(plugin.dispatch(effEditIdle), 0);
    EXPECT_EQ(plugin.dispatch(effEditClose), 0);
    EXPECT_FALSE(IsWindow(editor));

    // Opened twice without a close in between, then closed with the instance:
    // no window is left behind.
    EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, parent.handle()), 1);
    EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, parent.handle()), 1);
    HWND reopened = parent.child();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(GetWindow(reopened, GW_HWNDNEXT), nullptr) << "only one editor child";
    plugin.close();
    EXPECT_FALSE(IsWindow(reopened));
}

}  // namespace
}  // namespace testhost
