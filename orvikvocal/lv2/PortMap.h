#pragma once

#include <cstdint>

#include "orvikvocal/engine/KnobTable.h"

namespace orvik::lv2 {

// The plug-in's ports as OrvikVocal.ttl numbers them: the eight knobs first, so that a knob's
// port index is its parameter index, then stereo audio in and out and the host's bypass switch.
// The UI writes and receives the knob ports under the same numbers.
constexpr uint32_t kKnobPorts = static_cast<uint32_t>(kNumKnobs);
constexpr uint32_t kAudioInLeftPort = kKnobPorts;
constexpr uint32_t kAudioInRightPort = kKnobPorts + 1;
constexpr uint32_t kAudioOutLeftPort = kKnobPorts + 2;
constexpr uint32_t kAudioOutRightPort = kKnobPorts + 3;
constexpr uint32_t kEnabledPort = kKnobPorts + 4;
constexpr uint32_t kPortCount = kKnobPorts + 5;

constexpr bool isKnobPort(uint32_t port) noexcept { return port < kKnobPorts; }

}  // namespace orvik::lv2
