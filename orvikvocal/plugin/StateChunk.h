#pragma once

#include <cstdint>

#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {

constexpr int32_t kChunkSize = 4 * kNumKnobs;  // eight float32 knob values

// The saved state: the eight knob values as little-endian float32, in
// parameter order, 32 bytes, no header. The same chunk serves bank and program.

// Writes kChunkSize bytes to out.
void writeStateChunk(const VocalEngine& engine, unsigned char* out) noexcept;

// Reads the first kChunkSize bytes of a chunk of `size` bytes into the knobs
// (each clamped through setKnob); bytes beyond them are ignored. Returns false
// and changes nothing for a null chunk or one shorter than kChunkSize.
bool readStateChunk(VocalEngine& engine, const void* data, intptr_t size) noexcept;

// Whether `size` bytes are a chunk exactly as this plug-in saves it: kChunkSize bytes of eight
// values in 0..1 (no NaN). For formats that refuse foreign state instead of reading what they can.
bool isExactStateChunk(const void* data, intptr_t size) noexcept;

}  // namespace orvik
