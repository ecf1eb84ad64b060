// The VST3 component state (IComponent::setState), through GetPluginFactory as the module exports
// it, from a stream that hands the bytes over in pieces of the input's choosing and may fail or
// claim more than it read. Taken: our own 33-byte state, a bare chunk of 32 bytes or more, or the
// chunk in a VST 2 program or bank record of this effect; anything else changes nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "FuzzedPlugin.h"
#include "StateEntries.h"
#include "orvikvocal/vst3/Interfaces.h"

// Loads one fuzz input into a new plug-in instance through setState, then checks the knobs and the
// state saved afterwards. feedVst3Stream drives it: an Instance gets known knob values and is
// saved through a SavedState, then a Stream plays the host's side of the load, with the piece
// sizes and faults coded in readPattern and faultAt. isOwnState picks out the inputs that must be
// accepted. The state saved after the load goes into a second Instance, and at the end the first
// one processes a block of audio.
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace fuzzing {

namespace {

using namespace Steinberg;

// The two-bit field in readPattern can also hold 3, which has no name here: read then delivers
// normally, while isOwnState still counts it as a possible fault and so demands nothing for an
// early faultAt.
enum Fault { none = 0, readError = 1, overstatedCount = 2 };

// Counts are not kept: each stream lives on the stack of the call that uses it.
class Stream final : public IBStream {
public:
    explicit Stream(const HostileState& state) : state(state) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr) return kInvalidArgument;
        const bool known = orvik::vst3::sameIid(iid, FUnknown_iid) || orvik::vst3::sameIid(iid, IBStream_iid);
        *obj = known ? this : nullptr;
        return known ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        // A negative count would turn into a huge size_t in the min below, so it has to stop here.
        FUZZ_CHECK(numBytes >= 0 && buffer != nullptr);
        const int fault = (state.readPattern >> 4) & 3;
        const uint32_t call = calls++;
        if (numBytesRead != nullptr) *numBytesRead = 0;
        // The fault is tested only where a call starts, so a piece that begins before faultAt may
        // run past it. With faultAt 10 and pieces of 8, the calls at positions 0 and 8 succeed and
        // the one at 16 fails.
        if (fault != none && position >= state.faultAt) {
            if (fault == readError) return kResultFalse;
            if (fault == overstatedCount) {
                if (numBytesRead != nullptr) *numBytesRead = numBytes + 1;  // claims more than there was room for
                return kResultOk;
            }
        }
        size_t piece = 1 + (state.readPattern & 7);
        // Unsigned multiplication wraps, and the shift keeps the top six bits, 0 to 63. The first
        // three calls get pieces of at most 40, 16 and 55 bytes. Counting from call + 1 keeps the
        // first product from being zero.
        if (state.readPattern & 8)
            piece = 1 + (((call + 1) * 2654435761u ^ state.readPattern * 40503u) >> 26);  // 1..64
        // The last term keeps position from passing state.size, so the subtraction cannot wrap. At
        // the end n is 0 and the call still succeeds, which is how the reader learns that the
        // stream is over.
        const size_t n = std::min({static_cast<size_t>(numBytes), piece, state.size - position});
        if (n > 0) std::memcpy(buffer, state.bytes + position, n);
        position += n;
        if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API write(void*, int32, int32*) override { return kNotImplemented; }
    // With no seek, setState must be able to take the plug-in's own state by reading forward only.
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos != nullptr) *pos = static_cast<int64>(position);
        return kResultOk;
    }

    const HostileState& state;
    size_t position = 0;
    uint32_t calls = 0;
};

class SavedState final : public IBStream {
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        if (obj != nullptr) *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void*, int32, int32*) override { return kNotImplemented; }
    // Appends, so getState may save in one write or in several.
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
        FUZZ_CHECK(numBytes >= 0);
        const auto* from = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), from, from + numBytes);
        if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell(int64*) override { return kNotImplemented; }

    std::vector<uint8_t> bytes;
};

// The cast goes through void*, so Interface must be the very type that iid names. The pointer
// stays valid only as long as the object's owner keeps its own reference.
template <typename Interface>
Interface* query(FUnknown* object, const TUID iid) {
    void* found = nullptr;
    FUZZ_CHECK(object->queryInterface(iid, &found) == kResultOk && found != nullptr);
    auto* typed = static_cast<Interface*>(found);
    typed->release();  // the instance holds the one reference that matters
    return typed;
}

struct Instance {
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;

