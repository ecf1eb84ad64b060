/*
 * Plays the host side of a CLAP session so that tests can drive a plug-in through ordinary C++
 * objects. The module path has to be set before the entry is first asked for, because the module
 * is loaded once and kept until exit. The host record and the event and stream tables carry a
 * pointer back to the object that owns them, and captureless callbacks recover their state from
 * it. ClapPlugin gets the factory from the entry, creates an instance on a TestHost and tracks
 * activation and processing so that teardown runs in order. Setup problems become non-fatal gtest
 * failures and leave null pointers behind.
 */
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "LoadedLibrary.h"

namespace claptest {

namespace {

// A function-local static is built on first use, so the path can be set without depending on the
// initialisation order of other statics.
std::string& modulePath() {
    static std::string path;
    return path;
}

// The module stays loaded for the whole test run, as in a host that keeps what it scanned; the
// entry's deinit runs before it is unloaded at exit.
struct Module {
    explicit Module(const std::string& path) : library(path) {
        if (!library.loaded()) return;
        entry = static_cast<const clap_plugin_entry*>(library.symbol("clap_entry"));
        // The version is checked before init is looked at, since the rest of the entry can only be
        // relied on for a compatible version. An early return leaves initialised false, which also
        // keeps the destructor from calling deinit.
        if (entry == nullptr || !clapVersionIsCompatible(entry->clap_version) || entry->init == nullptr) return;
        initialised = entry->init(path.c_str());
    }
    ~Module() {
        if (initialised && entry->deinit != nullptr) entry->deinit();
    }
    // Members are destroyed after the destructor's body, so the library is still mapped while
    // deinit, which is code inside it, runs.
    LoadedLibrary library;
    const clap_plugin_entry* entry = nullptr;
    bool initialised = false;
};

// The path is read on the first call; setting another one later changes what clapModulePath()
// reports but not which module is loaded.
const Module& module() {
    static const Module loaded(modulePath());
    return loaded;
}

}  // namespace

void setClapModulePath(const std::string& path) { modulePath() = path; }
const std::string& clapModulePath() { return modulePath(); }

const clap_plugin_entry* clapEntry() {
    const Module& m = module();
    if (!m.library.loaded()) {
        ADD_FAILURE() << m.library.error();
        return nullptr;
    }
    // entry can be non-null here although its version did not match or its init failed, so
    // initialised is the flag to test.
    if (!m.initialised) {
        ADD_FAILURE() << "no clap_entry, or its init failed, in " << modulePath();
        return nullptr;
    }
    return m.entry;
}

const clap_plugin_factory* clapFactory() {
    const clap_plugin_entry* entry = clapEntry();
    // clapEntry() has already reported the reason, so no second failure is added.
    if (entry == nullptr) return nullptr;
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr) ADD_FAILURE() << "no plug-in factory";
    return factory;
}

// --- TestHost ---------------------------------------------------------------------------------------

TestHost::TestHost(HostOffer offer) : offer(offer), mainThread(std::this_thread::get_id()) {
    record.clap_version = kClapVersion;
    // Callbacks find this object through host_data, so it has to stay at one address while the
    // plug-in holds the record.
    record.host_data = this;
    record.name = "OrvikVocal CLAP test host";
    record.vendor = "tests";
    record.url = "";
    record.version = "1";
    record.get_extension = getExtension;
    // Restart, process and callback requests are accepted and dropped; nothing is called back in
    // response.
    record.request_restart = [](const clap_host*) {};
    record.request_process = [](const clap_host*) {};
    record.request_callback = [](const clap_host*) {};
}

const void* CLAP_ABI TestHost::getExtension(const clap_host* host, const char* id) {
    // The tables are static because the plug-in may keep the pointers. They hold no state of their
    // own, so all TestHosts share them and of(h) finds the right one.
    static const clap_host_params params = {
        [](const clap_host* h, uint32_t flags) { of(h).rescans.push_back(flags); },
        [](const clap_host*, clap_id, uint32_t) {},
        [](const clap_host* h) { ++of(h).flushRequests; },
    };
    // A default-constructed thread id matches no running thread, so the audio-thread answer is
    // false everywhere until a test sets audioThread.
    static const clap_host_thread_check threadCheck = {
        [](const clap_host* h) { return std::this_thread::get_id() == of(h).mainThread; },
        [](const clap_host* h) { return std::this_thread::get_id() == of(h).audioThread; },
    };
    // Registering a negative or known descriptor fails, and so does modifying or unregistering an
    // unknown one, so unbalanced calls show up as false results.
    static const clap_host_posix_fd_support posixFd = {
        [](const clap_host* h, int fd, uint32_t flags) {
            if (fd < 0 || of(h).fds.count(fd) != 0) return false;
            of(h).fds[fd] = flags;
            return true;
        },
        [](const clap_host* h, int fd, uint32_t flags) {
            if (of(h).fds.count(fd) == 0) return false;
            of(h).fds[fd] = flags;
            return true;
        },
        [](const clap_host* h, int fd) { return of(h).fds.erase(fd) == 1; },
    };
    // Ids count up from 7 and are not reused: two timers get 7 and 8, and after 7 is unregistered
    // the next one gets 9.
    static const clap_host_timer_support timer = {
        [](const clap_host* h, uint32_t period, clap_id* id) {
            if (id == nullptr) return false;
            *id = of(h).nextTimer++;
            of(h).timers[*id] = period;
            return true;
        },
        [](const clap_host* h, clap_id id) { return of(h).timers.erase(id) == 1; },
    };
    // The offer is read at each query, so changing it affects later queries but takes back no
    // pointer already given out.
    const HostOffer& offer = of(host).offer;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return offer.params ? &params : nullptr;
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return offer.threadCheck ? &threadCheck : nullptr;
    if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return offer.posixFd ? &posixFd : nullptr;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return offer.timer ? &timer : nullptr;
    return nullptr;
}

