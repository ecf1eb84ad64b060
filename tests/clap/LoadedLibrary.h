#pragma once

#include <string>

namespace claptest {

// A shared library loaded by path, as a host loads a plug-in (RTLD_LOCAL on Linux, LoadLibrary
// on Windows), unloaded with the object.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& path);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool loaded() const { return handle != nullptr; }
    // An exported function or object; null when there is none.
    void* symbol(const char* name) const;
    const std::string& error() const { return why; }

private:
    void* handle = nullptr;
    std::string why;
};

}  // namespace claptest
