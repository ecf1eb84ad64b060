#include <dlfcn.h>

#include "OrvikModule.h"

namespace reliability {

const OrvikModule& orvikModule() {
    static const OrvikModule module = [] {
        OrvikModule loaded;
        void* handle = dlopen(orvikModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            loaded.error = "dlopen(" + orvikModulePath() + "): " + (why != nullptr ? why : "?");
            return loaded;
        }
        loaded.vstPluginMain = reinterpret_cast<Vst2EntryPoint>(dlsym(handle, "VSTPluginMain"));
        loaded.mainPlugin = reinterpret_cast<Vst2EntryPoint>(dlsym(handle, "main_plugin"));
        if (loaded.vstPluginMain == nullptr || loaded.mainPlugin == nullptr)
            loaded.error = "entry points missing in " + orvikModulePath();
        return loaded;
    }();
    return module;
}

}  // namespace reliability
