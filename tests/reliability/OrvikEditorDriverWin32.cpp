// Drives the editor window inside OrvikVocal.dll with synthetic mouse messages, the way a user
// at a host's window would (under Wine, with Xvfb as the display).
#include <windows.h>

#include "OrvikEditorDriver.h"

namespace reliability {
namespace {

constexpr wchar_t kFrameClass[] = L"ReliabilityHostFrame";
constexpr wchar_t kEditorClass[] = L"OrvikVocalEditor";

// Knob centres of the 560 x 320 editor: x = 66 + 61 k, y = 242.
constexpr int32_t kKnobY = 242;
int32_t knobX(int32_t knob) { return 66 + 61 * knob; }

LPARAM point(int32_t x, int32_t y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

class Win32EditorDriver final : public EditorDriver {
public:
    Win32EditorDriver() {
        WNDCLASSEXW frameClass{};
        frameClass.cbSize = sizeof(frameClass);
        frameClass.lpfnWndProc = DefWindowProcW;
        frameClass.hInstance = GetModuleHandleW(nullptr);
        frameClass.lpszClassName = kFrameClass;
        RegisterClassExW(&frameClass);  // a second driver finds it registered already
    }

    ~Win32EditorDriver() override { destroyFrame(); }

    bool open(AEffect* effect) override {
        if (frame != nullptr) close(effect, false);
        ERect* rect = nullptr;
        effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
        const int32_t width = rect != nullptr ? rect->right - rect->left : 560;
        const int32_t height = rect != nullptr ? rect->bottom - rect->top : 320;
        frame = CreateWindowExW(0, kFrameClass, L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (frame == nullptr) return false;
        if (effect->dispatcher(effect, effEditOpen, 0, 0, frame, 0.0f) == 0) {
            destroyFrame();
            return false;
        }
        editor = FindWindowExW(frame, nullptr, kEditorClass, nullptr);
        pump();
        return true;
    }

    void close(AEffect* effect, bool parentFirst) override {
        if (parentFirst) destroyFrame();
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
        destroyFrame();
        pump();
    }

    void instanceClosed() override {
        destroyFrame();
        pump();
    }

    bool isOpen() const override { return frame != nullptr; }

    void drag(int32_t knob, int32_t steps, int32_t pixelsPerStep, bool release) override {
        if (!IsWindow(editor)) return;
        const int32_t x = knobX(knob);
        int32_t y = kKnobY;
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, point(x, y));
        for (int32_t i = 0; i < steps; ++i) {
            y -= pixelsPerStep;
            SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, point(x, y));
        }
        if (release) SendMessageW(editor, WM_LBUTTONUP, 0, point(x, y));
    }

    void doubleClick(int32_t knob) override {
        if (!IsWindow(editor)) return;
        const LPARAM at = point(knobX(knob), kKnobY);
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(editor, WM_LBUTTONUP, 0, at);
        SendMessageW(editor, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageW(editor, WM_LBUTTONUP, 0, at);
    }

    void clickBesideTheKnobs() override {
        if (!IsWindow(editor)) return;
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, point(96, kKnobY));
        SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, point(96, 40));
        SendMessageW(editor, WM_LBUTTONUP, 0, point(96, 40));
    }

    void idle(AEffect* effect) override {
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        pump();
    }

private:
    static void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }

    void destroyFrame() {
        if (frame != nullptr) DestroyWindow(frame);
        frame = nullptr;
        editor = nullptr;
    }

    HWND frame = nullptr;
    HWND editor = nullptr;
};

}  // namespace

std::unique_ptr<EditorDriver> makeEditorDriver() { return std::make_unique<Win32EditorDriver>(); }

}  // namespace reliability
