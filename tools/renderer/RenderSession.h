#pragma once

// The offline render: the file is read in blocks of the chosen size, each block goes through
// the plug-in as a host's audio callback would pass it, and the result is written out.

#include <atomic>
#include <cstdint>
#include <string>

#include "AudioFile.h"
#include "CommandLine.h"
#include "HostedPlugin.h"
#include "SignalStats.h"

namespace render {

struct RenderSummary {
    AudioFormat input;
    AudioFormat output;
    SignalStats inputLevels;
    SignalStats outputLevels;
    double seconds = 0.0;                // rendered audio, tail included
    double wallSeconds = 0.0;            // time spent rendering it
    int64_t replacedInputSamples = 0;    // NaN or infinite samples in the input, rendered as 0
    int64_t replacedOutputSamples = 0;   // NaN or infinite samples from the plug-in, written as 0
    int64_t samplesBeyondFullScale = 0;  // output samples above 1.0 in magnitude
};

// Renders `reader` through `plugin` into `writer`, which must have been opened with
// `outputChannels` channels; committing the file is left to the caller. `stopRequested` is
// polled between blocks; when set, the render stops with RenderError(ExitCode::interrupted).
RenderSummary renderFile(HostedPlugin& plugin, AudioFileReader& reader, AudioFileWriter& writer, int outputChannels,
                         const RenderOptions& options, const std::atomic<bool>& stopRequested);

void printSummary(const RenderSummary& summary, const std::string& inputName, const std::string& outputPath,
                  std::FILE* out);

}  // namespace render
