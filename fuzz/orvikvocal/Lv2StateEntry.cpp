// The LV2 state (state:interface restore), through lv2_descriptor as the module exports it: the
// chunk property handed over with the input's bytes, or with another type, or missing. Taken: an
// atom:Chunk of 32 bytes or more, read as the VST 2.4 chunk is (each value clamped, a NaN leaves
// its knob alone); anything else changes nothing.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "FuzzedPlugin.h"
#include "StateEntries.h"
#include "orvikvocal/lv2/PortMap.h"
#include "orvikvocal/lv2/StateInterface.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace fuzzing {

namespace {

using orvik::lv2::kKnobPorts;

struct UridMap {
    std::vector<std::string> uris;
    LV2_URID_Map record{this, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                            auto& uris = static_cast<UridMap*>(handle)->uris;
                            for (size_t i = 0; i < uris.size(); ++i)
                                if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
                            uris.emplace_back(uri);
                            return static_cast<LV2_URID>(uris.size());
                        }};
    LV2_URID map(const char* uri) { return record.map(this, uri); }
};

// How the host hands the property over: readPattern bit 6 another type, bit 7 no property at all.
struct Retrieval {
    const HostileState* state;
    LV2_URID key;
    LV2_URID type;
};

const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    const auto& r = *static_cast<const Retrieval*>(handle);
    if (key != r.key || (r.state->readPattern & 0x80)) return nullptr;
    *size = r.state->size;
    *type = r.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return r.state->bytes;
}

LV2_State_Status store(LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
    auto& bytes = *static_cast<std::vector<uint8_t>*>(handle);
    const auto* from = static_cast<const uint8_t*>(value);
    bytes.assign(from, from + size);
    return LV2_STATE_SUCCESS;
}

class Instance {
public:
    explicit Instance(UridMap& map) : map(map) {
        features[0] = {LV2_URID__map, &map.record};
        descriptor = lv2_descriptor(0);
        FUZZ_CHECK(descriptor != nullptr);
        handle = descriptor->instantiate(descriptor, 8000.0, "", featureList);  // small memories keep runs fast
        FUZZ_CHECK(handle != nullptr);
        state = static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
        FUZZ_CHECK(state != nullptr);
        for (uint32_t k = 0; k < kKnobPorts; ++k) {
            ports[k] = kKnobsBefore[k];
            descriptor->connect_port(handle, k, &ports[k]);
        }
        descriptor->connect_port(handle, orvik::lv2::kEnabledPort, &enabled);
        descriptor->activate(handle);
        descriptor->run(handle, 0);  // the ports' knobs land
    }
    ~Instance() {
        descriptor->deactivate(handle);
        descriptor->cleanup(handle);
    }

    std::vector<uint8_t> saved() const {
        std::vector<uint8_t> bytes;
        FUZZ_CHECK(state->save(handle, store, &bytes, 0, featureList) == LV2_STATE_SUCCESS);
        FUZZ_CHECK(bytes.size() == 32);
        return bytes;
    }

    bool restore(const HostileState& input, bool otherType) const {
        const Retrieval r{&input, map.map(orvik::lv2::kStateChunkKey),
                          map.map(otherType ? LV2_ATOM__String : LV2_ATOM__Chunk)};
        return state->restore(handle, retrieve, const_cast<Retrieval*>(&r), 0, featureList) == LV2_STATE_SUCCESS;
    }

    // Runs a short block with the ports as they were; the strip must sound sane.
    void checkSound() {
        float left[64], right[64], outLeft[64], outRight[64];
        for (int i = 0; i < 64; ++i) {
            left[i] = 0.8f * static_cast<float>(std::sin(0.07 * i));
            right[i] = (i % 31 == 0) ? 1.0f : -0.1f;
        }
        descriptor->connect_port(handle, orvik::lv2::kAudioInLeftPort, left);
        descriptor->connect_port(handle, orvik::lv2::kAudioInRightPort, right);
        descriptor->connect_port(handle, orvik::lv2::kAudioOutLeftPort, outLeft);
        descriptor->connect_port(handle, orvik::lv2::kAudioOutRightPort, outRight);
        descriptor->run(handle, 64);
        for (int i = 0; i < 64; ++i)
            FUZZ_CHECK(std::isfinite(outLeft[i]) && std::fabs(outLeft[i]) <= 1.2f && std::isfinite(outRight[i]) &&
                       std::fabs(outRight[i]) <= 1.2f);
    }

private:
    UridMap& map;
    LV2_Feature features[1];
    const LV2_Feature* featureList[2] = {&features[0], nullptr};
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;
    float ports[kKnobPorts];
    float enabled = 1.0f;
};

}  // namespace

void feedLv2State(const HostileState& state) {
    UridMap map;
    Instance instance(map);
    const std::vector<uint8_t> before = instance.saved();

    const bool otherType = (state.readPattern & 0x40) != 0;
    const bool present = (state.readPattern & 0x80) == 0;
    const bool accepted = instance.restore(state, otherType);
    FUZZ_CHECK(accepted == (present && !otherType && state.size >= 32));

    std::vector<uint8_t> after = instance.saved();
    for (int k = 0; k < 8; ++k) {
        float expected = littleEndianFloat(before.data() + 4 * k);
        if (accepted) {
            const float stored = littleEndianFloat(state.bytes + 4 * k);
            if (stored == stored) expected = stored < 0.0f ? 0.0f : (stored > 1.0f ? 1.0f : stored);
        }
        const float now = littleEndianFloat(after.data() + 4 * k);
        FUZZ_CHECK(std::memcmp(&now, &expected, 4) == 0);
    }

    // The host's ports, unchanged since, do not undo the restored knobs.
    instance.checkSound();
    FUZZ_CHECK(instance.saved() == after);

    // What it saves now loads into a fresh instance, whole.
    Instance fresh(map);
    HostileState again;
    again.bytes = after.data();
    again.size = after.size();
    FUZZ_CHECK(fresh.restore(again, false));
    FUZZ_CHECK(fresh.saved() == after);
}

}  // namespace fuzzing
