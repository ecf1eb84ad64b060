#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <thread>

#include "orvikvocal/clap/ClapInterface.h"
#include "orvikvocal/clap/EditorEventQueue.h"
#include "orvikvocal/editor/EditorHost.h"
#include "orvikvocal/plugin/PluginCore.h"

namespace orvik {

struct ClapInstance;

// The editor's side of a CLAP instance: knob values from and to the core, and each gesture queued
// as CLAP events (begin, value, end) for the host, which is asked to flush so that it collects
// them through process or params.flush. Main thread.
class ClapEditorHost final : public EditorHost {
public:
    explicit ClapEditorHost(ClapInstance& instance) noexcept : instance(instance) {}

    float knobValue(int32_t index) const noexcept override;
    void setKnobValue(int32_t index, float value) noexcept override;
    void beginEdit(int32_t index) noexcept override;
    void automate(int32_t index, float value) noexcept override;
    void endEdit(int32_t index) noexcept override;
    bool requestEditorSize(int32_t width, int32_t height) noexcept override;

private:
    bool send(EditorEventQueue::Kind kind, int32_t index, double value, uint32_t keepFree) noexcept;

    ClapInstance& instance;
    // Gestures whose begin reached the queue: only they get values and an end.
    bool gestureOpen[kNumKnobs] = {};
};

// What the host offers, asked for once in init. Null where it offers nothing.
struct ClapHostExtensions {
    const clap_host_params* params = nullptr;
    const clap_host_thread_check* threadCheck = nullptr;
    const clap_host_posix_fd_support* posixFd = nullptr;
    const clap_host_timer_support* timer = nullptr;
    const clap_host_gui* gui = nullptr;
};

// The editor's attachment to the host's event loop while the GUI exists.
struct ClapGuiState {
    bool created = false;
    int fd = -1;  // the editor connection's descriptor, registered with the host
    bool timerRegistered = false;
    clap_id timerId = CLAP_INVALID_ID;
};

// One allocation per plug-in instance, from the factory's create_plugin until destroy. The
// record handed to the host comes first; its plugin_data points back at the instance.
struct ClapInstance {
    explicit ClapInstance(const clap_host* host) noexcept;

    clap_plugin plugin{};
    const clap_host* host;
    ClapHostExtensions hostExtensions;
    PluginCore core;
    ClapEditorHost editorHost{*this};
    EditorEventQueue editorEvents;
    ClapGuiState gui;
    bool active = false;
    std::atomic<uint32_t> tailFrames{0};
    std::thread::id mainThread;  // the thread that created the instance, when the host cannot say

    // Whether the calling thread is the host's main thread: the host's own answer when it has the
    // thread-check extension, else the creating thread.
    bool onMainThread() const noexcept;
};

// The instance behind a record the host passed in; null for a null record.
inline ClapInstance* instanceOf(const clap_plugin* plugin) noexcept {
    return plugin != nullptr ? static_cast<ClapInstance*>(plugin->plugin_data) : nullptr;
}

// Debug builds check CLAP's thread rules for the calls that belong to the main thread.
#if defined(NDEBUG)
#define ORVIK_CLAP_ON_MAIN_THREAD(instance) static_cast<void>(instance)
#else
#define ORVIK_CLAP_ON_MAIN_THREAD(instance) assert((instance).onMainThread())
#endif

// Allocates a new instance for `host`; null when it cannot be allocated.
const clap_plugin* createClapInstance(const clap_host* host) noexcept;

// The extensions, each a table of functions that find their instance through the record.
extern const clap_plugin_audio_ports kClapAudioPorts;
extern const clap_plugin_params kClapParams;
extern const clap_plugin_state kClapState;
extern const clap_plugin_latency kClapLatency;
extern const clap_plugin_tail kClapTail;
extern const clap_plugin_gui kClapGui;
extern const clap_plugin_posix_fd_support kClapPosixFdSupport;
extern const clap_plugin_timer_support kClapTimerSupport;

// Parameter events from the host, applied before the block (or the flush) they arrive with.
void applyParamEvents(ClapInstance& instance, const clap_input_events* in) noexcept;
// The editor's gestures, as far as the host's list takes them; the rest waits for the next call.
void sendEditorEvents(ClapInstance& instance, const clap_output_events* out) noexcept;

// Closes the editor and lets go of the host's event loop (GUI destroy, plug-in destroy).
void destroyGui(ClapInstance& instance) noexcept;

}  // namespace orvik
