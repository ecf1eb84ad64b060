#pragma once

// Reading and writing audio files through libsndfile, as interleaved 32-bit float frames.
// The writer never leaves a partial file at its destination: it writes to a temporary file
// beside it and renames that into place only on commit().

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>

#include "CommandLine.h"

namespace render {

struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int sndfileFormat = 0;  // libsndfile's major type | subtype
    int64_t frames = 0;
};

// "WAV 16-bit", "FLAC 24-bit", "WAV 32-bit float".
std::string describeFormat(int sndfileFormat);

class AudioFileReader {
public:
    // Throws RenderError(ExitCode::inputFile) when the file is missing, unreadable, not audio,
    // or has a channel count or sample rate the renderer cannot feed to a plug-in.
    static std::unique_ptr<AudioFileReader> open(const std::string& path);
    static std::unique_ptr<AudioFileReader> openDemoVocal();
    ~AudioFileReader();

    const AudioFormat& format() const { return format_; }
    const std::string& name() const { return name_; }

    // Reads up to `frames` interleaved frames; returns how many were read (0 at the end).
    int64_t read(float* interleaved, int64_t frames);

private:
    struct MemorySource;
    AudioFileReader() = default;
    void checkUsable();

    SNDFILE* file_ = nullptr;
    std::unique_ptr<MemorySource> memory_;
    AudioFormat format_;
    std::string name_;
};

// The libsndfile format for an output: the container from the path's extension (or the
// input's), the samples as asked (or as the input's). Throws RenderError(ExitCode::usage)
// for an encoding that the container cannot hold.
int chooseOutputFormat(const std::string& outputPath, int inputFormat, SampleEncoding encoding);

// A file that appears at its path only when committed: until then the bytes go to a temporary
// file beside it, which is removed if the object is destroyed uncommitted.
class PendingFile {
public:
    // Throws RenderError(ExitCode::outputFile) when the temporary file cannot be created.
    explicit PendingFile(std::string path);
    ~PendingFile();

    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& path() const { return path_; }
    int descriptor() const { return descriptor_; }

    void write(const void* data, size_t size);
    void close();   // flushes; a failure to store the bytes is reported here
    void commit();  // closes if needed and renames the file into place

private:
    [[noreturn]] void fail(const std::string& reason);

    std::string path_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    int crashCleanupSlot_ = -1;
    bool committed_ = false;
};

class AudioFileWriter {
public:
    AudioFileWriter(const std::string& path, int sndfileFormat, int sampleRate, int channels);
    ~AudioFileWriter();

    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    void write(const float* interleaved, int64_t frames);
    void finish();  // completes the file's headers; the file is still not at its path
    void commit();  // finishes if needed and moves the file into place

private:
    PendingFile file_;
    SNDFILE* sound_ = nullptr;
};

}  // namespace render
