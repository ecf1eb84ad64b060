#pragma once

// Helpers for the renderer tests: a scratch folder, running vocal-render, making and reading
// audio files, and processing a signal through OrvikVocal directly, without the renderer.

#include <sndfile.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace rendertest {

namespace fs = std::filesystem;

// Planar audio: one vector per channel.
using Planar = std::vector<std::vector<float>>;

struct AudioData {
    int sampleRate = 0;
    int format = 0;  // libsndfile major type | subtype
    Planar channels;

    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }
    std::vector<std::string> fileNames() const;  // sorted

private:
    fs::path path_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs vocal-render with these arguments (stdin empty, output captured, not a terminal).
RunResult runRenderer(const std::vector<std::string>& arguments);

// A test signal with voice-like level changes, sibilant noise bursts and a sweep, so that
// filters, compressors, delay and reverb all have work; deterministic for given arguments.
Planar makeTestSignal(int channels, int sampleRate, double seconds);

void writeAudio(const fs::path& path, const Planar& channels, int sampleRate, int format);
AudioData readAudio(const fs::path& path);

// What an integer file holds of a signal: samples beyond full scale become full scale.
void clipToFullScale(Planar& signal);

// The largest absolute difference between two equally shaped signals (infinity if shapes differ).
double maxDifference(const Planar& a, const Planar& b);

// OrvikVocal, loaded and driven the way a VST 2.4 host does, with no renderer code involved:
// open, set the rate and block size, resume (with `suspendFirst`, suspend and resume once more),
// process in blocks, suspend, close.
Planar processThroughOrvikDirectly(const Planar& input, int sampleRate, int blockSize,
                                   const std::vector<std::pair<int, float>>& knobs, bool suspendFirst = false);

}  // namespace rendertest
