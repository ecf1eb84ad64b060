#include "OrvikTortureSession.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <thread>

#include "AllocationCounter.h"
#include "OrvikEditorDriver.h"
#include "OrvikModule.h"
#include "SeededRandom.h"

namespace reliability {
namespace {

constexpr int32_t kKnobs = 8;
constexpr int32_t kChunkBytes = 32;
constexpr int32_t kMaxBlock = 4096;
constexpr float kOutputLimit = 1.2f;
constexpr unsigned char kGuard = 0xA5;
constexpr int32_t kGuardBytes = 16;

// What the plug-in told the host. Notifications come from the editor, on the UI thread.
std::atomic<int64_t> malformedNotifications{0};

intptr_t VST2_CALL tortureHost(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    const bool knobIndex = index >= 0 && index < kKnobs;
    if (opcode == audioMasterAutomate && (!knobIndex || !(opt >= 0.0f && opt <= 1.0f)))
        malformedNotifications.fetch_add(1);
    if ((opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit) && !knobIndex)
        malformedNotifications.fetch_add(1);
    return opcode == audioMasterVersion ? 2400 : 0;
}

float clampedKnob(float value, float previous) {
    if (std::isnan(value)) return previous;  // documented: a NaN knob value is ignored
    return std::clamp(value, 0.0f, 1.0f);
}

// One plug-in instance, created through one of the two entry points, closed with effClose.
class Instance {
public:
    explicit Instance(bool throughMainPlugin) {
        const OrvikModule& module = orvikModule();
        Vst2EntryPoint entry = throughMainPlugin ? module.mainPlugin : module.vstPluginMain;
        if (entry != nullptr) effect = entry(tortureHost);
    }
    ~Instance() { close(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    float get(int32_t index) { return effect->getParameter(effect, index); }
    void set(int32_t index, float value) { effect->setParameter(effect, index, value); }
    std::array<float, kKnobs> knobs() {
        std::array<float, kKnobs> values{};
        for (int32_t k = 0; k < kKnobs; ++k) values[static_cast<size_t>(k)] = get(k);
        return values;
    }
    // effGetChunk, copied out of the plug-in's buffer; empty when the answer is not a 32-byte chunk.
    std::vector<unsigned char> chunk() {
        void* data = nullptr;
        const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
        if (data == nullptr || size != kChunkBytes) return {};
        const auto* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }
    void close() {
        if (effect != nullptr) dispatch(effClose);
        effect = nullptr;
    }

    AEffect* effect = nullptr;
};

std::vector<unsigned char> chunkOf(const float* values, int32_t count, int32_t bytes) {
    std::vector<unsigned char> chunk(static_cast<size_t>(bytes), 0);
    for (int32_t k = 0; k < count && 4 * k + 4 <= bytes; ++k) {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[k], 4);
        for (int32_t b = 0; b < 4; ++b)
            chunk[static_cast<size_t>(4 * k + b)] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return chunk;
}

float chunkValue(const std::vector<unsigned char>& chunk, int32_t k) {
    uint32_t bits = 0;
    for (int32_t b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(chunk[static_cast<size_t>(4 * k + b)]) << (8 * b);
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

// A knob value as a host or a saved project may send it: mostly in range, sometimes at the ends,
// beyond them, or not a number at all.
float hostValue(SeededRandom& random) {
    const int32_t kind = random.between(0, 19);
    if (kind < 12) return random.unitFloat();
    switch (kind) {
        case 12:
            return 0.0f;
        case 13:
            return 1.0f;
        case 14:
            return 0.5f;
        case 15:
            return 0.5f + (random.unitFloat() - 0.5f) * 0.04f;  // around home
        case 16:
            return random.unitFloat() * 3.0f - 1.0f;
        case 17:
            return random.chance(0.5) ? std::numeric_limits<float>::infinity()
                                      : -std::numeric_limits<float>::infinity();
        case 18:
            return std::numeric_limits<float>::quiet_NaN();
        default:
            return random.chance(0.5) ? -0.0f : std::numeric_limits<float>::denorm_min();
    }
}

float hostSampleRate(SeededRandom& random) {
    static const float common[] = {8000.0f,  11025.0f, 16000.0f,  22050.0f,  32000.0f,  44100.0f, 48000.0f,
                                   88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f};
    if (random.chance(0.7)) return random.pick(common);
    return 8000.0f + static_cast<float>(random.unit() * 376000.0);
}

int32_t declaredBlockSize(SeededRandom& random) {
    static const int32_t common[] = {32, 64, 128, 256, 441, 512, 1024, 2048, 4096};
    return random.chance(0.7) ? random.pick(common) : random.between(1, kMaxBlock);
}

int32_t blockFrames(SeededRandom& random, int32_t declared) {
    const int32_t kind = random.between(0, 9);
    if (kind == 0) return 0;
    if (kind <= 2) return declared;
    if (kind <= 4) return std::min(declared, random.between(1, 16));
    return random.between(1, declared);
}

bool sameSamples(const float* a, const float* b, int32_t frames) {
    return std::memcmp(a, b, static_cast<size_t>(frames) * sizeof(float)) == 0;
}

uint64_t hashSamples(uint64_t hash, const float* samples, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &samples[i], 4);
        hash = (hash ^ bits) * 0x100000001B3ull;
    }
    return hash;
}

// The audio thread's side: blocks of test signal through processReplacing in the buffer layouts
// hosts use, host automation between blocks, and every output sample checked. Buffers are sized
// before the thread starts, so nothing here allocates.
class AudioSide {
public:
    AudioSide() : input{Buffer(kMaxBlock), Buffer(kMaxBlock)}, output{Buffer(kMaxBlock), Buffer(kMaxBlock)} {}

    struct Tally {
        int64_t blocks = 0;
        int64_t frames = 0;
        int64_t nonFinite = 0;
        int64_t overLimit = 0;
        int64_t heapOperations = 0;
        int64_t bypassedBlocks = 0;
        int64_t bypassedBlocksAltered = 0;
        uint64_t hash = 0xCBF29CE484222325ull;
    };

    // The plug-in's bypass as the UI thread switches it: kBypassOn and kBypassSwitching in the low
    // bits, a count of switches above them, so that the audio thread can tell whether a block ran
    // entirely under one known setting.
    static constexpr uint32_t kBypassOn = 1;
    static constexpr uint32_t kBypassSwitching = 2;
    std::atomic<uint32_t> bypass{0};

    // Runs `blocks` blocks; `between(b)` is called after block b on this thread.
    template <typename BetweenBlocks>
    void run(Instance& instance, uint64_t seed, int32_t blocks, int32_t declared, bool countHeap,
             BetweenBlocks&& between) {
        SeededRandom random(seed);
        for (int32_t b = 0; b < blocks; ++b) {
            if (random.chance(0.3)) {
                const int32_t knob = random.between(0, kKnobs - 1);
                const float value = hostValue(random);
                const int64_t before = countedHeapOperations();
                {
                    CountedRegion counting;
                    instance.set(knob, value);
                }
                if (countHeap) tally.heapOperations += countedHeapOperations() - before;
            }
            processBlock(instance, random, blockFrames(random, declared), countHeap);
            between(b);
        }
    }

    Tally tally;

private:
    using Buffer = std::vector<float>;

    void fillSignal(SeededRandom& random, int32_t frames) {
        const int32_t kind = random.between(0, 19);
        const float level = random.unitFloat();
        const double step = 0.001 + random.unit() * 0.5;  // radians per frame
        for (int32_t c = 0; c < 2; ++c) {
            float* x = input[c].data();
            for (int32_t i = 0; i < frames; ++i) {
                float v = 0.0f;
                if (kind < 4) {
                    v = 0.0f;
                } else if (kind < 10) {
                    phase += step;
                    v = level * static_cast<float>(std::sin(phase + c));
                } else if (kind < 15) {
                    v = level * (random.unitFloat() * 2.0f - 1.0f);
                } else if (kind < 17) {
                    v = 30.0f * (random.unitFloat() * 2.0f - 1.0f);  // far beyond full scale
                } else if (kind < 18) {
                    v = (i % 97 == 0) ? 1.0f : 0.0f;
                } else if (kind < 19) {
                    v = std::numeric_limits<float>::denorm_min() * static_cast<float>(i % 7);
                } else {
                    // A misbehaving source upstream.
                    static const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                                                    std::numeric_limits<float>::infinity(),
                                                    -std::numeric_limits<float>::infinity(), 0.25f};
                    v = random.chance(0.1) ? random.pick(hostile) : 0.5f * (random.unitFloat() - 0.5f);
                }
                x[i] = v;
            }
        }
    }

    void processBlock(Instance& instance, SeededRandom& random, int32_t frames, bool countHeap) {
        fillSignal(random, frames);
        float* in[2] = {input[0].data(), input[1].data()};
        float* out[2] = {output[0].data(), output[1].data()};
        switch (random.between(0, 3)) {
            case 0:  // separate inputs and outputs
                break;
            case 1:  // in place
                std::copy_n(input[0].data(), frames, output[0].data());
                std::copy_n(input[1].data(), frames, output[1].data());
                in[0] = out[0];
                in[1] = out[1];
                break;
            case 2:  // a mono source: no second input
                in[1] = nullptr;
                break;
            default:  // one buffer feeding both inputs
                in[1] = in[0];
                break;
        }

        const uint32_t bypassBefore = bypass.load();
        const int64_t before = countedHeapOperations();
        {
            CountedRegion counting;
            instance.effect->processReplacing(instance.effect, in, out, frames);
        }
        if (countHeap) tally.heapOperations += countedHeapOperations() - before;
        const uint32_t bypassAfter = bypass.load();

        // Bypassed, the block must come back as it went in (hostile samples included); a block
        // that overlapped a switch may have gone either way.
        const float* expected[2] = {input[0].data(),
                                    in[1] == nullptr || in[1] == in[0] ? input[0].data() : input[1].data()};
        const bool passedThrough = sameSamples(out[0], expected[0], frames) && sameSamples(out[1], expected[1], frames);
        const bool settled = bypassBefore == bypassAfter && (bypassBefore & kBypassSwitching) == 0;
        const bool bypassed = settled ? (bypassBefore & kBypassOn) != 0 : passedThrough;
        if (bypassed) {
            ++tally.bypassedBlocks;
            if (!passedThrough) ++tally.bypassedBlocksAltered;
        }

        for (int32_t c = 0; c < 2; ++c) {
            for (int32_t i = 0; i < frames && !bypassed; ++i) {
                const float y = out[c][i];
                if (!std::isfinite(y))
                    ++tally.nonFinite;
                else if (std::fabs(y) > kOutputLimit)
                    ++tally.overLimit;
            }
            tally.hash = hashSamples(tally.hash, out[c], frames);
        }
        ++tally.blocks;
        tally.frames += frames;
    }

    Buffer input[2];
    Buffer output[2];
    double phase = 0.0;
};

// The session: host calls of the user-interface thread, phases of processing, and the checks.
class Session {
public:
    Session(const TortureSettings& settings, TortureResult& result)
        : settings(settings), result(result), random(settings.seed) {}