// --- Events -----------------------------------------------------------------------------------------

InputEvents::InputEvents() {
    // ctx is left unset here because list() sets it on each call; a copy, such as one in the map
    // given to render(), then refers to its own events.
    record.size = [](const clap_input_events* list) {
        return static_cast<uint32_t>(static_cast<const InputEvents*>(list->ctx)->events.size());
    };
    record.get = [](const clap_input_events* list, uint32_t index) -> const clap_event_header* {
        const auto& events = static_cast<const InputEvents*>(list->ctx)->events;
        return index < events.size() ? &events[index].header : nullptr;
    };
}

void InputEvents::add(uint32_t time, clap_id param, double value) {
    clap_event_param_value event{};
    // The size is that of the whole parameter event, not of the header alone.
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = param;
    // In CLAP, -1 is the wildcard for note, port, channel and key, so the value addresses the
    // parameter as a whole and not one voice.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    events.push_back(event);
}

void InputEvents::addRaw(const clap_event_param_value& event) { events.push_back(event); }

OutputEvents::OutputEvents(size_t capacity) : capacity(capacity) {
    record.ctx = this;
    record.try_push = [](const clap_output_events* list, const clap_event_header* header) {
        auto& self = *static_cast<OutputEvents*>(list->ctx);
        if (header == nullptr || self.events.size() >= self.capacity) return false;
        // The fields are copied because the plug-in's event need not outlive this call. Event
        // types not handled below keep CLAP_INVALID_ID and 0.0.
        Event event{header->type, CLAP_INVALID_ID, 0.0, header->flags};
        if (header->type == CLAP_EVENT_PARAM_VALUE) {
            const auto* value = reinterpret_cast<const clap_event_param_value*>(header);
            event.param = value->param_id;
            event.value = value->value;
        } else if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END) {
            event.param = reinterpret_cast<const clap_event_param_gesture*>(header)->param_id;
        }
        self.events.push_back(event);
        return true;
    };
}

// --- Streams ----------------------------------------------------------------------------------------

MemoryOutStream::MemoryOutStream(uint64_t chunk, int64_t failAt) : chunk(chunk), failAt(failAt) {
    record.ctx = this;
    record.write = [](const clap_ostream* stream, const void* buffer, uint64_t size) -> int64_t {
        auto& self = *static_cast<MemoryOutStream*>(stream->ctx);
        ++self.calls;
        // The limit is tested before a write and does not shorten it. With chunk 10 and failAt 15,
        // two large writes bring the total to 10 and then 20, and the third returns -1. A negative
        // failAt turns this off.
        if (self.failAt >= 0 && static_cast<int64_t>(self.bytes.size()) >= self.failAt) return -1;
        const uint64_t n = std::min(size, self.chunk);
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        self.bytes.insert(self.bytes.end(), bytes, bytes + n);
        return static_cast<int64_t>(n);
    };
}

MemoryInStream::MemoryInStream(std::vector<unsigned char> bytes, uint64_t chunk, int64_t failAt)
    : data(std::move(bytes)), chunk(chunk), failAt(failAt) {
    record.ctx = this;
    record.read = [](const clap_istream* stream, void* buffer, uint64_t size) -> int64_t {
        auto& self = *static_cast<MemoryInStream*>(stream->ctx);
        ++self.calls;
        if (self.failAt >= 0 && static_cast<int64_t>(self.position) >= self.failAt) return -1;
        // The remaining bytes cap the read, so the end of the data gives 0, which is end of
        // stream. With 32 bytes and chunk 5, large reads return 5 six times, then 2, then 0.
        const uint64_t n = std::min<uint64_t>({size, self.chunk, self.data.size() - self.position});
        if (n > 0) std::memcpy(buffer, self.data.data() + self.position, n);
        self.position += n;
        return static_cast<int64_t>(n);
    };
}

// --- ClapPlugin -------------------------------------------------------------------------------------

