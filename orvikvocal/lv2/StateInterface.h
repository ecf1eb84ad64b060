#pragma once

#include <lv2/state/state.h>

#include "VocalStripsIdentity.h"

namespace orvik::lv2 {

// The one state property: the VST 2.4 chunk, 32 bytes of atom:Chunk.
inline constexpr char kStateChunkKey[] = ORVIK_LV2_URI "#chunk";

// LV2_State_Interface::save: stores the chunk of the knobs now. May overlap run.
LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags,
                           const LV2_Feature* const* features);

// LV2_State_Interface::restore: sets the knobs from the chunk as effSetChunk does (bytes beyond
// the first 32 ignored, values clamped). A missing property, another type or fewer than 32 bytes
// change nothing and are answered with an error.
LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              uint32_t flags, const LV2_Feature* const* features);

}  // namespace orvik::lv2