    void run() {
        Instance instance(random.chance(0.3));
        if (instance.effect == nullptr) {
            fault("the entry point returned no effect: " + orvikModule().error);
            return;
        }
        const int64_t malformedBefore = malformedNotifications.load();

        // Before effOpen a host may already set parameters, a rate or a saved state.
        if (random.chance(0.3)) setParameterChecked(instance);
        if (random.chance(0.3)) setSampleRate(instance);
        if (random.chance(0.2)) setChunkChecked(instance);
        instance.dispatch(effOpen);
        if (random.chance(0.1)) instance.dispatch(effOpen);  // some hosts open twice
        declared = declaredBlockSize(random);
        instance.dispatch(effSetBlockSize, 0, declared);

        for (int32_t phase = 0; phase < settings.phases; ++phase) {
            const int32_t stoppedCalls = random.between(0, 5);
            for (int32_t i = 0; i < stoppedCalls; ++i) stoppedCall(instance);
            runPhase(instance);
            instance.dispatch(effMainsChanged, 0, 0);
            checkKnobsInRange(instance);
            if (random.chance(0.4)) checkStateRoundTrip(instance);
        }
        checkStateRoundTrip(instance);

        if (settings.editor != nullptr && settings.editor->isOpen()) {
            if (random.chance(0.5)) {
                settings.editor->close(instance.effect, random.chance(0.3));
            } else {
                instance.close();  // effClose with the editor still open
                settings.editor->instanceClosed();
            }
        }
        instance.close();

        const int64_t malformed = malformedNotifications.load() - malformedBefore;
        if (malformed != 0) fault(std::to_string(malformed) + " malformed edit notifications from the editor");
    }

private:
    void fault(const std::string& what) {
        if (result.faults.size() < 20) result.faults.push_back(what);
    }

