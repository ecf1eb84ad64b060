/*
 * Plays the host's part for a VST3 plugin inside the test process. A Module loads the binary and
 * fetches its factory; a Plugin creates the factory's first class, asks that object for its
 * processor and controller, and drives it through start, process and stop. The other classes are
 * what a host hands to a plugin: streams, parameter queues, an edit handler and the host
 * application. Failures are kept as an error text or null pointers instead of being thrown. A
 * Module must outlive its Plugins, as their code lives in the library it unloads.
 */
#include "Vst3TestHost.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "pluginterfaces/vst/ivsthostapplication.h"

namespace vst3host {

using orvik::vst3::answerQuery;
using orvik::vst3::OfferedInterface;

// ---- MemoryStream ----

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj) {
    const OfferedInterface offers[] = {{&FUnknown_iid, this}, {&IBStream_iid, this}};
    return answerQuery(iid, obj, offers);
}

// Gives at most what is left and, if maxPerRead is set, at most that much, and still returns
// kResultOk, so callers must go by numBytesRead. With 33 bytes and a limit of 7, repeated reads
// return 7, 7, 7, 7, 5 and then 0.
tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    const int64 left = static_cast<int64>(bytes.size()) - position;
    int64 count = std::max<int64>(0, std::min<int64>(numBytes, left));
    if (maxPerRead > 0) count = std::min<int64>(count, maxPerRead);
    if (count > 0) std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(count));
    position += count;
    if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(count);
    return kResultOk;
}

// Overwrites from the position on and grows the buffer only as far as needed: 4 bytes written at
// position 30 of 32 make it 34 long. After a seek past the end, the gap is filled with zeros.
tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytes < 0) return kInvalidArgument;
    const auto end = static_cast<size_t>(position + numBytes);
    if (end > bytes.size()) bytes.resize(end);
    if (numBytes > 0) std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(numBytes));
    position += numBytes;
    if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    // Any mode other than set and current counts from the end.
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : static_cast<int64>(bytes.size());
    // A target before the start is refused and the position kept. One past the end is allowed;
    // reading there gives 0 bytes.
    if (base + pos < 0) return kInvalidArgument;
    position = base + pos;
    if (result != nullptr) *result = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
    // The position is all this call returns, so null is an error here, while the result pointers
    // of read, write and seek may be null.
    if (pos == nullptr) return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

// ---- ParameterChanges ----

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj) {
    const OfferedInterface offers[] = {{&FUnknown_iid, this}, {&Vst::IParameterChanges_iid, this}};
    return answerQuery(iid, obj, offers);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    return index >= 0 && index < used ? &queues[index] : nullptr;
}

// Keeps one queue per id: an id already present gets its queue back, a new one takes the next
// slot. Returns null once kMaxQueues are in use.
Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index) {
    // The out parameter is also the loop counter, so it already holds the right index when a queue
    // is found.
    for (index = 0; index < used; ++index)
        if (queues[index].id == id) return &queues[index];
    if (used == kMaxQueues) return nullptr;
    queues[used].id = id;
    // A slot starts without points, whatever it held before.
    queues[used].count = 0;
    index = used;
    return &queues[used++];
}

void ParameterChanges::add(Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value) {
    int32 index = 0;
    // `index` receives first the queue's index and then the point's, and neither is needed. When
    // the queues or the points are full the change is dropped silently, so a test has to stay
    // within both limits.
    if (Vst::IParamValueQueue* queue = addParameterData(id, index)) queue->addPoint(sampleOffset, value, index);
}

tresult PLUGIN_API ParameterChanges::Queue::queryInterface(const TUID iid, void** obj) {
    const OfferedInterface offers[] = {{&FUnknown_iid, this}, {&Vst::IParamValueQueue_iid, this}};
    return answerQuery(iid, obj, offers);
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) {
    // An index out of range leaves both outputs as they were.
    if (index < 0 || index >= count) return kInvalidArgument;
    sampleOffset = offsets[index];
    value = values[index];
    return kResultOk;
}

// Points are kept in the order they are added, not sorted by offset, so callers add them with
// rising offsets.
tresult PLUGIN_API ParameterChanges::Queue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) {
    if (count == kMaxPoints) return kResultFalse;
    offsets[count] = sampleOffset;
    values[count] = value;
    index = count++;
    return kResultOk;
}

