#pragma once

// A small VST3 host for tests, on the raw interfaces: loads a bundle the way hosts do (the binary
// for this platform inside it, the platform's load call, GetPluginFactory), creates instances of
// its first class and drives them, and supplies the host-side objects the interfaces ask for.
// Nothing here allocates while an instance processes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "orvikvocal/vst3/Interfaces.h"

namespace vst3host {

using namespace Steinberg;

// A host object whose lifetime the test manages: reference counts are not kept.
#define VST3HOST_UNCOUNTED                            \
    uint32 PLUGIN_API addRef() override { return 1; } \
    uint32 PLUGIN_API release() override { return 1; }

// A stream over bytes in memory. `maxPerRead` (0: no limit) hands out at most that many bytes per
// read call, as some hosts' streams do.
class MemoryStream final : public IBStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<unsigned char> bytes, int32 maxPerRead = 0)
        : bytes(std::move(bytes)), maxPerRead(maxPerRead) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    VST3HOST_UNCOUNTED
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell(int64* pos) override;

    std::vector<unsigned char> bytes;
    int64 position = 0;
    int32 maxPerRead = 0;
};

// One block's parameter changes: up to kMaxQueues queues of up to kMaxPoints points each, in
// storage of fixed size.
class ParameterChanges final : public Vst::IParameterChanges {
public:
    static constexpr int32 kMaxQueues = 16;
    static constexpr int32 kMaxPoints = 8;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    VST3HOST_UNCOUNTED
    int32 PLUGIN_API getParameterCount() override { return used; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override;

    // Adds a point to the queue of `id`, opening the queue if needed.
    void add(Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value);
    void clear() { used = 0; }

private:
    class Queue final : public Vst::IParamValueQueue {
    public:
        tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
        VST3HOST_UNCOUNTED
        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return count; }
        tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
        tresult PLUGIN_API addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override;

        Vst::ParamID id = 0;
        int32 count = 0;
        int32 offsets[kMaxPoints] = {};
        Vst::ParamValue values[kMaxPoints] = {};
    };

    Queue queues[kMaxQueues];
    int32 used = 0;
};

// The component handler: every edit notification, in order.
class ComponentHandler final : public Vst::IComponentHandler {
public:
    enum Kind { begin, perform, end };
    struct Edit {
        Kind kind;
        Vst::ParamID id;
        Vst::ParamValue value;  // perform only
        bool operator==(const Edit& other) const {
            return kind == other.kind && id == other.id && value == other.value;
        }
    };

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    VST3HOST_UNCOUNTED
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override;
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit(Vst::ParamID id) override;
    tresult PLUGIN_API restartComponent(int32 flags) override;

    std::vector<Edit> edits;
    int32 restarts = 0;
};

// The module, loaded from its bundle (or the binary inside it), until unload.
class Module {
public:
    // Loads it; on failure factory is null and error says why.
    explicit Module(const std::string& bundle);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    IPluginFactory* factory = nullptr;
    std::string binary;
    std::string error;

private:
    void* handle = nullptr;
};

// Where a bundle keeps its binary for this platform.
std::string binaryInBundle(const std::string& bundle);

// One instance of the module's first class, initialised, with its processor and controller.
class Plugin {
public:
    explicit Plugin(const Module& module);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool valid() const { return component != nullptr && processor != nullptr && controller != nullptr; }

    // setupProcessing (32-bit float, realtime), setActive(true), setProcessing(true).
    bool start(double sampleRate, int32 maxBlock);
    // setProcessing(false), setActive(false).
    void stop();
    // One block through stereo buffers (a null pointer is passed as it is); `changes` may be null.
    tresult process(const float* in0, const float* in1, float* out0, float* out1, int32 frames,
                    Vst::IParameterChanges* changes = nullptr);

    std::vector<unsigned char> state();
    tresult setState(const std::vector<unsigned char>& bytes, int32 maxPerRead = 0);
    std::array<float, 8> knobs();

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    ComponentHandler handler;

private:
    bool active = false;
};

// The class ID of a module's first class.
std::array<unsigned char, 16> firstClassId(const Module& module);

}  // namespace vst3host
