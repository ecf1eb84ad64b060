// The audio-ports, latency and tail extensions: one stereo input and one stereo output that may
// share buffers, no latency, and the tail of the delay and reverb.

#include <cstring>

#include "orvikvocal/clap/ClapInstance.h"

namespace orvik {

namespace {

// Main thread.
uint32_t CLAP_ABI portCount(const clap_plugin* plugin, bool) {
    if (ClapInstance* instance = instanceOf(plugin)) ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    return 1;
}

bool CLAP_ABI portInfo(const clap_plugin* plugin, uint32_t index, bool isInput, clap_audio_port_info* info) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr || info == nullptr || index != 0) return false;
    ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    std::strcpy(info->name, isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = 0;  // the port of the same id on the other side
    return true;
}

// Main thread.
uint32_t CLAP_ABI latency(const clap_plugin* plugin) {
    if (ClapInstance* instance = instanceOf(plugin)) ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    return 0;
}

// Main or audio thread: a value worked out at init and at each activation.
uint32_t CLAP_ABI tail(const clap_plugin* plugin) {
    ClapInstance* instance = instanceOf(plugin);
    return instance != nullptr ? instance->tailFrames.load(std::memory_order_relaxed) : 0;
}

}  // namespace

const clap_plugin_audio_ports kClapAudioPorts = {portCount, portInfo};
const clap_plugin_latency kClapLatency = {latency};
const clap_plugin_tail kClapTail = {tail};

}  // namespace orvik
