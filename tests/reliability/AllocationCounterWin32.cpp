// Windows: counts the heap operations of the modules handed to countHeapOperationsOfModule, by
// redirecting their imported heap functions to counting wrappers (see ModuleHeapHooks.h). The
// host's own heap operations are not seen. No call sites are recorded.
#include "AllocationCounter.h"
#include "ModuleHeapHooks.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace reliability {
namespace {

// A Win32 TLS slot rather than thread_local: the compiler's thread_local allocates on a thread's
// first use, which must not happen inside malloc.
const DWORD depthSlot = TlsAlloc();
std::atomic<int64_t> heapOperations{0};
std::atomic<int> redirectedImports{0};

uintptr_t countingDepth() noexcept {
    const DWORD error = GetLastError();  // TlsGetValue clears it; the module may be reading it
    const auto depth = reinterpret_cast<uintptr_t>(TlsGetValue(depthSlot));
    SetLastError(error);
    return depth;
}

// Counted operations per wrapped function, in the order of `redirects` below.
constexpr int kMaxImports = 32;
std::atomic<int64_t> operationsByImport[kMaxImports];

inline void noteHeapOperation(int import) noexcept {
    if (countingDepth() > 0) {
        heapOperations.fetch_add(1, std::memory_order_relaxed);
        operationsByImport[import].fetch_add(1, std::memory_order_relaxed);
    }
}

// One wrapper per imported function: counts (when `counted` holds) and calls the function the
// import pointed at before.
#define VOCAL_COUNTED_IMPORT(name, Result, parameters, arguments, counted) \
    using name##Function = Result(WINAPI*) parameters;                     \
    std::atomic<name##Function> original_##name{nullptr};                  \
    int index_##name = 0;                                                  \
    Result WINAPI counting_##name parameters {                             \
        if (counted) noteHeapOperation(index_##name);                      \
        return original_##name.load(std::memory_order_acquire) arguments;  \
    }

VOCAL_COUNTED_IMPORT(malloc, void*, (size_t size), (size), true)
VOCAL_COUNTED_IMPORT(calloc, void*, (size_t count, size_t size), (count, size), true)
VOCAL_COUNTED_IMPORT(realloc, void*, (void* pointer, size_t size), (pointer, size), true)
VOCAL_COUNTED_IMPORT(free, void, (void* pointer), (pointer), pointer != nullptr)
VOCAL_COUNTED_IMPORT(_recalloc, void*, (void* pointer, size_t count, size_t size), (pointer, count, size), true)
VOCAL_COUNTED_IMPORT(_aligned_malloc, void*, (size_t size, size_t alignment), (size, alignment), true)
VOCAL_COUNTED_IMPORT(_aligned_offset_malloc, void*, (size_t size, size_t alignment, size_t offset),
                     (size, alignment, offset), true)
VOCAL_COUNTED_IMPORT(_aligned_realloc, void*, (void* pointer, size_t size, size_t alignment),
                     (pointer, size, alignment), true)
VOCAL_COUNTED_IMPORT(_aligned_free, void, (void* pointer), (pointer), pointer != nullptr)
VOCAL_COUNTED_IMPORT(_strdup, char*, (const char* text), (text), true)
VOCAL_COUNTED_IMPORT(strdup, char*, (const char* text), (text), true)
VOCAL_COUNTED_IMPORT(_wcsdup, wchar_t*, (const wchar_t* text), (text), true)
VOCAL_COUNTED_IMPORT(HeapAlloc, LPVOID, (HANDLE heap, DWORD flags, SIZE_T size), (heap, flags, size), true)
VOCAL_COUNTED_IMPORT(HeapReAlloc, LPVOID, (HANDLE heap, DWORD flags, LPVOID pointer, SIZE_T size),
                     (heap, flags, pointer, size), true)
VOCAL_COUNTED_IMPORT(HeapFree, BOOL, (HANDLE heap, DWORD flags, LPVOID pointer), (heap, flags, pointer),
                     pointer != nullptr)
VOCAL_COUNTED_IMPORT(LocalAlloc, HLOCAL, (UINT flags, SIZE_T size), (flags, size), true)
VOCAL_COUNTED_IMPORT(LocalReAlloc, HLOCAL, (HLOCAL memory, SIZE_T size, UINT flags), (memory, size, flags), true)
VOCAL_COUNTED_IMPORT(LocalFree, HLOCAL, (HLOCAL memory), (memory), memory != nullptr)
VOCAL_COUNTED_IMPORT(GlobalAlloc, HGLOBAL, (UINT flags, SIZE_T size), (flags, size), true)
VOCAL_COUNTED_IMPORT(GlobalFree, HGLOBAL, (HGLOBAL memory), (memory), memory != nullptr)
VOCAL_COUNTED_IMPORT(CoTaskMemAlloc, LPVOID, (SIZE_T size), (size), true)
VOCAL_COUNTED_IMPORT(CoTaskMemRealloc, LPVOID, (LPVOID pointer, SIZE_T size), (pointer, size), true)
VOCAL_COUNTED_IMPORT(CoTaskMemFree, void, (LPVOID pointer), (pointer), pointer != nullptr)

#undef VOCAL_COUNTED_IMPORT

struct Redirect {
    const char* name;
    void* wrapper;
    // Keeps the import's first target (reloads of the module import the same function) and
    // numbers the wrapper.
    void (*keepOriginal)(void* target, int index);
};

#define VOCAL_REDIRECT(name)                                                                  \
    Redirect {                                                                                \
#name, reinterpret_cast<void*>(&counting_##name), [](void* target, int index) {             \
            index_##name = index;                                                                    \
            name##Function expected = nullptr;                                                       \
            original_##name.compare_exchange_strong(expected, reinterpret_cast<name##Function>(target), \
                                                    std::memory_order_release);                      \
        } \
    }

