#include "orvikvocal/vst3/ComponentState.h"

#include <cstring>

#include "orvikvocal/plugin/PluginIdentity.h"

namespace orvik::vst3 {

namespace {

// The VST 2 preset file records (big-endian fields):
//   program: 'CcnK', byteSize, 'FPCh', version, fxID, fxVersion, numParams, name[28], chunk size, chunk
//   bank:    'CcnK', byteSize, 'FBCh', version, fxID, fxVersion, numPrograms, currentProgram,
//            future[124], chunk size, chunk
constexpr int32 kRecordMagicOffset = 8;
constexpr int32 kRecordEffectIdOffset = 16;
constexpr int32 kProgramHeaderSize = 60;
constexpr int32 kBankHeaderSize = 160;

uint32_t loadBigEndian(const unsigned char* bytes) noexcept {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

bool hasTag(const unsigned char* bytes, const char (&tag)[5]) noexcept { return std::memcmp(bytes, tag, 4) == 0; }

// Reads until `size` bytes are in or the stream stops giving any: hosts' streams may hand over
// fewer bytes than asked for in one call.
int32 readUpTo(IBStream& stream, unsigned char* out, int32 size) noexcept {
    int32 done = 0;
    while (done < size) {
        int32 got = 0;
        if (stream.read(out + done, size - done, &got) != kResultOk || got <= 0) break;
        done += got < size - done ? got : size - done;
    }
    return done;
}

// The header size of a program or bank record of this effect, 0 for any other record.
int32 recordHeaderSize(const unsigned char* record) noexcept {
    if (hasTag(record + kRecordMagicOffset, "FPCh")) return kProgramHeaderSize;
    if (hasTag(record + kRecordMagicOffset, "FBCh")) return kBankHeaderSize;
    return 0;
}

bool readRecord(IBStream& stream, unsigned char* bytes, int32 have, PluginCore& core) noexcept {
    if (have < kRecordMagicOffset + 4) return false;
    const int32 headerSize = recordHeaderSize(bytes);
    if (headerSize == 0) return false;
    const int32 needed = headerSize + kChunkSize;
    if (have < needed) have += readUpTo(stream, bytes + have, needed - have);
    if (have < needed) return false;
    if (loadBigEndian(bytes + kRecordEffectIdOffset) != static_cast<uint32_t>(kUniqueId)) return false;
    const auto chunkSize = static_cast<int32_t>(loadBigEndian(bytes + headerSize - 4));
    if (chunkSize < kChunkSize) return false;
    return readStateChunk(core.engine, bytes + headerSize, kChunkSize);
}

}  // namespace

bool writeComponentState(IBStream* stream, const PluginCore& core) noexcept {
    if (stream == nullptr) return false;
    unsigned char bytes[kStateSize];
    writeStateChunk(core.engine, bytes);
    bytes[kChunkSize] = core.isBypassed() ? 1 : 0;
    int32 done = 0;
    while (done < kStateSize) {
        int32 written = 0;
        if (stream->write(bytes + done, kStateSize - done, &written) != kResultOk || written <= 0) return false;
        done += written;
    }
    return true;
}

bool readComponentState(IBStream* stream, PluginCore& core) noexcept {
    if (stream == nullptr) return false;
    unsigned char bytes[kBankHeaderSize + kChunkSize];
    static_assert(kStateSize <= sizeof bytes, "the first read fits");
    const int32 have = readUpTo(*stream, bytes, kStateSize);
    // A chunk this plug-in wrote never starts with 'CcnK': as a float, the first knob value would
    // be far above 1.
    if (have >= 4 && hasTag(bytes, "CcnK")) return readRecord(*stream, bytes, have, core);
    if (have < kChunkSize) return false;
    readStateChunk(core.engine, bytes, kChunkSize);
    if (have == kStateSize && bytes[kChunkSize] <= 1) core.setBypassed(bytes[kChunkSize] == 1);
    return true;
}

}  // namespace orvik::vst3