    void runPhase(Instance& instance) {
        instance.dispatch(effMainsChanged, 0, 1);
        if (random.chance(0.1)) instance.dispatch(effMainsChanged, 0, 1);  // resumed twice

        const int32_t blocks = random.between(1, 40);
        const int32_t uiCalls = random.between(0, 24);
        const uint64_t audioSeed = random.fork();
        SeededRandom uiRandom(random.fork());

        if (settings.concurrent) {
            std::thread audioThread(
                [&] { audio.run(instance, audioSeed, blocks, declared, settings.countAudioHeap, [](int32_t) {}); });
            for (int32_t i = 0; i < uiCalls; ++i) {
                runningCall(instance, uiRandom);
                std::this_thread::yield();
            }
            audioThread.join();
        } else {
            // The same calls, made between blocks: call i follows block i * blocks / uiCalls.
            int32_t made = 0;
            audio.run(instance, audioSeed, blocks, declared, settings.countAudioHeap, [&](int32_t block) {
                while (made < uiCalls && static_cast<int64_t>(made) * blocks / std::max(uiCalls, 1) <= block) {
                    runningCall(instance, uiRandom);
                    ++made;
                }
            });
            while (made < uiCalls) {
                runningCall(instance, uiRandom);
                ++made;
            }
        }
        result.blocks = audio.tally.blocks;
        result.frames = audio.tally.frames;
        result.nonFiniteSamples = audio.tally.nonFinite;
        result.samplesOverLimit = audio.tally.overLimit;
        result.audioHeapOperations = audio.tally.heapOperations;
        result.bypassedBlocks = audio.tally.bypassedBlocks;
        result.bypassedBlocksAltered = audio.tally.bypassedBlocksAltered;
        result.outputHash = audio.tally.hash;
    }

