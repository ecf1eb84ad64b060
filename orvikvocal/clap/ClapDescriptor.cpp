#include "orvikvocal/clap/ClapDescriptor.h"

#include <cstring>

#include "VocalStripsIdentity.h"
#include "orvikvocal/clap/ClapInstance.h"

namespace orvik {

namespace {

// What hosts sort and search by: the kind of plug-in, its channels, and what the strip holds.
constexpr const char* kFeatures[] = {
    "audio-effect", "stereo", "compressor", "equalizer", "de-esser", "delay", "reverb", "mixing", nullptr,
};

// Main thread (the factory's functions).
uint32_t CLAP_ABI pluginCount(const clap_plugin_factory*) { return 1; }

const clap_plugin_descriptor* CLAP_ABI pluginDescriptor(const clap_plugin_factory*, uint32_t index) {
    return index == 0 ? &kClapDescriptor : nullptr;
}

const clap_plugin* CLAP_ABI createPlugin(const clap_plugin_factory*, const clap_host* host, const char* id) {
    if (host == nullptr || id == nullptr || std::strcmp(id, kClapDescriptor.id) != 0) return nullptr;
    if (!clapVersionIsCompatible(host->clap_version)) return nullptr;
    return createClapInstance(host);
}

}  // namespace

const clap_plugin_descriptor kClapDescriptor = {
    kClapVersion,
    ORVIK_CLAP_ID,
    ORVIK_PRODUCT_STRING,
    ORVIK_VENDOR_STRING,
    "",
    "",
    "",
    VOCAL_STRIPS_VERSION,
    "A vocal channel strip: eight knobs, each at home in its centre",
    kFeatures,
};

const clap_plugin_factory kClapFactory = {pluginCount, pluginDescriptor, createPlugin};

}  // namespace orvik
