#pragma once

namespace orvik {

// Pi and two pi rounded to float32, for the float32 arithmetic of the engine and the editor.
inline constexpr float kPi = 3.14159265f;
inline constexpr float kTwoPi = 6.2831855f;

}  // namespace orvik
