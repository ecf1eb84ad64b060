#pragma once

// A small CLAP host for tests: it loads a module the way hosts do (dlopen or LoadLibrary, the
// clap_entry symbol, init with the module's path, the plug-in factory), offers the extensions
// OrvikVocal asks for and records what the plug-in does with them, and drives one plug-in
// instance through the calls of a session. The same code runs natively and under Wine.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "orvikvocal/clap/ClapInterface.h"

namespace claptest {

constexpr uint32_t kNumParams = 8;

// The module under test; loaded on first use, deinit and unloaded at exit.
void setClapModulePath(const std::string& path);
const std::string& clapModulePath();
// Null (with a test failure) when the module cannot be loaded or has no usable entry.
const clap_plugin_entry* clapEntry();
const clap_plugin_factory* clapFactory();

// Which host extensions the host offers.
struct HostOffer {
    bool params = true;
    bool threadCheck = true;
    bool posixFd = true;
    bool timer = true;
};

// The host record with its extensions. What the plug-in asks of it is counted, and the
// thread-check extension answers from the thread that made the host (the main thread) and the
// thread marked as the audio thread.
class TestHost {
public:
    explicit TestHost(HostOffer offer = {});
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const clap_host* host() const { return &record; }

    HostOffer offer;
    int flushRequests = 0;
    std::vector<uint32_t> rescans;       // the flags of each rescan
    std::map<int, uint32_t> fds;         // registered descriptors and their flags
    std::map<clap_id, uint32_t> timers;  // registered timers and their periods
    std::thread::id mainThread;
    std::thread::id audioThread;  // none until a test marks one

private:
    clap_host record{};
    clap_id nextTimer = 7;

    static const void* CLAP_ABI getExtension(const clap_host* host, const char* id);
    static TestHost& of(const clap_host* host) { return *static_cast<TestHost*>(host->host_data); }
};

// Parameter events for one process or flush call, kept in time order by the caller.
class InputEvents {
public:
    InputEvents();
    void add(uint32_t time, clap_id param, double value);
    // Any event, as the host's list would hold it (for foreign and malformed ones).
    void addRaw(const clap_event_param_value& event);
    // Valid while this object lives unchanged (copies make lists of their own).
    const clap_input_events* list() const {
        record.ctx = const_cast<InputEvents*>(this);
        return &record;
    }
    void clear() { events.clear(); }

private:
    std::vector<clap_event_param_value> events;
    mutable clap_input_events record{};
};

// What the plug-in pushed, in order. With a capacity, try_push refuses beyond it.
class OutputEvents {
public:
    explicit OutputEvents(size_t capacity = SIZE_MAX);
    const clap_output_events* list() const { return &record; }

    struct Event {
        uint16_t type;
        clap_id param;
        double value;  // param value events only
        uint32_t flags;
        bool operator==(const Event& other) const {
            return type == other.type && param == other.param && value == other.value;
        }
    };
    std::vector<Event> events;

private:
    size_t capacity;
    clap_output_events record{};
};

// An output stream that takes at most `chunk` bytes per write call and, with failAt, fails (-1)
// once that many bytes have been written.
class MemoryOutStream {
public:
    explicit MemoryOutStream(uint64_t chunk = UINT64_MAX, int64_t failAt = -1);
    const clap_ostream* stream() const { return &record; }
    std::vector<unsigned char> bytes;
    int calls = 0;

private:
    uint64_t chunk;
    int64_t failAt;
    clap_ostream record{};
};

// An input stream over `bytes` that gives at most `chunk` bytes per read call and, with failAt,
// fails (-1) once that many bytes have been read.
class MemoryInStream {
public:
    explicit MemoryInStream(std::vector<unsigned char> bytes, uint64_t chunk = UINT64_MAX, int64_t failAt = -1);
    const clap_istream* stream() const { return &record; }
    int calls = 0;

private:
    std::vector<unsigned char> data;
    size_t position = 0;
    uint64_t chunk;
    int64_t failAt;
    clap_istream record{};
};

// One plug-in instance, created through the factory and initialised; destroyed with the object.
class ClapPlugin {
public:
    explicit ClapPlugin(TestHost& host);
    ~ClapPlugin();
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    const clap_plugin* plugin() const { return instance; }
    template <typename Extension>
    const Extension* extension(const char* id) const {
        return instance != nullptr ? static_cast<const Extension*>(instance->get_extension(instance, id)) : nullptr;
    }
    const clap_plugin_params& params() const;
    const clap_plugin_state& state() const;

    bool activate(double rate, uint32_t maxFrames = 4096);
    void deactivate();

    // One block, in place on `left` and `right` as most hosts pass it.
    clap_process_status process(float* left, float* right, uint32_t frames, const InputEvents* in = nullptr,
                                const OutputEvents* out = nullptr);
    // A stereo signal in blocks of `block` frames, with the events of `eventsAt` (block index to
    // events) sent with their blocks.
    std::array<std::vector<float>, 2> render(const std::array<std::vector<float>, 2>& input, uint32_t block,
                                             const std::map<size_t, InputEvents>& eventsAt = {});

    double value(clap_id param) const;
    std::array<float, kNumParams> values() const;

    std::vector<unsigned char> save(uint64_t chunk = UINT64_MAX);
    bool load(const std::vector<unsigned char>& bytes, uint64_t chunk = UINT64_MAX);

private:
    TestHost& host;
    const clap_plugin* instance = nullptr;
    bool active = false;
    bool processing = false;
};

// Eight little-endian float32 values, the chunk layout.
std::vector<unsigned char> chunkOf(const std::array<float, kNumParams>& values);

}  // namespace claptest
