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
    module.vstPluginMain = reinterpret_cast<EntryPoint>(GetProcAddress(dll, "VSTPluginMain"));
    module.mainPlugin = reinterpret_cast<EntryPoint>(GetProcAddress(dll, "main_plugin"));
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
