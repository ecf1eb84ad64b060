#include <windows.h>

#include "OrvikModule.h"

namespace reliability {

const OrvikModule& orvikModule() {
    static const OrvikModule module = [] {
        OrvikModule loaded;
        HMODULE dll = LoadLibraryA(orvikModulePath().c_str());
        if (dll == nullptr) {
            loaded.error = "LoadLibrary(" + orvikModulePath() + ") failed, error " + std::to_string(GetLastError());
            return loaded;
        }
        loaded.vstPluginMain =
            reinterpret_cast<Vst2EntryPoint>(reinterpret_cast<void*>(GetProcAddress(dll, "VSTPluginMain")));
        loaded.mainPlugin =
            reinterpret_cast<Vst2EntryPoint>(reinterpret_cast<void*>(GetProcAddress(dll, "main_plugin")));
        if (loaded.vstPluginMain == nullptr || loaded.mainPlugin == nullptr)
            loaded.error = "entry points missing in " + orvikModulePath();
        return loaded;
    }();
    return module;
}

}  // namespace reliability
