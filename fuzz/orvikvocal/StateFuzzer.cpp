// Hostile state through every OrvikVocal state entry (see StateEntries.h): the first three input
// bytes say how the host hands it over, the rest is the state.
#include <cstring>
#include <memory>

#include "StateEntries.h"

namespace {

using Entry = void (*)(const fuzzing::HostileState&);

const Entry kEntries[] = {
    fuzzing::feedVst2Chunk,   // effSetChunk
    fuzzing::feedClapStream,  // clap.state load
    fuzzing::feedVst3Stream,  // IComponent::setState
    fuzzing::feedLv2State,    // LV2_State_Interface::restore
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    fuzzing::HostileState state;
    state.sizeMode = data[0];
    state.readPattern = data[1];
    state.faultAt = data[2];
    state.size = size - 3;
    // Exactly the bytes the host vouches for, so that AddressSanitizer catches any read beyond.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[state.size > 0 ? state.size : 1]);
    if (state.size > 0) std::memcpy(bytes.get(), data + 3, state.size);
    state.bytes = bytes.get();
    for (Entry entry : kEntries) entry(state);
    return 0;
}
