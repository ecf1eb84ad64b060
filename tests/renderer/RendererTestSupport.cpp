/*
 * Runs vocal-render as a separate process and supplies what its tests put in and compare with. A
 * planar signal is interleaved into a file by writeAudio, the renderer turns that file into
 * another, and readAudio makes it planar again for maxDifference. processThroughOrvikDirectly
 * gives the reference samples by calling the plug-in inside the test process. Trouble in the
 * helpers' own setup, such as a file that cannot be opened, is thrown as std::runtime_error,
 * whereas a failed render is returned in RunResult for the test to judge.
 */
#include "RendererTestSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "orvikvocal/vst2/Vst2Interface.h"

extern char** environ;

namespace rendertest {

ScratchDir::ScratchDir() {
    // mkdtemp overwrites the X characters in place, so it needs a writable string, and path_ can
    // be set only after the call.
    std::string pattern = (fs::temp_directory_path() / "vocal-render-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The overload with an error code is used so that a folder that cannot be removed does not
    // throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::fileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare the list with ==.
    // Subfolders are listed by name but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// A file that does not exist reads as an empty string, not as an error.
std::string slurp(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

RunResult runRenderer(const std::vector<std::string>& arguments) {
    // Output is captured in files, not pipes, so the child can write any amount while this process
    // just waits. The folder goes away on return, after slurp has copied both files.
    ScratchDir capture;
    const std::string outPath = (capture / "out").string(), errPath = (capture / "err").string();

    std::vector<std::string> argv{VOCAL_RENDER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so the result is compared with 0 and errno is
    // not consulted.
    const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);

    int status = 0;
    // A signal handled by the test process can interrupt the wait; it is then repeated, as status
    // is not valid until waitpid succeeds.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

Planar makeTestSignal(int channels, int sampleRate, double seconds) {
    // Rounding, not truncation, keeps a product that lands just below a whole number from losing a
    // frame.
    const size_t frames = static_cast<size_t>(std::llround(seconds * sampleRate));
    Planar signal(static_cast<size_t>(channels), std::vector<float>(frames));
    // The fixed seed and the well-defined wrap-around of unsigned arithmetic give the same noise
    // on every run.
    uint32_t noise = 12345u;
    constexpr double twoPi = 6.283185307179586;
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // A "syllable" envelope four times a second, loud and soft in turn.
        const double syllable = std::pow(std::sin(twoPi * 2.0 * t), 2.0) * (std::fmod(t, 1.0) < 0.5 ? 0.9 : 0.25);
        // The phase is summed step by step because the pitch moves, from 180 Hz at the start to
        // 300 Hz after one second. The sum keeps the wave free of jumps.
        phase += twoPi * (180.0 + 120.0 * t) / sampleRate;
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits run from 0 to 16777215, which the division and subtraction map to -1
        // up to just below 1.
        const double white = (static_cast<double>(noise >> 8) / 8388608.0) - 1.0;
        // Each 0.75 s period ends in a burst of about 0.15 s.
        const double hiss = std::fmod(t, 0.75) > 0.6 ? 0.3 * white : 0.0;  // sibilant bursts
        for (int c = 0; c < channels; ++c) {
            // The offset of 0.3 radians per channel makes the channels differ, so swapped or
            // duplicated channels show in a comparison.
            const double tone = std::sin(phase + 0.3 * c) + 0.3 * std::sin(3.0 * phase);
            // The peak is at most 0.45 * 0.9 * 1.3 + 0.3, about 0.83, so the signal itself stays
            // within full scale.
            signal[static_cast<size_t>(c)][i] = static_cast<float>(0.45 * syllable * tone + hiss);
        }
    }
    return signal;
}

void writeAudio(const fs::path& path, const Planar& channels, int sampleRate, int format) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = static_cast<int>(channels.size());
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // There is no handle after a failed open; sf_strerror takes a null pointer to report that last
    // failure.
    if (file == nullptr) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    // The length comes from the first channel, so the others must be as long. Planar(2) has two
    // channels of no frames and gives a valid file without audio.
    const size_t frames = channels.empty() ? 0 : channels[0].size();
    std::vector<float> interleaved(frames * channels.size());
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels.size(); ++c) interleaved[f * channels.size() + c] = channels[c][f];
    sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
}

AudioData readAudio(const fs::path& path) {
    // libsndfile wants the format field to be zero before it opens a file for reading, hence the
    // empty initialiser.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) throw std::runtime_error("cannot read " + path.string() + ": " + sf_strerror(nullptr));
    std::vector<float> interleaved(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    AudioData data;
    data.sampleRate = info.samplerate;
    data.format = info.format;
    // The channels are created even when there are no frames, so an empty stereo file still
    // reports two of them.
    data.channels.assign(static_cast<size_t>(info.channels), std::vector<float>(static_cast<size_t>(info.frames)));
    for (size_t f = 0; f < static_cast<size_t>(info.frames); ++f)
        for (size_t c = 0; c < data.channels.size(); ++c)
            data.channels[c][f] = interleaved[f * data.channels.size() + c];
    return data;
}

void clipToFullScale(Planar& signal) {
    for (auto& channel : signal)
        for (float& sample : channel) sample = std::clamp(sample, -1.0f, 1.0f);
}

double maxDifference(const Planar& a, const Planar& b) {
    // Infinity fails any finite tolerance, so a missing channel or a wrong length cannot pass as a
    // match. Two signals of the same shape without samples give 0.
    if (a.size() != b.size()) return std::numeric_limits<double>::infinity();
    double worst = 0.0;
    for (size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size()) return std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < a[c].size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(a[c][i]) - static_cast<double>(b[c][i])));
    }
    return worst;
}