    // Calls a host makes from its user-interface thread while audio runs. Knob values are not
    // predictable here (the audio thread automates them too), so only their range is checked.
    void runningCall(Instance& instance, SeededRandom& r) {
        ++result.uiCalls;
        switch (r.between(0, 9)) {
            case 0:
            case 1:
                instance.set(r.between(0, kKnobs - 1), hostValue(r));
                break;
            case 2: {
                float values[kKnobs];
                for (float& v : values) v = hostValue(r);
                std::vector<unsigned char> bytes = chunkOf(values, kKnobs, kChunkBytes);
                instance.dispatch(effSetChunk, 0, kChunkBytes, bytes.data());
                break;
            }
            case 3:
                if (instance.chunk().empty()) fault("effGetChunk did not hand out 32 bytes while processing");
                break;
            case 4:
                stringQueries(instance, r);
                break;
            case 5:
                checkKnobsInRange(instance);
                break;
            case 6:
                switchBypass(instance, r.chance(0.25));  // mostly off, so most blocks go through the strip
                break;
            default:
                editorCall(instance, r);
                break;
        }
    }

    // Hosts that leave bypassing to the plug-in switch it while audio runs.
    void switchBypass(Instance& instance, bool on) {
        const uint32_t switches = (audio.bypass.load() >> 2) + 1;
        audio.bypass.store(switches << 2 | AudioSide::kBypassSwitching);
        if (instance.dispatch(effSetBypass, 0, on ? 1 : 0) != 1) fault("effSetBypass was not answered with 1");
        audio.bypass.store(switches << 2 | (on ? AudioSide::kBypassOn : 0));
    }

