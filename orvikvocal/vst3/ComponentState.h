#pragma once

#include "orvikvocal/plugin/PluginCore.h"
#include "orvikvocal/plugin/StateChunk.h"
#include "orvikvocal/vst3/Interfaces.h"

namespace orvik::vst3 {

// The component state: the VST 2.4 chunk (the eight knob values, 32 bytes) followed by one byte,
// the host's bypass switch (0 off, 1 on).
constexpr int32 kStateSize = kChunkSize + 1;

// False when the stream is null or does not take every byte.
bool writeComponentState(IBStream* stream, const PluginCore& core) noexcept;

// Accepts, besides the state above, the forms in which a host hands over the state of the VST 2.4
// module it replaces:
// - the bare chunk: 32 bytes or more, read as effSetChunk reads it (the first 32 bytes, each value
//   clamped to 0..1); a 33rd byte of 0 or 1 is the bypass byte above, any other is ignored;
// - the chunk wrapped in a VST 2 program ("CcnK" ... "FPCh", an .fxp) or bank ("CcnK" ... "FBCh",
//   an .fxb) record: big-endian header fields, the effect ID 'OkiC', then the chunk's byte size
//   (at least 32) and the chunk.
// Anything else, a short or broken record, or another effect's, changes nothing and returns false.
// Reads no further than the accepted form needs, so that a stream shared with other data keeps it.
bool readComponentState(IBStream* stream, PluginCore& core) noexcept;

}  // namespace orvik::vst3
