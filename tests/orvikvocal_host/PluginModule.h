#pragma once

#include <string>

#include "orvikvocal/vst2/Vst2Interface.h"

// The plug-in module under test, loaded the way a host loads it: by path,
// entry points looked up by name. dlopen on Linux, LoadLibrary on Windows.
namespace testhost {

using EntryPoint = AEffect*(VST2_CALL*)(audioMasterCallback);

struct PluginModule {
    EntryPoint vstPluginMain = nullptr;
    EntryPoint mainPlugin = nullptr;
    void* handle = nullptr;  // dlopen handle or HMODULE
};

// Set from the command line before the tests run; a build-time default otherwise.
void setPluginModulePath(std::string path);
const std::string& pluginModulePath();

// Loads the module on first use; fails the current test when it cannot be loaded.
const PluginModule& pluginModule();

}  // namespace testhost