ClapPlugin::ClapPlugin(TestHost& host) : host(host) {
    const clap_plugin_factory* factory = clapFactory();
    if (factory == nullptr) return;
    const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, 0);
    if (descriptor == nullptr) {
        ADD_FAILURE() << "no descriptor 0";
        return;
    }
    // The plug-in holds the host pointer for its whole life, so the TestHost has to outlive this
    // object.
    instance = factory->create_plugin(factory, host.host(), descriptor->id);
    if (instance == nullptr) {
        ADD_FAILURE() << "create_plugin failed";
        return;
    }
    // CLAP wants destroy even after a failed init. Clearing instance then lets the destructor and
    // the methods that check it return early.
    if (!instance->init(instance)) {
        ADD_FAILURE() << "init failed";
        instance->destroy(instance);
        instance = nullptr;
    }
}

ClapPlugin::~ClapPlugin() {
    if (instance == nullptr) return;
    deactivate();
    instance->destroy(instance);
}

const clap_plugin_params& ClapPlugin::params() const {
    static const clap_plugin_params none{};
    const auto* ext = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    return ext != nullptr ? *ext : none;
}

const clap_plugin_state& ClapPlugin::state() const {
    static const clap_plugin_state none{};
    const auto* ext = extension<clap_plugin_state>(CLAP_EXT_STATE);
    return ext != nullptr ? *ext : none;
}

bool ClapPlugin::activate(double rate, uint32_t maxFrames) {
    if (instance == nullptr || active) return false;
    // The plug-in is told to expect blocks of 1 to maxFrames frames. If it refuses, active stays
    // false and a test may try again.
    active = instance->activate(instance, rate, 1, maxFrames);
    return active;
}

// Stops processing before deactivating, the order CLAP requires. The flags turn a repeated call
// into a no-op, so the destructor can call this after a test has done so.
void ClapPlugin::deactivate() {
    if (instance == nullptr || !active) return;
    if (processing) instance->stop_processing(instance);
    processing = false;
    instance->deactivate(instance);
    active = false;
}

clap_process_status ClapPlugin::process(float* left, float* right, uint32_t frames, const InputEvents* in,
                                        const OutputEvents* out) {
    if (instance == nullptr) return CLAP_PROCESS_ERROR;
    // Processing starts with the first block after activation, so tests need no separate call for
    // it.
    if (!processing) processing = instance->start_processing(instance);
    static const InputEvents noInput;
    const OutputEvents refused(0);  // the plug-in keeps what it wanted to send
    // Input and output buffers both point at this array, which is what makes the block run in
    // place.
    float* channels[2] = {left, right};
    clap_audio_buffer input{channels, nullptr, 2, 0, 0};
    clap_audio_buffer output{channels, nullptr, 2, 0, 0};
    clap_process block{};
    // -1 tells the plug-in that no steady sample clock is available.
    block.steady_time = -1;
    block.frames_count = frames;
    block.audio_inputs = &input;
    block.audio_outputs = &output;
    block.audio_inputs_count = 1;
    block.audio_outputs_count = 1;
    block.in_events = (in != nullptr ? in : &noInput)->list();
    block.out_events = (out != nullptr ? out : &refused)->list();
    return instance->process(instance, &block);
}

// Works on a copy of the input, whose two channels must be equally long. With 1000 frames and
// block 512 the blocks hold 512 and 488 frames, and events under key 1 go with the second, their
// times counted from frame 512.
std::array<std::vector<float>, 2> ClapPlugin::render(const std::array<std::vector<float>, 2>& input, uint32_t block,
                                                     const std::map<size_t, InputEvents>& eventsAt) {
    std::array<std::vector<float>, 2> output = input;
    const size_t frames = input[0].size();
    size_t index = 0;
    for (size_t start = 0; start < frames; start += block, ++index) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(block, frames - start));
        const auto events = eventsAt.find(index);
        process(output[0].data() + start, output[1].data() + start, n,
                events != eventsAt.end() ? &events->second : nullptr);
    }
    return output;
}

double ClapPlugin::value(clap_id param) const {
    double v = -1.0;
    if (!params().get_value(instance, param, &v)) ADD_FAILURE() << "get_value(" << param << ") failed";
    return v;
}

std::array<float, kNumParams> ClapPlugin::values() const {
    std::array<float, kNumParams> result{};
    for (clap_id p = 0; p < kNumParams; ++p) result[p] = static_cast<float>(value(p));
    return result;
}

std::vector<unsigned char> ClapPlugin::save(uint64_t chunk) {
    MemoryOutStream out(chunk);
    if (!state().save(instance, out.stream())) ADD_FAILURE() << "state save failed";
    return out.bytes;
}

// Returns the plug-in's own verdict without adding a failure, unlike save(), so a test can feed it
// data that should be rejected.
bool ClapPlugin::load(const std::vector<unsigned char>& bytes, uint64_t chunk) {
    MemoryInStream in(bytes, chunk);
    return state().load(instance, in.stream());
}

std::vector<unsigned char> chunkOf(const std::array<float, kNumParams>& values) {
    std::vector<unsigned char> bytes(4 * kNumParams);
    for (uint32_t k = 0; k < kNumParams; ++k) {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[k], 4);
        // Shifting the bits out gives little-endian order on any machine: 1.0f, with bits
        // 0x3F800000, becomes 00 00 80 3F.
        for (int b = 0; b < 4; ++b) bytes[4 * k + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return bytes;
}

}  // namespace claptest
