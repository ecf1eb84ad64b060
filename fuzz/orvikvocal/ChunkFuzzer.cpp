// effSetChunk with arbitrary bytes and stated sizes, as a damaged or foreign project file hands
// them over. The first input byte chooses how the host states the size; the rest is the chunk,
// copied into a heap buffer of exactly the bytes the host vouches for, so that any read beyond
// them is caught by AddressSanitizer.
#include <cstring>
#include <memory>

#include "FuzzedPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzing;
    if (size == 0 || size > 4096) return 0;
    const uint8_t mode = data[0];
    const size_t bytes = size - 1;

    std::unique_ptr<unsigned char[]> chunk(new unsigned char[bytes > 0 ? bytes : 1]);
    if (bytes > 0) std::memcpy(chunk.get(), data + 1, bytes);

    // The stated size: the buffer's own, less than it, negative, or with no buffer at all.
    intptr_t stated = static_cast<intptr_t>(bytes);
    void* pointer = chunk.get();
    switch (mode % 4) {
        case 1:
            stated = static_cast<intptr_t>(bytes) - (mode >> 2);
            break;
        case 2:
            stated = -static_cast<intptr_t>(mode) - 1;
            break;
        case 3:
            pointer = nullptr;
            break;
        default:
            break;
    }
    if (stated > static_cast<intptr_t>(bytes)) stated = static_cast<intptr_t>(bytes);

    AEffect* effect = VSTPluginMain(nullptr);
    FUZZ_CHECK(effect != nullptr);
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, 8000.0f);  // small memories keep runs fast
    dispatch(effect, effOpen);
    dispatch(effect, effSetChunk, 0, stated, pointer);

    // Accepted: each knob is the stored value clamped to 0..1 (NaN leaves the knob at home).
    // Ignored: every knob stays at home.
    const bool accepted = pointer != nullptr && stated >= 32;
    for (int32_t k = 0; k < 8; ++k) {
        float expected = 0.5f;
        if (accepted) {
            const float stored = littleEndianFloat(chunk.get() + 4 * k);
            expected = stored != stored ? 0.5f : (stored < 0.0f ? 0.0f : (stored > 1.0f ? 1.0f : stored));
        }
        FUZZ_CHECK(effect->getParameter(effect, k) == expected);
    }

    // What it saves now reads back the same into a fresh instance.
    void* saved = nullptr;
    FUZZ_CHECK(dispatch(effect, effGetChunk, 0, 0, &saved) == 32 && saved != nullptr);
    unsigned char copy[32];
    std::memcpy(copy, saved, 32);
    AEffect* fresh = VSTPluginMain(nullptr);
    FUZZ_CHECK(fresh != nullptr);
    dispatch(fresh, effSetChunk, 0, 32, copy);
    for (int32_t k = 0; k < 8; ++k) FUZZ_CHECK(fresh->getParameter(fresh, k) == effect->getParameter(effect, k));
    dispatch(fresh, effClose);

    checkKnobsInRange(effect);
    checkAudioIsSound(effect, 64);
    dispatch(effect, effClose);
    return 0;
}