// ---- ComponentHandler ----

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj) {
    const OfferedInterface offers[] = {{&FUnknown_iid, this}, {&Vst::IComponentHandler_iid, this}};
    return answerQuery(iid, obj, offers);
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id) {
    // Edits are logged in the order they arrive, so a test can check the sequence of begin,
    // perform and end. Begin and end carry no value, and 0.0 fills its place.
    edits.push_back({begin, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized) {
    edits.push_back({perform, id, valueNormalized});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id) {
    edits.push_back({end, id, 0.0});
    return kResultOk;
}

// Only the number of requests is kept; the flags are ignored.
tresult PLUGIN_API ComponentHandler::restartComponent(int32) {
    ++restarts;
    return kResultOk;
}

// ---- Module ----

namespace {

class HostApplication final : public Vst::IHostApplication {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        const OfferedInterface offers[] = {{&FUnknown_iid, this}, {&Vst::IHostApplication_iid, this}};
        return answerQuery(iid, obj, offers);
    }
    VST3HOST_UNCOUNTED
    tresult PLUGIN_API getName(Vst::String128 name) override {
        const char text[] = "vst3 test host";
        // Widens the ASCII text character by character; sizeof counts the terminator too, so the
        // name ends properly.
        for (size_t i = 0; i < sizeof text; ++i) name[i] = static_cast<Vst::TChar>(text[i]);
        return kResultOk;
    }
    // This host makes no objects for the plugin: the result is null and the answer kResultFalse.
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override {
        *obj = nullptr;
        return kResultFalse;
    }
};

// One static object serves each Plugin, so it is still there when a component is terminated.
HostApplication hostApplication;

bool endsWith(const std::string& text, const std::string& end) {
    // The length check comes first, since the subtraction would wrap round for a text shorter than
    // the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

using FactoryEntry = IPluginFactory*(PLUGIN_API*)();
using ModuleEntryCall = bool (*)(void*);  // Linux's ModuleEntry
using ModuleCall = bool (*)();            // ModuleExit, InitDll, ExitDll

}  // namespace

// Turns a bundle folder into the path of the binary inside it: on Linux "out/Strip.vst3/" becomes
// "out/Strip.vst3/Contents/x86_64-linux/Strip.so". Trailing slashes go first, or the name after
// the last slash would be empty.
std::string binaryInBundle(const std::string& bundle) {
    std::string path = bundle;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    const size_t slash = path.find_last_of("/\\");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (!endsWith(name, ".vst3")) return path;  // the binary itself
    // Takes off the five characters of ".vst3".
    name.resize(name.size() - 5);
#if defined(_WIN32)
    return path + "\\Contents\\x86_64-win\\" + name + ".vst3";
#else
    return path + "/Contents/x86_64-linux/" + name + ".so";
#endif
}

Module::Module(const std::string& bundle) : binary(binaryInBundle(bundle)) {
#if defined(_WIN32)
    // A Windows bundle folder and its binary have the same name; only the binary is a file.
    const DWORD attributes = GetFileAttributesA(bundle.c_str());
    // If the given path is itself a file, it is loaded directly instead of the path derived from
    // it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) binary = bundle;
    HMODULE dll = LoadLibraryA(binary.c_str());
    if (dll == nullptr) {
        error = "LoadLibrary(" + binary + ") failed, error " + std::to_string(GetLastError());
        return;
    }
    handle = dll;
    auto symbol = [dll](const char* name) { return reinterpret_cast<void*>(GetProcAddress(dll, name)); };
    const auto load = reinterpret_cast<ModuleCall>(symbol("InitDll"));
    // InitDll may be missing on Windows, whereas ModuleEntry is required on Linux.
    if (load != nullptr && !load()) error = "InitDll failed";
#else
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a test; RTLD_LOCAL
    // keeps the module's symbols from being used by libraries loaded later.
    handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror may return null, and adding a null pointer to a string is undefined.
        const char* why = dlerror();
        error = "dlopen(" + binary + "): " + (why != nullptr ? why : "?");
        return;
    }
    auto symbol = [this](const char* name) { return dlsym(handle, name); };
    const auto load = reinterpret_cast<ModuleEntryCall>(symbol("ModuleEntry"));
    if (load == nullptr || !load(handle)) error = "ModuleEntry missing or failed";
#endif
    const auto entry = reinterpret_cast<FactoryEntry>(symbol("GetPluginFactory"));
    if (entry == nullptr) {
        error = "no GetPluginFactory in " + binary;
        return;
    }
    // The factory is asked for only after the module's own start-up call has succeeded.
    if (error.empty()) factory = entry();
    if (factory == nullptr && error.empty()) error = "GetPluginFactory returned null";
}

// Undoes the constructor backwards. The factory goes first, since its code is in the library; then
// the module's exit function runs, and the library is unloaded last.
Module::~Module() {
    if (factory != nullptr) factory->release();
    if (handle == nullptr) return;
#if defined(_WIN32)
    auto* dll = static_cast<HMODULE>(handle);
    if (const auto unload = reinterpret_cast<ModuleCall>(reinterpret_cast<void*>(GetProcAddress(dll, "ExitDll"))))
        unload();
    FreeLibrary(dll);
#else
    if (const auto unload = reinterpret_cast<ModuleCall>(dlsym(handle, "ModuleExit"))) unload();
    dlclose(handle);
#endif
}

// Returns sixteen zero bytes if there is no factory or it has no first class.
std::array<unsigned char, 16> firstClassId(const Module& module) {
    std::array<unsigned char, 16> id{};
    PClassInfo info{};
    if (module.factory != nullptr && module.factory->getClassInfo(0, &info) == kResultOk)
        std::memcpy(id.data(), info.cid, id.size());
    return id;
}

// ---- Plugin ----

Plugin::Plugin(const Module& module) {
    // Each step that fails ends the constructor and leaves the pointers not yet reached at null.
    if (module.factory == nullptr) return;
    PClassInfo info{};
    if (module.factory->getClassInfo(0, &info) != kResultOk) return;
    void* object = nullptr;
    // The ids are 16 raw bytes, not text; the casts only fit them to the parameter type.
    if (module.factory->createInstance(reinterpret_cast<FIDString>(info.cid),
                                       reinterpret_cast<FIDString>(Vst::IComponent_iid), &object) != kResultOk)
        return;
    component = static_cast<Vst::IComponent*>(object);
    if (component->initialize(&hostApplication) != kResultOk) return;
    // Processor and controller are asked from the component itself, so one object may stand behind
    // all three pointers. Each successful query adds a reference, which the destructor gives back.
    if (component->queryInterface(Vst::IAudioProcessor_iid, &object) == kResultOk)
        processor = static_cast<Vst::IAudioProcessor*>(object);
    if (component->queryInterface(Vst::IEditController_iid, &object) == kResultOk) {
        controller = static_cast<Vst::IEditController*>(object);
        controller->setComponentHandler(&handler);
    }
}

Plugin::~Plugin() {
    stop();
    if (controller != nullptr) {
        // The handler is a member and dies with this object, so the controller must let go of it
        // first.
        controller->setComponentHandler(nullptr);
        controller->release();
    }
    if (processor != nullptr) processor->release();
    if (component != nullptr) {
        // terminate pairs with initialize and has to come before the component's last reference is
        // given up.
        component->terminate();
        component->release();
    }
}

// Follows the order VST3 asks for: set up while inactive, then activate, then start processing. To
// change the rate, call stop first.
bool Plugin::start(double sampleRate, int32 maxBlock) {
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate};
    if (processor->setupProcessing(setup) != kResultOk) return false;
    if (component->setActive(true) != kResultOk) return false;
    // Set before setProcessing, so that stop also deactivates the component if that last step
    // fails.
    active = true;
    return processor->setProcessing(true) == kResultOk;
}

