#include "AllocationCounter.h"

// Windows: the module links its own C runtime statically, so its heap calls cannot be seen from
// the host process; the audio path's allocations are counted in the Linux build.
namespace reliability {

CountedRegion::CountedRegion() noexcept = default;
CountedRegion::~CountedRegion() = default;
int64_t countedHeapOperations() noexcept { return 0; }
bool heapCountingAvailable() noexcept { return false; }
void restartHeapSiteRecording() noexcept {}
void stopHeapSiteRecording() noexcept {}
int recordedHeapSites() noexcept { return 0; }
const HeapSite& recordedHeapSite(int) noexcept {
    static const HeapSite none;
    return none;
}

}  // namespace reliability
