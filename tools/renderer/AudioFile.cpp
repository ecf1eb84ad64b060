#include "AudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "CrashCleanup.h"
#include "DemoVocal.h"
#include "NumberText.h"
#include "RenderError.h"

namespace render {
namespace {

constexpr int minSampleRate = 8000;
constexpr int maxSampleRate = 768000;

std::string systemError() { return std::strerror(errno); }

std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

int containerForExtension(const std::string& extension) {
    struct Entry {
        const char* extension;
        int container;
    };
    static constexpr Entry table[] = {
        {"wav", SF_FORMAT_WAV},  {"wave", SF_FORMAT_WAV},  {"flac", SF_FORMAT_FLAC},
        {"aif", SF_FORMAT_AIFF}, {"aiff", SF_FORMAT_AIFF}, {"caf", SF_FORMAT_CAF},
    };
    for (const Entry& entry : table)
        if (equalsIgnoringCase(extension, entry.extension)) return entry.container;
    return 0;
}

int subtypeFor(SampleEncoding encoding) {
    switch (encoding) {
        case SampleEncoding::pcm16:
            return SF_FORMAT_PCM_16;
        case SampleEncoding::pcm24:
            return SF_FORMAT_PCM_24;
        case SampleEncoding::pcm32:
            return SF_FORMAT_PCM_32;
        case SampleEncoding::float32:
            return SF_FORMAT_FLOAT;
        case SampleEncoding::asInput:
            break;
    }
    return 0;
}

// The plain PCM or float encoding closest to what the input holds.
int nearestPlainSubtype(int inputFormat) {
    switch (inputFormat & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_24:
            return SF_FORMAT_PCM_24;
        case SF_FORMAT_PCM_32:
            return SF_FORMAT_PCM_32;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            return SF_FORMAT_FLOAT;
        default:
            return SF_FORMAT_PCM_16;
    }
}

bool isValidFormat(int format) {
    SF_INFO info{};
    info.format = format;
    info.channels = 1;
    info.samplerate = 48000;
    return sf_format_check(&info) != 0;
}

}  // namespace

std::string describeFormat(int format) {
    std::string container;
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
            container = "WAV";
            break;
        case SF_FORMAT_WAVEX:
            container = "WAV";
            break;
        case SF_FORMAT_FLAC:
            container = "FLAC";
            break;
        case SF_FORMAT_AIFF:
            container = "AIFF";
            break;
        case SF_FORMAT_CAF:
            container = "CAF";
            break;
        case SF_FORMAT_OGG:
            container = "Ogg";
            break;
        default:
            container = "audio";
            break;
    }
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return container + " 8-bit";
        case SF_FORMAT_PCM_16:
            return container + " 16-bit";
        case SF_FORMAT_PCM_24:
            return container + " 24-bit";
        case SF_FORMAT_PCM_32:
            return container + " 32-bit";
        case SF_FORMAT_FLOAT:
            return container + " 32-bit float";
        case SF_FORMAT_DOUBLE:
            return container + " 64-bit float";
        default:
            return container;
    }
}

// ---------------------------------------------------------------------------------------------
// Reader

// A read-only view of bytes in memory, in the shape of libsndfile's virtual I/O.
struct AudioFileReader::MemorySource {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t position = 0;

    static sf_count_t length(void* self) { return static_cast<MemorySource*>(self)->size; }
    static sf_count_t tell(void* self) { return static_cast<MemorySource*>(self)->position; }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        auto& source = *static_cast<MemorySource*>(self);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source.position : source.size;
        source.position = std::clamp<sf_count_t>(base + offset, 0, source.size);
        return source.position;
    }
    static sf_count_t read(void* destination, sf_count_t count, void* self) {
        auto& source = *static_cast<MemorySource*>(self);
        const sf_count_t available = std::min(count, source.size - source.position);
        std::memcpy(destination, source.data + source.position, static_cast<size_t>(available));
        source.position += available;
        return available;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
};

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw RenderError(ExitCode::inputFile, "cannot open input '" + path + "': " + systemError());
    if (S_ISDIR(status.st_mode)) throw RenderError(ExitCode::inputFile, "input '" + path + "' is a directory");
    if (::access(path.c_str(), R_OK) != 0)
        throw RenderError(ExitCode::inputFile, "cannot read input '" + path + "': " + systemError());

    std::unique_ptr<AudioFileReader> reader(new AudioFileReader);
    reader->name_ = path;
    SF_INFO info{};
    reader->file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (reader->file_ == nullptr)
        throw RenderError(ExitCode::inputFile, "input '" + path + "' is not an audio file this renderer reads (" +
                                                   sf_strerror(nullptr) + ")");
    reader->format_ = {info.samplerate, info.channels, info.format, info.frames};
    reader->checkUsable();
    return reader;
}

