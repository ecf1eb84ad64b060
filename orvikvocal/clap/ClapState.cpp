// The state extension: the 32-byte chunk of the VST 2.4 module, through the host's streams.
// Main thread. Streams may move any number of bytes per call, so both directions loop.

#include "orvikvocal/clap/ClapInstance.h"
#include "orvikvocal/plugin/StateChunk.h"

namespace orvik {

namespace {

bool writeAll(const clap_ostream* stream, const unsigned char* bytes, int64_t size) noexcept {
    for (int64_t done = 0; done < size;) {
        const int64_t written = stream->write(stream, bytes + done, static_cast<uint64_t>(size - done));
        // No progress would loop for ever; more than was offered is a broken stream.
        if (written <= 0 || written > size - done) return false;
        done += written;
    }
    return true;
}

// Reads until the stream ends or `capacity` bytes have come; -1 on a read error.
int64_t readUpTo(const clap_istream* stream, unsigned char* bytes, int64_t capacity) noexcept {
    int64_t done = 0;
    while (done < capacity) {
        const int64_t read = stream->read(stream, bytes + done, static_cast<uint64_t>(capacity - done));
        if (read == 0) break;  // the end
        if (read < 0 || read > capacity - done) return -1;
        done += read;
    }
    return done;
}

bool CLAP_ABI save(const clap_plugin* plugin, const clap_ostream* stream) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr || stream == nullptr || stream->write == nullptr) return false;
    ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    unsigned char chunk[kChunkSize];
    writeStateChunk(instance->core.engine, chunk);
    return writeAll(stream, chunk, kChunkSize);
}

// Short, long or foreign data (a value that no knob can hold), or a stream error, is refused
// and changes nothing: the whole chunk is read and checked before any knob is set.
bool CLAP_ABI load(const clap_plugin* plugin, const clap_istream* stream) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr || stream == nullptr || stream->read == nullptr) return false;
    ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    // One byte more than a chunk, to tell a chunk from a longer stream.
    unsigned char bytes[kChunkSize + 1];
    const int64_t size = readUpTo(stream, bytes, sizeof bytes);
    if (!isExactStateChunk(bytes, size) || !readStateChunk(instance->core.engine, bytes, size)) return false;
    // The host reads the values again; an open editor shows them at its next idle.
    const clap_host_params* params = instance->hostExtensions.params;
    if (params != nullptr && params->rescan != nullptr) params->rescan(instance->host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

}  // namespace

const clap_plugin_state kClapState = {save, load};

}  // namespace orvik
