// The editor's Win32 skin: window class, window procedure, capture and
// invalidation. The rules themselves live in EditorInput and EditorPainter.
//
// The window is created on the thread that calls effEditOpen and lives on
// that thread. Most hosts also close it there; when effEditClose or effClose
// comes from another thread, the destruction is handed to the window's thread.
#include <windows.h>

#include <atomic>

#include "orvikvocal/editor/EditorCallGate.h"
#include "orvikvocal/editor/EditorGdiCanvas.h"
#include "orvikvocal/editor/EditorInput.h"
#include "orvikvocal/editor/EditorScale.h"
#include "orvikvocal/editor/EditorWindow.h"

namespace orvik {

namespace {

constexpr wchar_t kEditorClassName[] = L"OrvikVocalEditor";
constexpr wchar_t kEditorTitle[] = L"Orvik Vocal";

// How long a close from another thread waits for the window's thread to take
// the window down before cutting the window off from the instance itself.
constexpr UINT kCrossThreadCloseTimeoutMs = 2000;

// Sent to the window to have it destroy itself on its own thread (Windows
// refuses DestroyWindow on another thread's window).
UINT closeMessage() noexcept {
    static const UINT message = RegisterWindowMessageW(L"OrvikVocalEditor.close");
    return message;
}

// Editor windows of this module that exist, counted from WM_NCCREATE to
// WM_NCDESTROY. The class is unregistered whenever this falls to zero at an
// editor close, so its window procedure never outlives the module.
std::atomic<int32_t> liveEditorWindows{0};

// The class and the windows belong to this DLL, not to the host executable:
// a class registered under the host's handle would keep pointing at our window
// procedure after the host unloads us.
HINSTANCE pluginModule() noexcept {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&pluginModule), &module);
    return module;
}

void unregisterClassIfUnused(HINSTANCE module) noexcept {
    if (liveEditorWindows.load() == 0) UnregisterClassW(kEditorClassName, module);  // fails harmlessly if absent
}

class Win32WindowActions final : public EditorWindowActions {
public:
    explicit Win32WindowActions(HWND window) noexcept : window(window) {}
    void captureMouse() noexcept override { SetCapture(window); }
    void releaseMouse() noexcept override {
        if (GetCapture() == window) ReleaseCapture();
    }
    void repaint() noexcept override { InvalidateRect(window, nullptr, FALSE); }

private:
    HWND window;
};