    // Calls allowed only while the instance is suspended, with exact expectations.
    void stoppedCall(Instance& instance) {
        switch (random.between(0, 9)) {
            case 0:
                setSampleRate(instance);
                break;
            case 1:
                declared = declaredBlockSize(random);
                instance.dispatch(effSetBlockSize, 0, declared);
                break;
            case 2:
                instance.dispatch(effMainsChanged, 0, 0);  // suspended twice
                break;
            case 3:
                if (random.chance(0.3))
                    instance.dispatch(effOpen);
                else
                    setChunkChecked(instance);
                break;
            case 4:
                setParameterChecked(instance);
                break;
            case 5:
                checkStateRoundTrip(instance);
                break;
            case 6:
                stringQueries(instance, random);
                break;
            default:
                editorCall(instance, random);
                break;
        }
    }

    void setSampleRate(Instance& instance) {
        instance.dispatch(effSetSampleRate, 0, 0, nullptr, hostSampleRate(random));
        ++result.sampleRateChanges;
    }

    void setParameterChecked(Instance& instance) {
        const int32_t knob = random.between(0, kKnobs - 1);
        const float value = hostValue(random);
        const float expected = clampedKnob(value, instance.get(knob));
        instance.set(knob, value);
        const float held = instance.get(knob);
        if (!(held == expected)) {
            std::ostringstream what;
            what << "setParameter(" << knob << ", " << value << ") holds " << held << ", expected " << expected;
            fault(what.str());
        }
    }

    // A chunk as a saved project may hold it: 32 bytes, longer, or too short to be read.
    void setChunkChecked(Instance& instance) {
        float values[kKnobs];
        for (float& v : values) v = hostValue(random);
        const int32_t kind = random.between(0, 5);
        const int32_t bytes = kind == 0 ? random.between(0, kChunkBytes - 1)
                                        : (kind == 1 ? random.between(kChunkBytes + 1, 256) : kChunkBytes);
        std::vector<unsigned char> chunk = chunkOf(values, kKnobs, bytes);
        const std::array<float, kKnobs> before = instance.knobs();
        instance.dispatch(effSetChunk, 0, bytes, bytes > 0 ? chunk.data() : nullptr);
        const std::array<float, kKnobs> after = instance.knobs();
        for (int32_t k = 0; k < kKnobs; ++k) {
            const float prior = before[static_cast<size_t>(k)];
            const float expected = bytes < kChunkBytes ? prior : clampedKnob(values[k], prior);
            if (!(after[static_cast<size_t>(k)] == expected)) {
                std::ostringstream what;
                what << "effSetChunk of " << bytes << " bytes: knob " << k << " holds " << after[static_cast<size_t>(k)]
                     << ", expected " << expected;
                fault(what.str());
            }
        }
    }

    void checkKnobsInRange(Instance& instance) {
        for (int32_t k = 0; k < kKnobs; ++k) {
            const float v = instance.get(k);
            if (!(v >= 0.0f && v <= 1.0f)) fault("knob " + std::to_string(k) + " holds " + std::to_string(v));
        }
    }

    // The saved state, restored into a fresh instance, gives the same parameters and saves the
    // same bytes again.
    void checkStateRoundTrip(Instance& instance) {
        ++result.stateChecks;
        const std::vector<unsigned char> saved = instance.chunk();
        if (saved.empty()) {
            fault("effGetChunk did not hand out 32 bytes");
            return;
        }
        const std::array<float, kKnobs> knobs = instance.knobs();
        for (int32_t k = 0; k < kKnobs; ++k) {
            if (!(chunkValue(saved, k) == knobs[static_cast<size_t>(k)]))
                fault("the chunk disagrees with getParameter for knob " + std::to_string(k));
        }

        Instance fresh(random.chance(0.5));
        if (fresh.effect == nullptr) {
            fault("no fresh instance for the state check");
            return;
        }
        const bool openFirst = random.chance(0.7);
        if (openFirst) fresh.dispatch(effOpen);
        std::vector<unsigned char> hostCopy = saved;  // the host's buffer, not the plug-in's
        fresh.dispatch(effSetChunk, 0, kChunkBytes, hostCopy.data());
        if (!openFirst) fresh.dispatch(effOpen);
        if (fresh.knobs() != knobs) fault("a saved state restored into a fresh instance gives other parameters");
        if (fresh.chunk() != saved) fault("a restored instance saves other bytes than it was given");
    }

