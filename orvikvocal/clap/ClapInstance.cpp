// The plug-in record's functions: life cycle, processing and the extension lookup. None of them
// lets an exception reach the host. Each says which of the host's threads calls it.

#include "orvikvocal/clap/ClapInstance.h"

#include <cstring>
#include <new>

#include "orvikvocal/clap/ClapDescriptor.h"
#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/plugin/TailLength.h"

namespace orvik {

namespace {

template <typename Extension>
const Extension* hostExtension(const clap_host* host, const char* id) noexcept {
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return static_cast<const Extension*>(host->get_extension(host, id));
}

// Main thread.
bool CLAP_ABI init(const clap_plugin* plugin) {
    try {
        ClapInstance* instance = instanceOf(plugin);
        if (instance == nullptr) return false;
        ORVIK_CLAP_ON_MAIN_THREAD(*instance);
        ClapHostExtensions& ext = instance->hostExtensions;
        ext.params = hostExtension<clap_host_params>(instance->host, CLAP_EXT_PARAMS);
        ext.threadCheck = hostExtension<clap_host_thread_check>(instance->host, CLAP_EXT_THREAD_CHECK);
        ext.posixFd = hostExtension<clap_host_posix_fd_support>(instance->host, CLAP_EXT_POSIX_FD_SUPPORT);
        ext.timer = hostExtension<clap_host_timer_support>(instance->host, CLAP_EXT_TIMER_SUPPORT);
        ext.gui = hostExtension<clap_host_gui>(instance->host, CLAP_EXT_GUI);
        instance->tailFrames.store(tailLengthInFrames(instance->core.engine.sampleRate), std::memory_order_relaxed);
        return true;
    } catch (...) {
        return false;
    }
}

// Main thread. Also without a deactivate first.
void CLAP_ABI destroy(const clap_plugin* plugin) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr) return;
    ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    destroyGui(*instance);
    delete instance;
}

// Main thread; the only place besides init where the engine allocates.
bool CLAP_ABI activate(const clap_plugin* plugin, double sampleRate, uint32_t, uint32_t) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr) return false;
    ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    // Checked in double first: a rate beyond float's range has no float value to check.
    if (!(sampleRate >= 1.0 && sampleRate <= 1.0e7)) return false;
    if (!instance->core.setSampleRate(static_cast<float>(sampleRate))) return false;
    instance->tailFrames.store(tailLengthInFrames(instance->core.engine.sampleRate), std::memory_order_relaxed);
    instance->active = true;
    return true;
}

// Main thread. The next activation starts from silence, as after a VST 2.4 suspend.
void CLAP_ABI deactivate(const clap_plugin* plugin) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr) return;
    ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    instance->core.suspend();
    instance->active = false;
}

// Audio thread.
bool CLAP_ABI startProcessing(const clap_plugin*) { return true; }
void CLAP_ABI stopProcessing(const clap_plugin*) {}

// Audio thread, between process calls: clears the strip's memories, allocating nothing.
void CLAP_ABI reset(const clap_plugin* plugin) {
    if (ClapInstance* instance = instanceOf(plugin)) instance->core.suspend();
}

// Channel `index` of the first port; null where the host gives none (processing treats a missing
// input as silence, or as the first channel again, and writes no missing output).
float* channel(const clap_audio_buffer* buffers, uint32_t count, uint32_t index) noexcept {
    if (buffers == nullptr || count == 0 || buffers[0].data32 == nullptr) return nullptr;
    return index < buffers[0].channel_count ? buffers[0].data32[index] : nullptr;
}

// Audio thread: allocates, locks and waits for nothing. Parameter events take effect at the start
// of the block they come with, whatever their time in it (the last value of each parameter
// counts), as knob changes do in the VST 2.4 module: both render the same samples.
clap_process_status CLAP_ABI processBlock(const clap_plugin* plugin, const clap_process* block) {
    try {
        ClapInstance* instance = instanceOf(plugin);
        if (instance == nullptr || block == nullptr) return CLAP_PROCESS_ERROR;
        applyParamEvents(*instance, block->in_events);
        sendEditorEvents(*instance, block->out_events);

        const uint32_t frames = block->frames_count;
        if (frames == 0) return CLAP_PROCESS_CONTINUE;
        if (frames > static_cast<uint32_t>(INT32_MAX)) return CLAP_PROCESS_ERROR;
        const clap_audio_buffer* inputs = block->audio_inputs;
        const clap_audio_buffer* outputs = block->audio_outputs;
        const uint32_t numInputs = block->audio_inputs_count;
        const uint32_t numOutputs = block->audio_outputs_count;
        instance->core.process(channel(inputs, numInputs, 0), channel(inputs, numInputs, 1),
                               channel(outputs, numOutputs, 0), channel(outputs, numOutputs, 1),
                               static_cast<int32_t>(frames));
        return CLAP_PROCESS_CONTINUE;
    } catch (...) {
        return CLAP_PROCESS_ERROR;
    }
}

// Any thread.
const void* CLAP_ABI getExtension(const clap_plugin*, const char* id) {
    if (id == nullptr) return nullptr;
    struct Entry {
        const char* id;
        const void* extension;
        bool withEditorOnly;
    };
    static const Entry extensions[] = {
        {CLAP_EXT_AUDIO_PORTS, &kClapAudioPorts, false},
        {CLAP_EXT_PARAMS, &kClapParams, false},
        {CLAP_EXT_STATE, &kClapState, false},
        {CLAP_EXT_LATENCY, &kClapLatency, false},
        {CLAP_EXT_TAIL, &kClapTail, false},
        {CLAP_EXT_GUI, &kClapGui, true},
        {CLAP_EXT_TIMER_SUPPORT, &kClapTimerSupport, true},
#if !defined(_WIN32)
        {CLAP_EXT_POSIX_FD_SUPPORT, &kClapPosixFdSupport, true},
#endif
    };
    for (const Entry& entry : extensions) {
        if (std::strcmp(entry.id, id) != 0) continue;
        return entry.withEditorOnly && !editorSupported() ? nullptr : entry.extension;
    }
    return nullptr;
}

// Main thread: nothing of ours asks the host for this call.
void CLAP_ABI mainThreadCallback(const clap_plugin*) {}

}  // namespace

ClapInstance::ClapInstance(const clap_host* host) noexcept : host(host), mainThread(std::this_thread::get_id()) {
    plugin.desc = &kClapDescriptor;
    plugin.plugin_data = this;
    plugin.init = init;
    plugin.destroy = destroy;
    plugin.activate = activate;
    plugin.deactivate = deactivate;
    plugin.start_processing = startProcessing;
    plugin.stop_processing = stopProcessing;
    plugin.reset = reset;
    plugin.process = processBlock;
    plugin.get_extension = getExtension;
    plugin.on_main_thread = mainThreadCallback;
}

bool ClapInstance::onMainThread() const noexcept {
    const clap_host_thread_check* check = hostExtensions.threadCheck;
    if (check != nullptr && check->is_main_thread != nullptr) return check->is_main_thread(host);
    return std::this_thread::get_id() == mainThread;
}

const clap_plugin* createClapInstance(const clap_host* host) noexcept {
    auto* instance = new (std::nothrow) ClapInstance(host);
    return instance != nullptr ? &instance->plugin : nullptr;
}

}  // namespace orvik
