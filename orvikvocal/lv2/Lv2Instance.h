#pragma once

#include <cstdint>

#include <lv2/urid/urid.h>

#include "orvikvocal/lv2/PortMap.h"
#include "orvikvocal/plugin/PluginCore.h"

namespace orvik::lv2 {

// One LV2 plug-in instance: the format-neutral core plus what LV2 hands over, the port buffers
// and the URIDs of the saved state. Allocated by instantiate, freed by cleanup.
//
// Threads (the LV2 classes): instantiate, activate, deactivate, cleanup and state restore never
// overlap run; connect_port comes between runs; state save may overlap run.
struct Lv2Instance {
    PluginCore core;
    // What the host connected, null until it does. Control ports point at one float each.
    const float* knobPorts[kKnobPorts]{};
    const float* audioIn[2]{};
    float* audioOut[2]{};
    const float* enabledPort = nullptr;
    // The knob port values last applied to the core, so that a port that keeps its value does not
    // override a knob set since by a restored state.
    float appliedKnobPorts[kKnobPorts]{};
    bool knobPortApplied[kKnobPorts]{};

    LV2_URID chunkKey = 0;   // the state property holding the 32-byte chunk
    LV2_URID chunkType = 0;  // atom:Chunk
};

// The host's blocks: knob ports and the bypass switch read once at the start, then the audio.
// Audio thread; allocates, locks and waits for nothing.
void runInstance(Lv2Instance& instance, uint32_t frames) noexcept;

}  // namespace orvik::lv2
