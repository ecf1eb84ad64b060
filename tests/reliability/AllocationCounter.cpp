#include "AllocationCounter.h"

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

inline void noteHeapOperation() noexcept
{
    if (countingDepth > 0)
        heapOperations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

CountedRegion::CountedRegion() noexcept { ++countingDepth; }
CountedRegion::~CountedRegion() { --countingDepth; }

int64_t countedHeapOperations() noexcept { return heapOperations.load(std::memory_order_relaxed); }

}  // namespace reliability

#if defined(RELIABILITY_SANITIZER_ALLOCATOR)

// Declared by <sanitizer/allocator_interface.h>, which GCC does not ship; the runtimes export it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                          void (*freeHook)(const volatile void*));

namespace reliability {
namespace {

void onMalloc(const volatile void*, size_t) { noteHeapOperation(); }
void onFree(const volatile void*) { noteHeapOperation(); }

const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

bool heapCountingAvailable() noexcept { return hooksInstalled; }

}  // namespace reliability

#else

// glibc's own entry points; the definitions below interpose on malloc for the whole process
// (an executable's symbols come first in the lookup of every shared object, dlopen'ed ones too).
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size)
{
    reliability::noteHeapOperation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    reliability::noteHeapOperation();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    reliability::noteHeapOperation();
    return __libc_realloc(pointer, size);
}

void free(void* pointer)
{
    if (pointer != nullptr)
        reliability::noteHeapOperation();
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size)
{
    reliability::noteHeapOperation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    reliability::noteHeapOperation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return 22;  // EINVAL
    reliability::noteHeapOperation();
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr && size != 0)
        return 12;  // ENOMEM
    *result = pointer;
    return 0;
}
}

namespace reliability {
bool heapCountingAvailable() noexcept { return true; }
}  // namespace reliability

#endif
