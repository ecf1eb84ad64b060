// The VST 2.4 chunk (effSetChunk), through VSTPluginMain as the module exports it. The format
// reads what it can: a chunk of at least 32 bytes is taken (answered 1), each value clamped (a NaN
// leaves its knob alone), and anything shorter or missing is ignored (answered 0).
#include <cstring>
#include <vector>

#include "FuzzedPlugin.h"
#include "StateEntries.h"

namespace fuzzing {

namespace {

std::vector<uint8_t> savedChunk(AEffect* effect) {
    void* saved = nullptr;
    const intptr_t size = dispatch(effect, effGetChunk, 0, 0, &saved);
    FUZZ_CHECK(size == 32 && saved != nullptr);
    const auto* bytes = static_cast<const uint8_t*>(saved);
    return std::vector<uint8_t>(bytes, bytes + size);
}

AEffect* openedInstance() {
    AEffect* effect = VSTPluginMain(nullptr);
    FUZZ_CHECK(effect != nullptr);
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, 8000.0f);  // small memories keep runs fast
    dispatch(effect, effOpen);
    return effect;
}

}  // namespace

void feedVst2Chunk(const HostileState& state) {
    intptr_t stated = static_cast<intptr_t>(state.size);
    const void* pointer = state.bytes;
    switch (state.sizeMode % 4) {
        case 1:
            stated = static_cast<intptr_t>(state.size) - (state.sizeMode >> 2);
            break;
        case 2:
            stated = -static_cast<intptr_t>(state.sizeMode) - 1;
            break;
        case 3:
            pointer = nullptr;
            break;
        default:
            break;
    }

    AEffect* effect = openedInstance();
    for (int32_t k = 0; k < 8; ++k) effect->setParameter(effect, k, kKnobsBefore[k]);
    const std::vector<uint8_t> before = savedChunk(effect);

    const bool accepted = dispatch(effect, effSetChunk, 0, stated, const_cast<void*>(pointer)) == 1;
    FUZZ_CHECK(accepted == (pointer != nullptr && stated >= 32));
    for (int32_t k = 0; k < 8; ++k) {
        float expected = kKnobsBefore[k];
        if (accepted) {
            const float stored = littleEndianFloat(state.bytes + 4 * k);
            if (stored == stored) expected = stored < 0.0f ? 0.0f : (stored > 1.0f ? 1.0f : stored);
        }
        FUZZ_CHECK(effect->getParameter(effect, k) == expected);
    }
    const std::vector<uint8_t> after = savedChunk(effect);
    if (!accepted) FUZZ_CHECK(after == before);

    AEffect* fresh = openedInstance();
    dispatch(fresh, effSetChunk, 0, 32, const_cast<uint8_t*>(after.data()));
    for (int32_t k = 0; k < 8; ++k) FUZZ_CHECK(fresh->getParameter(fresh, k) == effect->getParameter(effect, k));
    dispatch(fresh, effClose);

    checkKnobsInRange(effect);
    checkAudioIsSound(effect, 64);
    dispatch(effect, effClose);
}

}  // namespace fuzzing
