/*
 * Runs audio from the reader through the plug-in to the writer, block by block, and gathers the
 * figures that printSummary reports. renderFile starts the plug-in, feeds it the lead-in silence,
 * then loops over the input and the tail of silence after it. Each block is read interleaved,
 * cleaned of non-finite samples, split into channels for the plug-in, joined again, cleaned,
 * measured and written. The buffers are allocated once, before processing starts.
 */
#include "RenderSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "ProgressBar.h"
#include "RenderError.h"

namespace render {
namespace {

// Files shorter than this render too fast for a progress bar to be worth drawing.
constexpr double progressMinimumSeconds = 5.0;

// Planar buffers for the plug-in plus the interleaved buffer for the file, sized once.
struct BlockBuffers {
    BlockBuffers(int inputChannels, int outputChannels, int blockSize)
        : interleavedIn(static_cast<size_t>(inputChannels * blockSize)),
          interleavedOut(static_cast<size_t>(outputChannels * blockSize)),
          in(static_cast<size_t>(inputChannels), std::vector<float>(static_cast<size_t>(blockSize))),
          out(static_cast<size_t>(outputChannels), std::vector<float>(static_cast<size_t>(blockSize))) {
        // The pointers are taken once the channel vectors have their final size; resizing one
        // later would leave its pointer dangling.
        for (auto& channel : in) inPointers.push_back(channel.data());
        for (auto& channel : out) outPointers.push_back(channel.data());
    }

