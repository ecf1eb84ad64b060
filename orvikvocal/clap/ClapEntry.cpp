// The module's one export, clap_entry. Windows exports it through OrvikVocalClap.def, Linux
// through OrvikVocalClap.map; nothing else is visible.

#include <cstring>

#include "orvikvocal/clap/ClapDescriptor.h"
#include "orvikvocal/clap/ClapInterface.h"

#if defined(_WIN32)
#define ORVIK_EXPORT
#else
#define ORVIK_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Nothing is shared between instances, so there is nothing to set up or tear down.
bool CLAP_ABI entryInit(const char*) { return true; }
void CLAP_ABI entryDeinit() {}

const void* CLAP_ABI entryGetFactory(const char* id) {
    if (id == nullptr || std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) != 0) return nullptr;
    return &orvik::kClapFactory;
}

}  // namespace

extern "C" ORVIK_EXPORT const clap_plugin_entry clap_entry = {kClapVersion, entryInit, entryDeinit, entryGetFactory};
