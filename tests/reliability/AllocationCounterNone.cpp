#include "AllocationCounter.h"

// Windows: the module links its own C runtime statically, so its heap calls cannot be seen from
// the host process; the audio path's allocations are counted in the Linux build.
namespace reliability {

CountedRegion::CountedRegion() noexcept = default;
CountedRegion::~CountedRegion() = default;
int64_t countedHeapOperations() noexcept { return 0; }
bool heapCountingAvailable() noexcept { return false; }

}  // namespace reliability
