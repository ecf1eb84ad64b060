#pragma once

// The renderer's command line: what to load, how to set it up, and what to render.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace render {

enum class SampleEncoding { asInput, pcm16, pcm24, pcm32, float32 };

struct RenderOptions {
    std::string pluginPath;
    bool listOnly = false;
    bool quiet = false;
    bool showHelp = false;

    std::optional<std::string> preset;                      // name or number
    std::vector<std::pair<std::string, std::string>> sets;  // --set KEY=VALUE, in order
    std::optional<std::string> loadStatePath;
    std::optional<std::string> saveStatePath;

    int blockSize = 512;
    double tailSeconds = 0.0;
    bool reactivate = false;   // --reactivate
    int64_t leadInFrames = 0;  // --lead-in
    SampleEncoding encoding = SampleEncoding::asInput;

    std::optional<std::string> inputPath;   // none: the embedded demo vocal
    std::optional<std::string> outputPath;  // none: nothing is rendered (--list, --save-state)
};

constexpr int maxBlockSize = 8192;
constexpr double maxTailSeconds = 60.0;
constexpr int64_t maxLeadInFrames = 100'000'000;

// Throws RenderError(ExitCode::usage) with a message naming the offending argument.
RenderOptions parseCommandLine(int argc, const char* const* argv);

const char* usageText();

}  // namespace render
