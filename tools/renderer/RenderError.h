#pragma once

// Errors the renderer reports to the user, each with the exit code a script can test.

#include <stdexcept>
#include <string>

namespace render {

enum class ExitCode : int {
    success = 0,
    internalError = 1,  // a fault of the renderer itself
    usage = 2,          // unknown option, missing or malformed argument
    inputFile = 3,      // input or state file missing, unreadable, or not audio
    pluginLoad = 4,     // the plug-in binary cannot be loaded or refuses to start
    setting = 5,        // unknown parameter or preset, value out of range, state rejected
    outputFile = 6,     // output or state file cannot be written
    interrupted = 130,  // SIGINT or SIGTERM while rendering
};

class RenderError : public std::runtime_error {
public:
    RenderError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}

    ExitCode code() const noexcept { return code_; }

private:
    ExitCode code_;
};

}  // namespace render
