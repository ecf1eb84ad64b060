#pragma once

#include <cstddef>
#include <cstdint>

namespace reliability {

// Counts heap operations (allocations and releases) made by the calling thread while a
// CountedRegion is alive, wherever in the process they happen: in the test, in the C++ runtime or
// inside a dlopen'ed plug-in module. Linux only. Without sanitizers the malloc family is replaced
// by counting wrappers around glibc's; under AddressSanitizer or ThreadSanitizer the sanitizer's
// own allocator hooks are used instead.
class CountedRegion {
public:
    CountedRegion() noexcept;
    ~CountedRegion();
    CountedRegion(const CountedRegion&) = delete;
    CountedRegion& operator=(const CountedRegion&) = delete;
};

// Heap operations counted on all threads since the start of the process.
int64_t countedHeapOperations() noexcept;

// Whether counting works in this build (false where the counting wrappers cannot be installed).
bool heapCountingAvailable() noexcept;

// Where a counted heap operation came from: the size asked for (0 for a release) and the return
// addresses of the innermost frames, the counting wrapper's own first.
struct HeapSite {
    static constexpr int kMaxFrames = 24;
    size_t size = 0;
    int depth = 0;
    void* frames[kMaxFrames] = {};
};

// Site recording keeps the first kMaxHeapSites counted operations after each restart. Linux
// without sanitizers only; elsewhere nothing is recorded.
constexpr int kMaxHeapSites = 256;
void restartHeapSiteRecording() noexcept;
void stopHeapSiteRecording() noexcept;
int recordedHeapSites() noexcept;
const HeapSite& recordedHeapSite(int i) noexcept;

}  // namespace reliability