void Plugin::stop() {
    // Makes a second call harmless, such as the destructor's after a test's own stop. It also
    // covers a Plugin that was never started, whose processor may be null.
    if (!active) return;
    processor->setProcessing(false);
    component->setActive(false);
    active = false;
}

tresult Plugin::process(const float* in0, const float* in1, float* out0, float* out1, int32 frames,
                        Vst::IParameterChanges* changes) {
    // The bus structure takes non-const pointers even for inputs. in0 and in1 may be the same
    // buffers as out0 and out1 for processing in place.
    float* inputs[2] = {const_cast<float*>(in0), const_cast<float*>(in1)};
    float* outputs[2] = {out0, out1};
    Vst::AudioBusBuffers inputBus{};
    inputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputs;
    Vst::AudioBusBuffers outputBus{};
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = outputs;
    // What is not set below, such as events and output parameter changes, stays null.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = changes;
    return processor->process(data);
}

std::vector<unsigned char> Plugin::state() {
    MemoryStream stream;
    // An empty result means that the component refused.
    if (component->getState(&stream) != kResultOk) return {};
    return stream.bytes;
}

tresult Plugin::setState(const std::vector<unsigned char>& bytes, int32 maxPerRead) {
    // The stream is local, so a caller who needs the read position afterwards must make its own.
    MemoryStream stream(bytes, maxPerRead);
    return component->setState(&stream);
}

// Reads the values through the controller and narrows them to float, the form in which the tests
// keep their knobs.
std::array<float, 8> Plugin::knobs() {
    std::array<float, 8> values{};
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<float>(controller->getParamNormalized(static_cast<Vst::ParamID>(k)));
    return values;
}

}  // namespace vst3host
