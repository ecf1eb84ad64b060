#pragma once

#include <cstdint>

namespace reliability {

// Which seeds the torture tests run: --seed=N (first seed, default 1) and --sessions=N
// (how many consecutive seeds, default 8). A failure names its seed; --seed=S --sessions=1
// replays it.
struct TortureOptions {
    uint64_t firstSeed = 1;
    int32_t sessions = 8;
};

TortureOptions& tortureOptions();

}  // namespace reliability
