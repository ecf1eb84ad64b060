#include <dlfcn.h>

#include <gtest/gtest.h>

#include "PluginModule.h"

namespace testhost {

namespace {

PluginModule loadModule() {
    PluginModule module;
    // RTLD_LOCAL as hosts use: nothing of the plug-in may leak into the global namespace.
    module.handle = dlopen(pluginModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        ADD_FAILURE() << "dlopen(" << pluginModulePath() << "): " << dlerror();
        return module;
    }
    module.vstPluginMain = reinterpret_cast<EntryPoint>(dlsym(module.handle, "VSTPluginMain"));
    module.mainPlugin = reinterpret_cast<EntryPoint>(dlsym(module.handle, "main_plugin"));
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
