#pragma once

#include <cstdint>
#include <string>

namespace reliability {

// Which seeds the torture tests run: --seed=N (first seed, default 1) and --sessions=N
// (how many consecutive seeds, default 8). A failure names its seed; --seed=S --sessions=1
// replays it.
struct TortureOptions {
    uint64_t firstSeed = 1;
    int32_t sessions = 8;
};

TortureOptions& tortureOptions();

// Takes --seed= and --sessions= out of the arguments left after GoogleTest's; the last other
// argument, if any, is returned in `path` (the plug-in to load).
void parseTortureArguments(int argc, char** argv, std::string& path);

}  // namespace reliability
