#pragma once

#include <cstdint>

namespace orvik::vst3 {

// Windows: a timer on a window of this module that calls tick(context) every `milliseconds` from
// the host's message loop, until stopWindowTimer or the window's end. One timer per window.
bool startWindowTimer(void* window, uint32_t milliseconds, void (*tick)(void*), void* context) noexcept;
// Also when the window is gone already.
void stopWindowTimer(void* window) noexcept;

}  // namespace orvik::vst3