Planar processThroughOrvikDirectly(const Planar& input, int sampleRate, int blockSize,
                                   const std::vector<std::pair<int, float>>& knobs, bool suspendFirst) {
    using Entry = AEffect* (*)(audioMasterCallback);
    void* module = ::dlopen(ORVIKVOCAL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) throw std::runtime_error(::dlerror());
    auto entry = reinterpret_cast<Entry>(::dlsym(module, "VSTPluginMain"));
    AEffect* effect = entry(nullptr);
    // The sample rate travels in the float argument, the block size and the on/off switch in the
    // integer one, which is why the rate call passes 0 before its value.
    auto dispatch = [effect](int32_t opcode, intptr_t value = 0, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
    };

    dispatch(effOpen);
    for (const auto& [index, value] : knobs) effect->setParameter(effect, index, value);
    dispatch(effSetSampleRate, 0, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, blockSize);
    dispatch(effMainsChanged, 1);
    // The extra suspend and resume happen before any audio, so a caller can reproduce a host that
    // cycles the effect first.
    if (suspendFirst) {
        dispatch(effMainsChanged, 0);
        dispatch(effMainsChanged, 1);
    }

    const size_t frames = input[0].size();
    Planar output(2, std::vector<float>(frames));
    for (size_t start = 0; start < frames; start += static_cast<size_t>(blockSize)) {
        // The last block takes what is left: 1000 frames in blocks of 512 are processed as 512 and
        // 488.
        const auto count = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(blockSize), frames - start));
        // The VST 2 call takes non-const pointers, hence the casts. A mono input leaves the second
        // pointer null, while the output has two channels in either case.
        float* in[2] = {const_cast<float*>(input[0].data()) + start,
                        input.size() > 1 ? const_cast<float*>(input[1].data()) + start : nullptr};
        float* out[2] = {output[0].data() + start, output[1].data() + start};
        effect->processReplacing(effect, in, out, count);
    }

    // The order matters: suspend, then close, then unload, because the effect's code lives in the
    // module. The output belongs to this function and outlives it.
    dispatch(effMainsChanged, 0);
    dispatch(effClose);
    ::dlclose(module);
    return output;
}

}  // namespace rendertest
