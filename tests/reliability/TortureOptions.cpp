/*
 * Keeps the process's one options object and fills it from argv. Seed and session flags are
 * written straight into that object; any other argument replaces `path`, so the caller's default
 * survives when none is given.
 */
#include "TortureOptions.h"

#include <cstdlib>
#include <cstring>

namespace reliability {

TortureOptions& tortureOptions() {
    static TortureOptions options;
    return options;
}

void parseTortureArguments(int argc, char** argv, std::string& path) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--seed=", 7) == 0)
            tortureOptions().firstSeed = std::strtoull(arg + 7, nullptr, 10);
        else if (std::strncmp(arg, "--sessions=", 11) == 0)
            tortureOptions().sessions = std::atoi(arg + 11);
        else
            path = arg;
    }
}

}  // namespace reliability