    Instance() {
        IPluginFactory* factory = GetPluginFactory();
        FUZZ_CHECK(factory != nullptr);
        PClassInfo info{};
        FUZZ_CHECK(factory->getClassInfo(0, &info) == kResultOk);
        void* object = nullptr;
        FUZZ_CHECK(factory->createInstance(reinterpret_cast<FIDString>(info.cid),
                                           reinterpret_cast<FIDString>(Vst::IComponent_iid), &object) == kResultOk);
        factory->release();
        component = static_cast<Vst::IComponent*>(object);
        FUZZ_CHECK(component->initialize(nullptr) == kResultOk);
        // Both interfaces are asked of the component itself, so knobs set through the controller
        // are expected in the component's saved state without any message passing between two
        // objects.
        controller = query<Vst::IEditController>(component, Vst::IEditController_iid);
        processor = query<Vst::IAudioProcessor>(component, Vst::IAudioProcessor_iid);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 64, 8000.0};  // small memories keep runs fast
        FUZZ_CHECK(processor->setupProcessing(setup) == kResultOk);
    }
    // Only the component is released: query has already given back the references for controller
    // and processor.
    ~Instance() {
        component->terminate();
        component->release();
    }

    std::vector<uint8_t> saved() const {
        SavedState out;
        FUZZ_CHECK(component->getState(&out) == kResultOk);
        return out.bytes;
    }

    void knobs(float (&values)[8]) const {
        // A float widened to double and narrowed again keeps its bits, so the values can be
        // compared with kKnobsBefore by memcmp.
        for (Vst::ParamID k = 0; k < 8; ++k) values[k] = static_cast<float>(controller->getParamNormalized(k));
    }
};

// What surely is taken: our own state, 32 knob values in 0..1 and a bypass byte, with no fault
// before its end.
bool isOwnState(const HostileState& state) {
    // The size is tested first, so that byte 32 exists when it is read. A false result does not
    // mean that the load must be refused: a bare chunk of 40 bytes ends up here too.
    if (state.size != 33 || state.bytes[32] > 1) return false;
    const int fault = (state.readPattern >> 4) & 3;
    if (fault != none && state.faultAt < 33) return false;
    for (int k = 0; k < 8; ++k) {
        float value = 0.0f;
        std::memcpy(&value, state.bytes + 4 * k, 4);  // little-endian hosts only
        // Written as a negated range so that a NaN, which fails both comparisons, is turned down
        // as well.
        if (!(value >= 0.0f && value <= 1.0f)) return false;
    }
    return true;
}

void checkSound(const Instance& instance) {
    float left[64], right[64];
    for (int i = 0; i < 64; ++i) {
        left[i] = 0.8f * static_cast<float>(std::sin(0.07 * i));
        right[i] = (i % 31 == 0) ? 1.0f : -0.1f;
    }
    float* channels[2] = {left, right};
    Vst::AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = 64;
    data.numInputs = 1;
    data.numOutputs = 1;
    // Input and output share one bus, so the block is processed in place and the loop at the end
    // reads the results from the same arrays. The input peaks at 1.0, so a signal passed through
    // unchanged also meets the 1.2 limit.
    data.inputs = &bus;
    data.outputs = &bus;
    FUZZ_CHECK(instance.component->setActive(true) == kResultOk);
    FUZZ_CHECK(instance.processor->setProcessing(true) == kResultOk);
    FUZZ_CHECK(instance.processor->process(data) == kResultOk);
    instance.processor->setProcessing(false);
    instance.component->setActive(false);
    for (int i = 0; i < 64; ++i)
        FUZZ_CHECK(std::isfinite(left[i]) && std::fabs(left[i]) <= 1.2f && std::isfinite(right[i]) &&
                   std::fabs(right[i]) <= 1.2f);
}

}  // namespace

void feedVst3Stream(const HostileState& state) {
    const Instance instance;
    for (Vst::ParamID k = 0; k < 8; ++k)
        FUZZ_CHECK(instance.controller->setParamNormalized(k, kKnobsBefore[k]) == kResultOk);
    const std::vector<uint8_t> before = instance.saved();

    Stream source(state);
    const bool accepted = instance.component->setState(&source) == kResultOk;
    FUZZ_CHECK(source.position <= state.size);
    // Checked in one direction only: other inputs may be accepted or refused, and the branches
    // below hold each outcome to its own rules.
    if (isOwnState(state)) FUZZ_CHECK(accepted);

    float after[8];
    instance.knobs(after);
    const std::vector<uint8_t> savedAfter = instance.saved();
    FUZZ_CHECK(savedAfter.size() == 33);
    if (accepted) {
        // Compares bits, not values, so a knob stored as negative zero, which isOwnState lets
        // through, must also come back unchanged.
        if (isOwnState(state)) FUZZ_CHECK(std::memcmp(savedAfter.data(), state.bytes, 33) == 0);
    } else {
        FUZZ_CHECK(std::memcmp(after, kKnobsBefore, sizeof after) == 0);
        FUZZ_CHECK(savedAfter == before);
    }
    for (float value : after) FUZZ_CHECK(value >= 0.0f && value <= 1.0f);

    // What it saves now loads into a fresh instance, whole.
    const Instance fresh;
    // The default readPattern of 0 means one byte per call and no fault, so this reload also
    // covers the slowest delivery. The bytes are borrowed from savedAfter, which must outlive the
    // stream.
    HostileState again;
    again.bytes = savedAfter.data();
    again.size = savedAfter.size();
    Stream copy(again);
    FUZZ_CHECK(fresh.component->setState(&copy) == kResultOk);
    FUZZ_CHECK(fresh.saved() == savedAfter);

    checkSound(instance);
}

}  // namespace fuzzing
