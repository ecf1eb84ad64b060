#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reliability {

class EditorDriver;

struct TortureSettings {
    uint64_t seed = 1;
    int32_t phases = 12;
    // Host calls of the user-interface thread overlap processing on an audio thread. Without it
    // they are made between blocks on one thread, which makes the output a pure function of the seed.
    bool concurrent = true;
    // Count heap operations inside processReplacing and audio-thread setParameter (Linux).
    bool countAudioHeap = false;
    EditorDriver* editor = nullptr;  // null: no editor gestures
};

struct TortureResult {
    int64_t blocks = 0;
    int64_t frames = 0;
    int64_t nonFiniteSamples = 0;
    int64_t samplesOverLimit = 0;  // finite but beyond +-1.2
    int64_t audioHeapOperations = 0;
    int64_t bypassedBlocks = 0;         // processed while the host had switched bypass on
    int64_t bypassedBlocksAltered = 0;  // of those, blocks whose output was not the input
    int64_t uiCalls = 0;
    int64_t editorGestures = 0;
    int32_t stateChecks = 0;
    int32_t sampleRateChanges = 0;
    uint64_t outputHash = 0;          // over every output sample, in order
    std::vector<std::string> faults;  // broken expectations, in the order found
};

// One seeded session of legal VST 2.4 host calls on a fresh OrvikVocal instance of the loaded
// module: open; sample rates from 8 kHz to 384 kHz; suspend and resume; declared block sizes up to
// 4096 and blocks of 0 frames up to that size; parameters and chunks set from the user-interface
// thread while the audio thread processes and automates; state saved and restored into fresh
// instances; the program and string queries; editor gestures when a driver is given.
TortureResult runOrvikTortureSession(const TortureSettings& settings);

}  // namespace reliability
