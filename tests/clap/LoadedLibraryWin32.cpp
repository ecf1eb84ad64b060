#include <windows.h>

#include "LoadedLibrary.h"

namespace claptest {

LoadedLibrary::LoadedLibrary(const std::string& path) {
    handle = LoadLibraryA(path.c_str());
    if (handle == nullptr) why = "LoadLibrary(" + path + ") failed, error " + std::to_string(GetLastError());
}

LoadedLibrary::~LoadedLibrary() {
    if (handle != nullptr) FreeLibrary(static_cast<HMODULE>(handle));
}

void* LoadedLibrary::symbol(const char* name) const {
    // Through void*: FARPROC's own type says nothing about what is behind it.
    return handle != nullptr ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

}  // namespace claptest