// The key state that mouse messages carry in the low word of wParam.
MouseModifiers modifiersOf(WPARAM wParam) noexcept {
    const auto keys = LOWORD(wParam);
    return {(keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0};
}

// The wheel's lParam holds screen coordinates.
MousePoint wheelPointInWindow(HWND window, LPARAM lParam) noexcept {
    const MousePoint onScreen = mousePointFromLParam(lParam);
    POINT point{onScreen.x, onScreen.y};
    ScreenToClient(window, &point);
    return {point.x, point.y};
}

EditorState* editorStateOf(HWND window) noexcept {
    return reinterpret_cast<EditorState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// On the window's own thread. The window forgets its instance before it is
// destroyed, so nothing DestroyWindow sends (capture loss, WM_DESTROY) reaches
// an instance that is about to be freed. A drag cut short gets its end-edit.
void detachAndDestroy(HWND window) noexcept {
    if (EditorState* state = editorStateOf(window)) {
        // The end-edit may have the host free the instance: then it is freed as this call ends.
        EditorCallGate::Call call(state->gate);
        editorDragInterrupted(*state);
        if (state->window == window) state->window = nullptr;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        liveEditorWindows.fetch_add(1);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        liveEditorWindows.fetch_sub(1);
        return DefWindowProcW(window, message, wParam, lParam);
    }

    if (message == closeMessage() && message != 0) {
        detachAndDestroy(window);
        return 0;
    }

    EditorState* state = editorStateOf(window);
    if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // A host that closes the instance from inside one of the notifications below has it freed
    // only as this call ends.
    EditorCallGate::Call call(state->gate);
    if (!call.entered()) return DefWindowProcW(window, message, wParam, lParam);

    Win32WindowActions actions(window);
    switch (message) {
        case WM_DESTROY:
            // Also reached when the host destroys its parent window first;
            // a drag cut short still gets its end-edit.
            editorDragInterrupted(*state);
            if (state->window == window) state->window = nullptr;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paintInfo;
            HDC dc = BeginPaint(window, &paintInfo);
            if (dc != nullptr) paintEditorWindow(dc, *state);
            EndPaint(window, &paintInfo);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // paint covers every pixel; erasing first would flicker
        case WM_LBUTTONDOWN:
            editorMouseDown(*state, actions, mousePointFromLParam(lParam), modifiersOf(wParam));
            return 0;
        case WM_MOUSEMOVE:
            editorMouseMove(*state, actions, mousePointFromLParam(lParam), modifiersOf(wParam));
            return 0;
        case WM_MOUSEWHEEL: {
            // WHEEL_DELTA (120) per notch; high-resolution wheels send parts of one.
            const double notches = GET_WHEEL_DELTA_WPARAM(wParam) / static_cast<double>(WHEEL_DELTA);
            if (editorWheel(*state, actions, wheelPointInWindow(window, lParam), notches, modifiersOf(wParam)))
                return 0;
            return DefWindowProcW(window, message, wParam, lParam);  // on to the host's window
        }
        case WM_LBUTTONUP:
            editorMouseUp(*state, actions);
            return 0;
        case WM_LBUTTONDBLCLK:
            editorDoubleClick(*state, actions, mousePointFromLParam(lParam));
            return 0;
        case WM_DPICHANGED:
            // Sent to top-level windows; a host may forward it. The high word is the new DPI.
            applyEditorScale(*state, HIWORD(wParam) / kUnscaledDpi, ScaleSource::windowSystem);
            return 0;
        case WM_DPICHANGED_AFTERPARENT:
            // A per-monitor aware host's window moved to a monitor of another DPI.
            applyEditorScale(*state, detectEditorScale(window), ScaleSource::windowSystem);
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the mouse (task switch, host dialog): the
            // release will never reach us, so the drag ends here.
            if (reinterpret_cast<HWND>(lParam) != window) editorDragInterrupted(*state);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

bool editorSupported() noexcept { return true; }

bool openEditorWindow(EditorState& state) noexcept {
    HINSTANCE module = pluginModule();
    // A registration left behind by an earlier load of this DLL at the same
    // address would carry a stale window procedure; start from a fresh one.
    unregisterClassIfUnused(module);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = editorWindowProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
    windowClass.lpszClassName = kEditorClassName;
    RegisterClassExW(&windowClass);  // fails when another editor registered it already

    const PixelSize size = editorPixelSize(state);
    HWND window = CreateWindowExW(0, kEditorClassName, kEditorTitle, WS_CHILD | WS_VISIBLE, 0, 0, size.width,
                                  size.height, static_cast<HWND>(state.parentWindow), nullptr, module, &state);
    state.window = window;
    if (window == nullptr) unregisterClassIfUnused(module);
    return window != nullptr;
}

void closeEditorWindow(EditorState& state) noexcept {
    auto* window = static_cast<HWND>(state.window);
    state.window = nullptr;
    if (window != nullptr && IsWindow(window)) {
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
            detachAndDestroy(window);
        } else {
            // Returns once the window's thread has destroyed the window, so the
            // caller may free the instance right after.
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(window, closeMessage(), 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                    kCrossThreadCloseTimeoutMs, &answer) == 0) {
                // The window's thread does not answer (hung, or waiting for this
                // thread). Cut the window off from the instance here; it goes away
                // when its thread reads the posted close.
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                PostMessageW(window, closeMessage(), 0, 0);
            }
        }
    }
    unregisterClassIfUnused(pluginModule());
}

void* editorNativeWindow(const EditorState& state) noexcept { return state.window; }
void resizeEditorWindow(EditorState& state) noexcept {
    auto* window = static_cast<HWND>(state.window);
    if (window == nullptr) return;
    const PixelSize size = editorPixelSize(state);
    SetWindowPos(window, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, FALSE);
}

void idleEditorWindow(EditorState& state) noexcept {
    // Exposure is the system's business (it sends WM_PAINT); idle only brings
    // in knob changes made outside the window's own gestures.
    if (state.window != nullptr && editorPictureIsStale(state))
        InvalidateRect(static_cast<HWND>(state.window), nullptr, FALSE);
}

void setEditorWindowVisible(EditorState& state, bool visible) noexcept {
    if (state.window != nullptr) ShowWindow(static_cast<HWND>(state.window), visible ? SW_SHOWNA : SW_HIDE);
}

int editorConnectionFd(const EditorState&) noexcept { return -1; }

}  // namespace orvik
