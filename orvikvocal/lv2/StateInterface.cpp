/*
 * Saves the engine's knobs as one chunk property and reads them back through the functions the
 * host passes in. Both directions use the key and type that instantiate put in the instance.
 * Restoring changes the engine but leaves appliedKnobPorts alone, so a port already applied does
 * not override the restored knob until its value changes.
 */
#include "orvikvocal/lv2/StateInterface.h"

#include "orvikvocal/lv2/Lv2Instance.h"
#include "orvikvocal/plugin/StateChunk.h"

namespace orvik::lv2 {

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                           const LV2_Feature* const*) {
    try {
        auto* instance = static_cast<Lv2Instance*>(handle);
        if (instance == nullptr || store == nullptr) return LV2_STATE_ERR_UNKNOWN;
        unsigned char chunk[kChunkSize];
        writeStateChunk(instance->core.engine, chunk);
        // Plain little-endian bytes: the same on every machine, valid without this instance.
        return store(state, instance->chunkKey, chunk, sizeof chunk, instance->chunkType,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                              const LV2_Feature* const*) {
    try {
        auto* instance = static_cast<Lv2Instance*>(handle);
        if (instance == nullptr || retrieve == nullptr) return LV2_STATE_ERR_UNKNOWN;
        size_t size = 0;
        uint32_t type = 0;
        uint32_t flags = 0;
        const void* chunk = retrieve(state, instance->chunkKey, &size, &type, &flags);
        if (chunk == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
        if (type != instance->chunkType) return LV2_STATE_ERR_BAD_TYPE;
        // Limited before the cast, so a huge size cannot turn negative. A size of 40 becomes 32,
        // while 20 stays 20 and readStateChunk refuses it.
        const auto readable = static_cast<intptr_t>(size < kChunkSize ? size : kChunkSize);
        return readStateChunk(instance->core.engine, chunk, readable) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

}  // namespace orvik::lv2