std::unique_ptr<AudioFileReader> AudioFileReader::openDemoVocal() {
    std::unique_ptr<AudioFileReader> reader(new AudioFileReader);
    reader->name_ = "demo vocal (built in)";
    reader->memory_.reset(new MemorySource{demoVocalBytes, static_cast<sf_count_t>(demoVocalSize)});
    static SF_VIRTUAL_IO io{&MemorySource::length, &MemorySource::seek, &MemorySource::read, &MemorySource::write,
                            &MemorySource::tell};
    SF_INFO info{};
    reader->file_ = sf_open_virtual(&io, SFM_READ, &info, reader->memory_.get());
    if (reader->file_ == nullptr)
        throw RenderError(ExitCode::internalError, "the built-in demo vocal cannot be decoded");
    reader->format_ = {info.samplerate, info.channels, info.format, info.frames};
    reader->checkUsable();
    return reader;
}

void AudioFileReader::checkUsable() {
    if (format_.channels < 1 || format_.channels > 2)
        throw RenderError(ExitCode::inputFile, "input '" + name_ + "' has " + std::to_string(format_.channels) +
                                                   " channels; only mono and stereo are rendered");
    if (format_.sampleRate < minSampleRate || format_.sampleRate > maxSampleRate)
        throw RenderError(ExitCode::inputFile, "input '" + name_ + "' has a sample rate of " +
                                                   std::to_string(format_.sampleRate) + " Hz; rates from " +
                                                   std::to_string(minSampleRate) + " to " +
                                                   std::to_string(maxSampleRate) + " Hz are rendered");
    if (format_.frames < 0) format_.frames = 0;
}

AudioFileReader::~AudioFileReader() {
    if (file_ != nullptr) sf_close(file_);
}

int64_t AudioFileReader::read(float* interleaved, int64_t frames) {
    const sf_count_t got = sf_readf_float(file_, interleaved, frames);
    if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
        throw RenderError(ExitCode::inputFile, "reading input '" + name_ + "' failed: " + sf_strerror(file_));
    return got;
}

// ---------------------------------------------------------------------------------------------
// Output format

int chooseOutputFormat(const std::string& outputPath, int inputFormat, SampleEncoding encoding) {
    int container = containerForExtension(extensionOf(outputPath));
    if (container == 0) container = inputFormat & SF_FORMAT_TYPEMASK;
    if (container == SF_FORMAT_WAVEX) container = SF_FORMAT_WAV;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_FLAC && container != SF_FORMAT_AIFF &&
        container != SF_FORMAT_CAF)
        container = SF_FORMAT_WAV;

    if (encoding != SampleEncoding::asInput) {
        const int format = container | subtypeFor(encoding);
        if (!isValidFormat(format))
            throw RenderError(ExitCode::usage,
                              describeFormat(container) + " cannot hold the samples asked for by --encoding");
        return format;
    }
    // FLAC holds neither float nor 32-bit samples; 24-bit keeps all the detail that matters.
    const int format = container | nearestPlainSubtype(inputFormat);
    return isValidFormat(format) ? format : (container | SF_FORMAT_PCM_24);
}

// ---------------------------------------------------------------------------------------------
// Writing

PendingFile::PendingFile(std::string path) : path_(std::move(path)) {
    temporaryPath_ = path_ + ".partial-XXXXXX";
    descriptor_ = ::mkstemp(temporaryPath_.data());
    if (descriptor_ < 0) {
        temporaryPath_.clear();
        throw RenderError(ExitCode::outputFile, "cannot write '" + path_ + "': " + systemError());
    }
    crashCleanupSlot_ = crashCleanup::add(temporaryPath_.c_str());
    // mkstemp makes the file private; give it the permissions a newly created file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor_, 0666 & ~mask);
}

PendingFile::~PendingFile() {
    crashCleanup::remove(crashCleanupSlot_);
    if (committed_) return;
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!temporaryPath_.empty()) std::remove(temporaryPath_.c_str());
}

void PendingFile::fail(const std::string& reason) {
    throw RenderError(ExitCode::outputFile, "cannot write '" + path_ + "': " + reason);
}

void PendingFile::write(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(descriptor_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(systemError());
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

void PendingFile::close() {
    if (descriptor_ < 0) return;
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    if (result != 0) fail(systemError());
}

void PendingFile::commit() {
    close();
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) fail(systemError());
    crashCleanup::remove(crashCleanupSlot_);
    committed_ = true;
}

AudioFileWriter::AudioFileWriter(const std::string& path, int sndfileFormat, int sampleRate, int channels)
    : file_(path) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = sndfileFormat;
    sound_ = sf_open_fd(file_.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (sound_ == nullptr)
        throw RenderError(ExitCode::outputFile, "cannot write '" + path + "': " + sf_strerror(nullptr));
    // Out-of-range samples become full scale in integer files instead of wrapping around.
    sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioFileWriter::~AudioFileWriter() {
    if (sound_ != nullptr) sf_close(sound_);
}

void AudioFileWriter::write(const float* interleaved, int64_t frames) {
    if (sf_writef_float(sound_, interleaved, frames) != frames)
        throw RenderError(ExitCode::outputFile, "writing '" + file_.path() + "' failed: " + sf_strerror(sound_));
}

void AudioFileWriter::finish() {
    if (sound_ == nullptr) return;
    const int result = sf_close(sound_);
    sound_ = nullptr;
    if (result != 0)
        throw RenderError(ExitCode::outputFile, "writing '" + file_.path() + "' failed: " + sf_error_number(result));
    file_.close();
}

void AudioFileWriter::commit() {
    finish();
    file_.commit();
}

}  // namespace render