    std::vector<float> interleavedIn, interleavedOut;
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
};

// Exactly 1.0 or -1.0 is still full scale and is not counted.
int64_t countBeyondFullScale(const float* samples, int64_t count) {
    int64_t beyond = 0;
    for (int64_t i = 0; i < count; ++i) beyond += std::fabs(samples[i]) > 1.0f ? 1 : 0;
    return beyond;
}

int64_t replaceNonFinite(float* samples, int64_t count) {
    int64_t replaced = 0;
    for (int64_t i = 0; i < count; ++i)
        if (!std::isfinite(samples[i])) {
            samples[i] = 0.0f;
            ++replaced;
        }
    return replaced;
}

// Sample c of frame f sits at f * channels + c: in stereo, the second channel of frame 3 is at
// index 7. The channel count comes from the planar side, so it must match the interleaved layout.
void deinterleave(const std::vector<float>& from, std::vector<std::vector<float>>& to, int frames) {
    const size_t channels = to.size();
    for (size_t c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f) to[c][static_cast<size_t>(f)] = from[static_cast<size_t>(f) * channels + c];
}

void interleave(const std::vector<std::vector<float>>& from, std::vector<float>& to, int frames) {
    const size_t channels = from.size();
    for (size_t c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f) to[static_cast<size_t>(f) * channels + c] = from[c][static_cast<size_t>(f)];
}

std::string formatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

}  // namespace

RenderSummary renderFile(HostedPlugin& plugin, AudioFileReader& reader, AudioFileWriter& writer, int outputChannels,
                         const RenderOptions& options, const std::atomic<bool>& stopRequested) {
    const auto started = std::chrono::steady_clock::now();
    RenderSummary summary;
    summary.input = reader.format();
    const int inputChannels = summary.input.channels;
    const int sampleRate = summary.input.sampleRate;
    // Rounded to the nearest frame: 0.5 s at 44100 Hz gives 22050 frames.
    const int64_t tailFrames = std::llround(options.tailSeconds * sampleRate);

    summary.output = {sampleRate, outputChannels, 0, 0};

    const int blockSize = options.blockSize;
    BlockBuffers buffers(inputChannels, outputChannels, blockSize);
    const int64_t expectedFrames = summary.input.frames + tailFrames;
    ProgressBar progress(expectedFrames,
                         !options.quiet && static_cast<double>(expectedFrames) / sampleRate > progressMinimumSeconds);

    plugin.startProcessing(sampleRate, blockSize, inputChannels);
    // Puts the plug-in through a full stop and second start with the same settings before it gets
    // any audio.
    if (options.reactivate) {
        plugin.stopProcessing();
        plugin.startProcessing(sampleRate, blockSize, inputChannels);
    }
    // Stops the plug-in on every way out, including the interrupt and errors thrown by the reader
    // or writer. It is declared after startProcessing, so a start that throws is not followed by a
    // stop from here, and after the buffers, so they still exist when the plug-in stops.
    struct StopOnExit {
        HostedPlugin& plugin;
        ~StopOnExit() { plugin.stopProcessing(); }
    } stopOnExit{plugin};

    // Silence whose output is dropped: the plug-in's state moves on as in a host that ran it
    // before the first frame that counts.
    for (int64_t leadLeft = options.leadInFrames; leadLeft > 0;) {
        // The last block may be shorter: a lead-in of 1000 frames with a block size of 512 makes
        // calls of 512 and 488.
        const int frames = static_cast<int>(std::min<int64_t>(leadLeft, blockSize));
        for (auto& channel : buffers.in) std::fill(channel.begin(), channel.end(), 0.0f);
        plugin.process(buffers.inPointers.data(), buffers.outPointers.data(), frames);
        leadLeft -= frames;
    }

    bool inputEnded = false;
    int64_t tailLeft = tailFrames;
    int64_t framesDone = 0;
    while (true) {
        // Looked at once per block, so an interrupt takes effect between blocks. Relaxed order is
        // enough because the flag guards no other data.
        if (stopRequested.load(std::memory_order_relaxed))
            throw RenderError(ExitCode::interrupted, "interrupted; no output written");

        int frames = 0;
        if (!inputEnded) {
            frames = static_cast<int>(reader.read(buffers.interleavedIn.data(), blockSize));
            // A short read marks the end of the input. When the length is an exact multiple of the
            // block size, the end shows only at the next read, which yields 0 frames.
            if (frames < blockSize) inputEnded = true;
            const int64_t samples = static_cast<int64_t>(frames) * inputChannels;
            // Replaced before measuring, so that a single NaN cannot spoil the levels or reach the
            // plug-in.
            summary.replacedInputSamples += replaceNonFinite(buffers.interleavedIn.data(), samples);
            summary.inputLevels.add(buffers.interleavedIn.data(), samples);
        }
        // The tail starts right after the last input frame, inside the same block if it fits.
        const int tailHere = static_cast<int>(std::min<int64_t>(tailLeft, blockSize - frames));
        if (inputEnded && tailHere > 0) {
            std::fill_n(buffers.interleavedIn.begin() + static_cast<std::ptrdiff_t>(frames) * inputChannels,
                        static_cast<size_t>(tailHere) * static_cast<size_t>(inputChannels), 0.0f);
            frames += tailHere;
            tailLeft -= tailHere;
        }
        // Reached when the input ended exactly on a block boundary and no tail was asked for, or
        // when there is no audio at all.
        if (frames == 0) break;

        deinterleave(buffers.interleavedIn, buffers.in, frames);
        plugin.process(buffers.inPointers.data(), buffers.outPointers.data(), frames);
        interleave(buffers.out, buffers.interleavedOut, frames);

        const int64_t samples = static_cast<int64_t>(frames) * outputChannels;
        // Cleaning comes first again, so the levels, the full-scale count and the file all see the
        // same samples.
        summary.replacedOutputSamples += replaceNonFinite(buffers.interleavedOut.data(), samples);
        summary.outputLevels.add(buffers.interleavedOut.data(), samples);
        summary.samplesBeyondFullScale += countBeyondFullScale(buffers.interleavedOut.data(), samples);
        writer.write(buffers.interleavedOut.data(), frames);

        framesDone += frames;
        progress.update(framesDone);
        // Leaving here skips another look at stopRequested, so a stop that arrives after the last
        // block was written no longer discards the render.
        if (inputEnded && tailLeft == 0) break;
    }
    progress.finish();

    summary.output.frames = framesDone;
    summary.seconds = static_cast<double>(framesDone) / sampleRate;
    // The wall time covers starting the plug-in, the lead-in and file access as well as the
    // processing itself.
    summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return summary;
}

void printSummary(const RenderSummary& s, const std::string& inputName, const std::string& outputPath, std::FILE* out) {
    auto describe = [](const AudioFormat& f) {
        return std::to_string(f.sampleRate) + " Hz, " + (f.channels == 1 ? "mono" : "stereo") + ", " +
               describeFormat(f.sndfileFormat);
    };
    std::fprintf(out, "input   %s  (%s)\n", inputName.c_str(), describe(s.input).c_str());
    std::fprintf(out, "output  %s  (%s)\n", outputPath.c_str(), describe(s.output).c_str());
    std::fprintf(out, "levels  input peak %s, RMS %s; output peak %s, RMS %s\n",
                 formatDbfs(s.inputLevels.peakDb()).c_str(), formatDbfs(s.inputLevels.rmsDb()).c_str(),
                 formatDbfs(s.outputLevels.peakDb()).c_str(), formatDbfs(s.outputLevels.rmsDb()).c_str());
    // This branch also keeps the factor below from dividing by zero seconds of audio.
    if (s.output.frames == 0) {
        std::fprintf(out, "time    no audio\n");  // an empty input without a tail: no speed to speak of
    } else {
        // The real-time factor is processing time over audio time: below 1 is faster than real time.
        const double factor = s.wallSeconds / s.seconds;
        // A factor of 0.02 prints as "50x faster than real time", and 2.5 as "2.5x slower". The
        // floor of 1e-6 keeps the inverse finite when the measured time is 0.
        char speed[64];
        if (factor < 1.0)
            std::snprintf(speed, sizeof speed, "%.0fx faster than real time", 1.0 / std::max(factor, 1e-6));
        else
            std::snprintf(speed, sizeof speed, "%.1fx slower than real time", factor);
        std::fprintf(out, "time    %s of audio in %s, real-time factor %.3f (%s)\n", formatSeconds(s.seconds).c_str(),
                     formatSeconds(s.wallSeconds).c_str(), factor, speed);
    }
    if (s.replacedInputSamples > 0)
        std::fprintf(out, "note    %lld NaN or infinite input samples were rendered as silence\n",
                     static_cast<long long>(s.replacedInputSamples));
    // The mask drops the container type and leaves the sample encoding. Float files store values
    // beyond full scale, so the clipping note is left out for them.
    const bool floatOutput = (s.output.sndfileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    if (s.samplesBeyondFullScale > 0 && !floatOutput)
        std::fprintf(out, "note    %lld output samples beyond full scale were clipped (--encoding float keeps them)\n",
                     static_cast<long long>(s.samplesBeyondFullScale));
    if (s.replacedOutputSamples > 0)
        std::fprintf(out, "note    the plug-in produced %lld NaN or infinite samples, written as silence\n",
                     static_cast<long long>(s.replacedOutputSamples));
}

}  // namespace render