const Redirect redirects[] = {
    VOCAL_REDIRECT(malloc),
    VOCAL_REDIRECT(calloc),
    VOCAL_REDIRECT(realloc),
    VOCAL_REDIRECT(free),
    VOCAL_REDIRECT(_recalloc),
    VOCAL_REDIRECT(_aligned_malloc),
    VOCAL_REDIRECT(_aligned_offset_malloc),
    VOCAL_REDIRECT(_aligned_realloc),
    VOCAL_REDIRECT(_aligned_free),
    VOCAL_REDIRECT(_strdup),
    VOCAL_REDIRECT(strdup),
    VOCAL_REDIRECT(_wcsdup),
    VOCAL_REDIRECT(HeapAlloc),
    VOCAL_REDIRECT(HeapReAlloc),
    VOCAL_REDIRECT(HeapFree),
    VOCAL_REDIRECT(LocalAlloc),
    VOCAL_REDIRECT(LocalReAlloc),
    VOCAL_REDIRECT(LocalFree),
    VOCAL_REDIRECT(GlobalAlloc),
    VOCAL_REDIRECT(GlobalFree),
    VOCAL_REDIRECT(CoTaskMemAlloc),
    VOCAL_REDIRECT(CoTaskMemRealloc),
    VOCAL_REDIRECT(CoTaskMemFree),
};

#undef VOCAL_REDIRECT

static_assert(sizeof(redirects) / sizeof(redirects[0]) <= kMaxImports);

const Redirect* redirectFor(const char* importName) {
    for (const Redirect& r : redirects)
        if (std::strcmp(r.name, importName) == 0) return &r;
    return nullptr;
}

}  // namespace

int countHeapOperationsOfModule(const char* moduleFileName) {
    const HMODULE module = GetModuleHandleA(moduleFileName);
    if (module == nullptr) return 0;

    auto* const base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return 0;

    int counted = 0;
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        const DWORD namesOffset = library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk : library->FirstThunk;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + namesOffset);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const Redirect* redirect = redirectFor(reinterpret_cast<const char*>(byName->Name));
            if (redirect == nullptr) continue;
            ++counted;
            auto* slot = reinterpret_cast<void**>(&slots->u1.Function);
            if (*slot == redirect->wrapper) continue;
            redirect->keepOriginal(*slot, static_cast<int>(redirect - redirects));
            DWORD protection = 0;
            if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection)) continue;
            *slot = redirect->wrapper;
            VirtualProtect(slot, sizeof(void*), protection, &protection);
        }
    }
    redirectedImports.fetch_add(counted);
    return counted;
}

void printCountedHeapOperationsByImport() {
    for (const Redirect& r : redirects)
        if (const int64_t n = operationsByImport[&r - redirects].load())
            std::printf("  %lld x %s\n", static_cast<long long>(n), r.name);
}

CountedRegion::CountedRegion() noexcept { TlsSetValue(depthSlot, reinterpret_cast<void*>(countingDepth() + 1)); }
CountedRegion::~CountedRegion() { TlsSetValue(depthSlot, reinterpret_cast<void*>(countingDepth() - 1)); }

int64_t countedHeapOperations() noexcept { return heapOperations.load(std::memory_order_relaxed); }
bool heapCountingAvailable() noexcept { return redirectedImports.load() > 0; }

void restartHeapSiteRecording() noexcept {}
void stopHeapSiteRecording() noexcept {}
int recordedHeapSites() noexcept { return 0; }
const HeapSite& recordedHeapSite(int) noexcept {
    static const HeapSite none;
    return none;
}

}  // namespace reliability
