#pragma once

#include <string>

#include "orvikvocal/vst2/Vst2Interface.h"

namespace reliability {

using Vst2EntryPoint = AEffect*(VST2_CALL*)(audioMasterCallback);

// The OrvikVocal module as a host loads it: by path, entry points by name
// (dlopen with RTLD_LOCAL on Linux, LoadLibrary on Windows). Loaded once per process.
struct OrvikModule {
    Vst2EntryPoint vstPluginMain = nullptr;
    Vst2EntryPoint mainPlugin = nullptr;
    std::string error;  // why loading failed; empty when both entry points were found
};

void setOrvikModulePath(const std::string& path);
const std::string& orvikModulePath();
const OrvikModule& orvikModule();

}  // namespace reliability