    // Host string requests with buffers of exactly the VST 2.4 maximum, followed by guard bytes
    // that must stay untouched; also the single program's queries.
    void stringQueries(Instance& instance, SeededRandom& r) {
        struct Query {
            int32_t opcode;
            int32_t maximum;
        };
        static const Query queries[] = {
            {effGetProgramName, kVstMaxProgNameLen},     {effGetParamLabel, kVstMaxParamStrLen},
            {effGetParamDisplay, kVstMaxParamStrLen},    {effGetParamName, kVstMaxParamStrLen},
            {effGetEffectName, kVstMaxEffectNameLen},    {effGetVendorString, kVstMaxVendorStrLen},
            {effGetProductString, kVstMaxProductStrLen}, {effGetProgramNameIndexed, kVstMaxProgNameLen},
        };
        const Query& query = r.pick(queries);
        unsigned char buffer[kVstMaxVendorStrLen + kGuardBytes];
        std::memset(buffer, kGuard, sizeof buffer);
        const int32_t index = r.chance(0.8) ? r.between(0, kKnobs - 1) : r.between(-3, 300);
        instance.dispatch(query.opcode, index, 0, buffer);
        for (int32_t i = query.maximum; i < query.maximum + kGuardBytes; ++i) {
            if (buffer[i] != kGuard) {
                fault("opcode " + std::to_string(query.opcode) + " wrote beyond the host's " +
                      std::to_string(query.maximum) + "-byte buffer");
                break;
            }
        }
        if (r.chance(0.3)) {
            instance.dispatch(effSetProgram, 0, 0);
            instance.dispatch(effGetProgram);
        }
        if (r.chance(0.2)) {
            static const char* capabilities[] = {"bypass", "receiveVstEvents", "receiveVstMidiEvent", ""};
            instance.dispatch(effCanDo, 0, 0, const_cast<char*>(r.pick(capabilities)));
        }
    }

    void editorCall(Instance& instance, SeededRandom& r) {
        EditorDriver* editor = settings.editor;
        if (editor == nullptr) {
            instance.dispatch(effEditIdle);
            return;
        }
        ++result.editorGestures;
        if (!editor->isOpen()) {
            if (r.chance(0.6))
                editor->open(instance.effect);
            else
                editor->idle(instance.effect);  // idle with no editor open
            return;
        }
        switch (r.between(0, 7)) {
            case 0:
                editor->close(instance.effect, r.chance(0.25));
                break;
            case 1:
            case 2:
                editor->drag(r.between(0, kKnobs - 1), r.between(1, 30), r.between(-12, 12), true);
                break;
            case 3:
                // A drag that the next gesture or an editor close cuts short.
                editor->drag(r.between(0, kKnobs - 1), r.between(1, 10), r.between(-5, 5), false);
                if (r.chance(0.5)) editor->close(instance.effect, false);
                break;
            case 4:
                editor->doubleClick(r.between(0, kKnobs - 1));
                break;
            case 5:
                editor->clickBesideTheKnobs();
                break;
            default:
                editor->idle(instance.effect);
                break;
        }
    }

    const TortureSettings& settings;
    TortureResult& result;
    SeededRandom random;
    AudioSide audio;
    int32_t declared = 512;
};

}  // namespace

TortureResult runOrvikTortureSession(const TortureSettings& settings) {
    TortureResult result;
    Session session(settings, result);
    session.run();
    return result;
}

}  // namespace reliability
