#include "AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RELIABILITY_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RELIABILITY_SANITIZER_ALLOCATOR 1
#endif

namespace reliability {
namespace {

// Initial-exec TLS in the executable: reading it never allocates, so it is safe inside malloc.
thread_local int countingDepth = 0;
std::atomic<int64_t> heapOperations{0};

std::atomic<bool> recordingSites{false};
std::atomic<int> sitesTaken{0};
HeapSite sites[kMaxHeapSites];
void recordSite(size_t size) noexcept;

inline void noteHeapOperation(size_t size = 0) noexcept {
    if (countingDepth > 0) {
        heapOperations.fetch_add(1, std::memory_order_relaxed);
        if (recordingSites.load(std::memory_order_relaxed)) recordSite(size);
    }
}

}  // namespace

CountedRegion::CountedRegion() noexcept { ++countingDepth; }
CountedRegion::~CountedRegion() { --countingDepth; }

int64_t countedHeapOperations() noexcept { return heapOperations.load(std::memory_order_relaxed); }

void restartHeapSiteRecording() noexcept {
    recordingSites.store(false);
    sitesTaken.store(0);
    recordingSites.store(true);
}

void stopHeapSiteRecording() noexcept { recordingSites.store(false); }

int recordedHeapSites() noexcept { return std::min(sitesTaken.load(), kMaxHeapSites); }

const HeapSite& recordedHeapSite(int i) noexcept { return sites[i]; }

}  // namespace reliability

#if defined(RELIABILITY_SANITIZER_ALLOCATOR)

// Declared by <sanitizer/allocator_interface.h>, which GCC does not ship; the runtimes export it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

namespace reliability {
namespace {

// The sanitizers' hooks run inside their allocator, where unwinding is not safe.
void recordSite(size_t) noexcept {}

void onMalloc(const volatile void*, size_t size) { noteHeapOperation(size); }
void onFree(const volatile void*) { noteHeapOperation(); }

const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

bool heapCountingAvailable() noexcept { return hooksInstalled; }

}  // namespace reliability

#else

#include <execinfo.h>

namespace reliability {
namespace {

thread_local bool insideRecorder = false;

void recordSite(size_t size) noexcept {
    if (insideRecorder) return;
    const int slot = sitesTaken.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kMaxHeapSites) return;
    insideRecorder = true;
    HeapSite& site = sites[slot];
    site.size = size;
    site.depth = backtrace(site.frames, HeapSite::kMaxFrames);
    insideRecorder = false;
}

// The first backtrace loads the unwinder, which allocates; it must not happen inside malloc.
[[maybe_unused]] const bool unwinderLoaded = [] {
    void* frames[2];
    return backtrace(frames, 2) > 0;
}();

}  // namespace
}  // namespace reliability

// glibc's own entry points; the definitions below interpose on malloc for the whole process
// (an executable's symbols come first in the lookup of every shared object, dlopen'ed ones too).
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size) {
    reliability::noteHeapOperation(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    reliability::noteHeapOperation(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
    reliability::noteHeapOperation(size);
    return __libc_realloc(pointer, size);
}

void free(void* pointer) {
    if (pointer != nullptr) reliability::noteHeapOperation();
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) {
    reliability::noteHeapOperation(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    reliability::noteHeapOperation(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    reliability::noteHeapOperation(size);
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr && size != 0) return 12;  // ENOMEM
    *result = pointer;
    return 0;
}
}

namespace reliability {
bool heapCountingAvailable() noexcept { return true; }
}  // namespace reliability

#endif
