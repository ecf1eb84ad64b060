#include <windows.h>

#include "orvikvocal/vst3/WindowTimer.h"

namespace orvik::vst3 {

namespace {

// What the timer calls is kept in the window's properties rather than in the timer's ID: a
// WM_TIMER still queued after stopWindowTimer then finds nothing to call.
constexpr wchar_t kTickProperty[] = L"OrvikVocal.timer.tick";
constexpr wchar_t kContextProperty[] = L"OrvikVocal.timer.context";
constexpr UINT_PTR kTimerId = 1;

void CALLBACK onTimer(HWND window, UINT, UINT_PTR, DWORD) {
    const auto tick = reinterpret_cast<void (*)(void*)>(GetPropW(window, kTickProperty));
    if (tick != nullptr) tick(GetPropW(window, kContextProperty));
}

}  // namespace

bool startWindowTimer(void* window, uint32_t milliseconds, void (*tick)(void*), void* context) noexcept {
    auto* hwnd = static_cast<HWND>(window);
    if (hwnd == nullptr || tick == nullptr) return false;
    if (!SetPropW(hwnd, kTickProperty, reinterpret_cast<HANDLE>(tick)) ||
        !SetPropW(hwnd, kContextProperty, static_cast<HANDLE>(context)) ||
        SetTimer(hwnd, kTimerId, milliseconds, onTimer) == 0) {
        stopWindowTimer(window);
        return false;
    }
    return true;
}

void stopWindowTimer(void* window) noexcept {
    auto* hwnd = static_cast<HWND>(window);
    if (hwnd == nullptr || !IsWindow(hwnd)) return;
    KillTimer(hwnd, kTimerId);
    RemovePropW(hwnd, kTickProperty);
    RemovePropW(hwnd, kContextProperty);
}

}  // namespace orvik::vst3
