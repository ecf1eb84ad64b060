/*
 * Turns the engine's knob values into a flat byte block and back, with knob k at byte offset 4 *
 * k. Writing, restoring and checking share one pair of byte converters, so they cannot disagree on
 * the layout. The check works on the bytes alone and needs no engine.
 */
#include "orvikvocal/plugin/StateChunk.h"

#include <cstring>

namespace orvik {

namespace {

void storeFloatLE(float value, unsigned char* out) noexcept {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Shifting the integer makes the byte order independent of the CPU: 1.0f has the bits
    // 0x3F800000 and is stored as 00 00 80 3F.
    for (int byte = 0; byte < 4; ++byte) out[byte] = static_cast<unsigned char>(bits >> (8 * byte));
}

float loadFloatLE(const unsigned char* in) noexcept {
    uint32_t bits = 0;
    for (int byte = 0; byte < 4; ++byte) bits |= static_cast<uint32_t>(in[byte]) << (8 * byte);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

void writeStateChunk(const VocalEngine& engine, unsigned char* out) noexcept {
    for (int32_t k = 0; k < kNumKnobs; ++k) storeFloatLE(engine.knob(k), out + 4 * k);
}

bool readStateChunk(VocalEngine& engine, const void* data, intptr_t size) noexcept {
    if (data == nullptr || size < kChunkSize) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int32_t k = 0; k < kNumKnobs; ++k) engine.setKnob(k, loadFloatLE(bytes + 4 * k));
    return true;
}

bool isExactStateChunk(const void* data, intptr_t size) noexcept {
    if (data == nullptr || size != kChunkSize) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int32_t k = 0; k < kNumKnobs; ++k) {
        const float value = loadFloatLE(bytes + 4 * k);
        // Every comparison with NaN is false, so the negated range test refuses it, where value <
        // 0 || value > 1 would let it through.
        if (!(value >= 0.0f && value <= 1.0f)) return false;
    }
    return true;
}

}  // namespace orvik
