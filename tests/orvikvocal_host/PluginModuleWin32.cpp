#include <windows.h>

#include <gtest/gtest.h>

#include "PluginModule.h"

namespace testhost {

namespace {

PluginModule loadModule() {
    PluginModule module;
    HMODULE dll = LoadLibraryA(pluginModulePath().c_str());
    if (dll == nullptr) {
        ADD_FAILURE() << "LoadLibrary(" << pluginModulePath() << ") failed, error " << GetLastError();
        return module;
    }
    module.handle = dll;
    // Through void*: FARPROC's own type says nothing about the function behind it.
    module.vstPluginMain = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(dll, "VSTPluginMain")));
    module.mainPlugin = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(dll, "main_plugin")));
    return module;
}

}  // namespace

const PluginModule& pluginModule() {
    static const PluginModule module = loadModule();
    if (module.vstPluginMain == nullptr || module.mainPlugin == nullptr)
        ADD_FAILURE() << "entry points missing in " << pluginModulePath();
    return module;
}

}  // namespace testhost
