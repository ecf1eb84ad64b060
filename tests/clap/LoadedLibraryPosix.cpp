/*
 * Loads a module with dlopen, resolving its symbols at once, and closes it with the object;
 * dlerror's text is taken straight after a failure, before another call can replace it.
 */
#include <dlfcn.h>

#include "LoadedLibrary.h"

namespace claptest {

LoadedLibrary::LoadedLibrary(const std::string& path) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = dlerror();
        why = "dlopen(" + path + "): " + (message != nullptr ? message : "?");
    }
}

LoadedLibrary::~LoadedLibrary() {
    if (handle != nullptr) dlclose(handle);
}

void* LoadedLibrary::symbol(const char* name) const { return handle != nullptr ? dlsym(handle, name) : nullptr; }

}  // namespace claptest
