// The display scale on Windows: the DPI that Windows reports for the host's window, over 96.
//
// GetDpiForWindow and GetDpiForSystem (Windows 10 1607 on) are looked up at run time so that the
// module still loads where they are missing; there the screen's LOGPIXELSY stands in. Each answers
// for the DPI awareness the host runs with: 96 in a host that is not DPI aware (Windows stretches
// its windows itself), the monitor's DPI in a per-monitor aware one. So the editor grows exactly
// where the host expects it to, and the process's awareness is never touched.
#include <windows.h>

#include "orvikvocal/editor/EditorScale.h"
#include "orvikvocal/editor/EditorWindow.h"

namespace orvik {

namespace {

using DpiForWindowFunction = UINT(WINAPI*)(HWND);
using DpiForSystemFunction = UINT(WINAPI*)();

template <typename Function>
Function user32Function(const char* name) noexcept {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");  // imported by this module, so loaded
    if (user32 == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

UINT systemDpi() noexcept {
    static const auto dpiForSystem = user32Function<DpiForSystemFunction>("GetDpiForSystem");
    if (dpiForSystem != nullptr) return dpiForSystem();
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 0;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 0;
}

}  // namespace

double detectEditorScale(void* parentWindow) noexcept {
    static const auto dpiForWindow = user32Function<DpiForWindowFunction>("GetDpiForWindow");
    auto* parent = static_cast<HWND>(parentWindow);
    UINT dpi = 0;
    if (parent != nullptr && dpiForWindow != nullptr) dpi = dpiForWindow(parent);  // 0: not a window
    if (dpi == 0) dpi = systemDpi();
    return dpi > 0 ? dpi / kUnscaledDpi : 1.0;
}

}  // namespace orvik
