// Seeded random host sessions against the built Tolvanex.vst3, through JUCE's VST3 hosting (the
// VST3 interfaces the bundle exports): buses, sample rates from 8 kHz to 384 kHz, activation and
// deactivation, blocks of 0 to 4096 frames, parameter automation from the audio thread and the
// message thread while audio runs, the host's Bypass switched on for whole phases (the client
// then runs processBlockBypassed), presets, state saved while playing and restored into fresh
// instances; on Windows also the editor opened, dragged with the mouse and closed.
//
// The plug-in module must not touch the heap on the audio thread, in processBlock or in its
// bypassed path. On Linux every heap operation of the process is seen and the module's are told
// from the host's by their call stacks; on Windows the module's imported heap functions are
// counted (ModuleHeapHooks.h).
//
// tolvanex_torture [gtest flags] [--seed=N] [--sessions=N] [BUNDLE]
#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ModuleHeapHooks.h"
#include "ParameterTable.h"
#include "SeededRandom.h"
#include "TortureOptions.h"
#include "tests/Skip.h"
#include "Vst3Loader.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace reliability {
namespace {

constexpr int kMaxBlock = 4096;
constexpr int kNumPrograms = 6;

using SavedValues = std::map<juce::String, double>;

// The plug-in's own parameter XML inside the host's saved state of an instance. A JUCE host does
// not refresh its cached parameter values when the plug-in changes them itself (preset, restore),
// so the plug-in's values are read from here.
SavedValues savedValues(const juce::MemoryBlock& hostState) {
    SavedValues values;
    const auto host = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
    const auto* component = host != nullptr ? host->getChildByName("IComponent") : nullptr;
    juce::MemoryBlock componentState;
    if (component == nullptr || !componentState.fromBase64Encoding(component->getAllSubText())) return values;
    if (const auto xml =
            juce::AudioProcessor::getXmlFromBinary(componentState.getData(), (int)componentState.getSize()))
        for (auto* child : xml->getChildIterator())
            values[child->getStringAttribute("id")] = child->getDoubleAttribute("value");
    return values;
}

SavedValues savedValues(juce::AudioPluginInstance& instance) {
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    return savedValues(state);
}

std::string& bundlePath() {
#if defined(TOLVANEX_VST3_BUNDLE)
    static std::string path = TOLVANEX_VST3_BUNDLE;
#else
    static std::string path;
#endif
    return path;
}

std::unique_ptr<juce::AudioPluginInstance> loadTolvanex(double rate, int block, std::string& error) {
    return loadVst3Instance(bundlePath(), error, rate, block);
}

void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil(1); }

float hostSampleRate(SeededRandom& random) {
    static const float common[] = {8000.0f,  11025.0f, 16000.0f,  22050.0f,  32000.0f,  44100.0f, 48000.0f,
                                   88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f};
    if (random.chance(0.7)) return random.pick(common);
    return 8000.0f + static_cast<float>(random.unit() * 376000.0);
}

int declaredBlockSize(SeededRandom& random) {
    static const int common[] = {32, 64, 128, 256, 441, 512, 1024, 2048, 4096};
    return random.chance(0.7) ? random.pick(common) : random.between(1, kMaxBlock);
}

int blockFrames(SeededRandom& random, int declared) {
    const int kind = random.between(0, 9);
    if (kind == 0) return 0;
    if (kind <= 2) return declared;
    if (kind <= 4) return std::min(declared, random.between(1, 16));
    return random.between(1, declared);
}

// A normalised value as automation or a controller may send it.
float normalisedValue(SeededRandom& random) {
    switch (random.between(0, 7)) {
        case 0:
            return 0.0f;
        case 1:
            return 1.0f;
        default:
            return random.unitFloat();
    }
}

// Heap operations made during one call on the calling thread: the plug-in module's own (inside
// Tolvanex.so or Tolvanex.vst3) and the host's (JUCE's VST3 hosting in this test).
struct HeapUse {
    int64_t plugin = 0;
    int64_t host = 0;
};

#if defined(__linux__)
// Tells the module's heap operations from the host's by whether the call stack passes through the
// module's code. Where a plug-in operation happens is kept for the report.
class PluginHeapWatch {
public:
    // After the module is loaded: it stays loaded while an instance of it exists.
    void watch() {
        ranges.clear();
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                auto& out = *static_cast<std::vector<ModuleRange>*>(data);
                const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
                if (name.find("Tolvanex.so") == std::string::npos) return 0;
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const auto& header = info->dlpi_phdr[i];
                    if (header.p_type != PT_LOAD) continue;
                    const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
                    out.push_back({begin, begin + header.p_memsz, info->dlpi_addr, name});
                }
                return 0;
            },
            &ranges);
    }

    template <typename Call>
    HeapUse count(Call&& call) {
        restartHeapSiteRecording();
        const int64_t before = countedHeapOperations();
        {
            CountedRegion counting;
            call();
        }
        const int64_t total = countedHeapOperations() - before;
        stopHeapSiteRecording();

        HeapUse use;
        const int recorded = static_cast<int>(std::min<int64_t>(recordedHeapSites(), total));
        for (int s = 0; s < recorded; ++s) {
            const HeapSite& site = recordedHeapSite(s);
            std::vector<uintptr_t> chain;
            for (int f = 0; f < site.depth && chain.size() < 3; ++f)
                if (const uintptr_t offset = offsetInModule(site.frames[f])) chain.push_back(offset);
            if (chain.empty()) {
                ++use.host;
            } else {
                ++use.plugin;
                ++pluginSites[{chain, site.size}];
            }
        }
        use.plugin += total - recorded;  // beyond what the record holds: counted against the plug-in
        return use;
    }

    static constexpr bool countsTheHost = true;

    // Resolve with: addr2line -f -C -e Tolvanex.so OFFSET...
    void report() const {
        for (const auto& [where, count] : pluginSites) {
            std::printf("  %dx %zu bytes (0: a release), from %s", count, where.second,
                        ranges.empty() ? "Tolvanex.so" : ranges.front().path.c_str());
            for (const uintptr_t offset : where.first) std::printf(" 0x%llx", static_cast<unsigned long long>(offset));
            std::printf("\n");
        }
    }

private:
    struct ModuleRange {
        uintptr_t begin = 0;
        uintptr_t end = 0;
        uintptr_t base = 0;
        std::string path;
    };

    uintptr_t offsetInModule(void* frame) const {
        const auto pc = reinterpret_cast<uintptr_t>(frame);
        for (const ModuleRange& m : ranges)
            if (pc >= m.begin && pc < m.end) return pc - m.base;
        return 0;
    }

    std::vector<ModuleRange> ranges;
    // Keyed by the innermost three frames inside the module and the size.
    std::map<std::pair<std::vector<uintptr_t>, size_t>, int> pluginSites;
};
#else
// Counts what the module does through its imported heap functions; the host is not counted.
class PluginHeapWatch {
public:
    void watch() { countHeapOperationsOfModule("Tolvanex.vst3"); }

    template <typename Call>
    HeapUse count(Call&& call) {
        const int64_t before = countedHeapOperations();
        {
            CountedRegion counting;
            call();
        }
        return {countedHeapOperations() - before, 0};
    }

    static constexpr bool countsTheHost = false;

    void report() const { printCountedHeapOperationsByImport(); }
};
#endif

// The plug-in's editor as a Windows host shows it: in a window of the host's own, into which the
// plug-in view puts its window. Mouse gestures are sent to that window as the messages a user's
// drag produces. Message thread only.
class EditorDriver {
public:
    void open(juce::AudioPluginInstance& instance) {
#if defined(_WIN32)
        close();
        editor.reset(instance.createEditorIfNeeded());
        if (editor == nullptr) return;
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        for (int i = 0; i < 50 && pluginWindow() == nullptr; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
#else
        juce::ignoreUnused(instance);
#endif
    }

    void close() {
        editor.reset();
        pumpMessages();
    }

    bool isOpen() const { return editor != nullptr; }
    int dragsDelivered() const { return drags; }

    // Press somewhere in the editor, move in steps, release (or not: the next gesture or a close
    // cuts the drag short).
    void drag(SeededRandom& r) {
#if defined(_WIN32)
        const HWND window = pluginWindow();
        if (window == nullptr) return;
        RECT area{};
        GetClientRect(window, &area);
        int x = r.between(0, std::max(0, (int)area.right - 1));
        int y = r.between(0, std::max(0, (int)area.bottom - 1));
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        const int steps = r.between(1, 20);
        for (int i = 0; i < steps; ++i) {
            x += r.between(-15, 15);
            y += r.between(-15, 15);
            SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        }
        if (r.chance(0.9)) SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        ++drags;
        pumpMessages();
#else
        juce::ignoreUnused(r);
#endif
    }

private:
#if defined(_WIN32)
    HWND pluginWindow() const {
        auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
        if (peer == nullptr) return nullptr;
        const HWND embedding = GetWindow(static_cast<HWND>(peer->getNativeHandle()), GW_CHILD);
        return embedding != nullptr ? GetWindow(embedding, GW_CHILD) : nullptr;
    }
#endif

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int drags = 0;
};

// Whether this platform's test drives the editor: Windows (under Wine); a Linux test run has no
// display to put it on.
#if defined(_WIN32)
constexpr bool kDrivesTheEditor = true;
constexpr bool kPrimesAudioThreads = true;
#else
constexpr bool kDrivesTheEditor = false;
constexpr bool kPrimesAudioThreads = false;
#endif

// What the audio thread saw.
struct AudioTally {
    int64_t blocks = 0;
    int64_t frames = 0;
    int64_t nonFinite = 0;
    HeapUse heap;
    int64_t blocksWithPluginHeapOperations = 0;
    int64_t bypassedBlocks = 0;
    int64_t bypassedBlocksChanged = 0;
    int editorDrags = 0;
};

class TolvanexSession {
public:
    TolvanexSession(uint64_t seed, AudioTally& tally, PluginHeapWatch& heapWatch)
        : random(seed), tally(tally), heapWatch(heapWatch) {}

    void run() {
        std::string error;
        rate = hostSampleRate(random);
        declared = declaredBlockSize(random);
        auto instance = loadTolvanex(rate, declared, error);
        ASSERT_NE(instance, nullptr) << error;
        heapWatch.watch();
        // The editor goes before the instance whose processor it shows, however the run ends.
        struct EditorCloser {
            EditorDriver& driver;
            ~EditorCloser() { driver.close(); }
        } editorCloser{editor};

        // The client's own "Bypass", which the host switches for whole phases.
        hostBypass = instance->getBypassParameter();
        ASSERT_NE(hostBypass, nullptr) << "the plug-in offers no bypass parameter";
        if (kPrimesAudioThreads) {
            threadPrimer = loadTolvanex(rate, declared, error);
            ASSERT_NE(threadPrimer, nullptr) << error;
        }

        channels = 2;
        if (random.chance(0.3)) {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add(juce::AudioChannelSet::mono());
            mono.outputBuses.add(juce::AudioChannelSet::mono());
            ASSERT_TRUE(instance->setBusesLayout(mono));
            channels = 1;
        }
        buffer.setSize(channels, kMaxBlock);
        dry.setSize(channels, kMaxBlock);

        const int phases = random.between(4, 10);
        const int surelyBypassed = random.between(0, phases - 1);
        for (int phase = 0; phase < phases; ++phase) {
            const int stoppedCalls = random.between(0, 4);
            for (int i = 0; i < stoppedCalls; ++i) stoppedCall(*instance);
            instance->prepareToPlay(rate, declared);
            if (threadPrimer != nullptr) threadPrimer->prepareToPlay(rate, declared);
            bypassed = phase == surelyBypassed || random.chance(0.25);
            hostBypass->setValueNotifyingHost(bypassed ? 1.0f : 0.0f);
            runPhase(*instance);
            instance->releaseResources();
            pumpMessages();
            checkSavedValues(*instance);
            if (random.chance(0.4)) checkStateRoundTrip(*instance);
        }
        checkStateRoundTrip(*instance);
        tally.editorDrags = editor.dragsDelivered();
    }

private:
    void editorCall(juce::AudioPluginInstance& instance, SeededRandom& r) {
        if (!kDrivesTheEditor) return;
        if (!editor.isOpen())
            editor.open(instance);
        else if (r.chance(0.2))
            editor.close();
        else
            editor.drag(r);
    }

    void stoppedCall(juce::AudioPluginInstance& instance) {
        switch (random.between(0, 5)) {
            case 0:
                rate = hostSampleRate(random);
                break;
            case 1:
                declared = declaredBlockSize(random);
                break;
            case 2:
                instance.setCurrentProgram(random.between(0, kNumPrograms - 1));
                break;
            case 3:
                checkStateRoundTrip(instance);
                break;
            case 4:
                editorCall(instance, random);
                break;
            default:
                setParameter(instance, random);
                break;
        }
    }

    // One of the twelve of Tolvanex (the host's Bypass is switched per phase only, so that the
    // audio thread knows which blocks run bypassed).
    void setParameter(juce::AudioPluginInstance& instance, SeededRandom& r) {
        auto& parameters = instance.getParameters();
        if (parameters.size() < 12) return;
        auto* parameter = parameters[r.between(0, 11)];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(normalisedValue(r));
        parameter->endChangeGesture();
    }

    void runPhase(juce::AudioPluginInstance& instance) {
        const int blocks = random.between(1, 40);
        const int uiCalls = random.between(0, 16);
        const uint64_t audioSeed = random.fork();
        SeededRandom ui(random.fork());

        std::thread audio([&] { processBlocks(instance, audioSeed, blocks); });
        for (int i = 0; i < uiCalls; ++i) {
            // What a host's message thread does while playing: automation from the user, a preset
            // chosen, the project saved, a state loaded.
            switch (ui.between(0, 6)) {
                case 0:
                    instance.setCurrentProgram(ui.between(0, kNumPrograms - 1));
                    break;
                case 2:
                    editorCall(instance, ui);
                    break;
                case 1: {
                    juce::MemoryBlock state;
                    instance.getStateInformation(state);
                    if (ui.chance(0.5)) instance.setStateInformation(state.getData(), (int)state.getSize());
                    break;
                }
                default:
                    setParameter(instance, ui);
                    break;
            }
            pumpMessages();
        }
        audio.join();
    }

    // Windows: the module's runtime (mingw-w64's emulated thread-local storage and its threads
    // library) allocates once per thread, when a thread first touches the module's thread-local
    // flag, as JUCE's client does at a parameter change. A host's audio thread lives as long as
    // the session; these tests start one per phase, so each is taken through that once, on a
    // spare instance and outside the count.
    void primeAudioThread(juce::MidiBuffer& midi) {
        if (threadPrimer == nullptr) return;
        auto* parameter = threadPrimer->getParameters()[0];
        parameter->setValue(parameter->getValue() < 0.5f ? 0.75f : 0.25f);
        juce::AudioBuffer<float> block(threadPrimer->getTotalNumInputChannels(), 16);
        block.clear();
        threadPrimer->processBlock(block, midi);
    }

    void processBlocks(juce::AudioPluginInstance& instance, uint64_t seed, int blocks) {
        SeededRandom r(seed);
        juce::MidiBuffer midi;
        primeAudioThread(midi);
        for (int b = 0; b < blocks; ++b) {
            if (r.chance(0.3)) {
                // Automation read from the host's lanes, on the audio thread.
                auto& parameters = instance.getParameters();
                if (parameters.size() >= 12) parameters[r.between(0, 11)]->setValue(normalisedValue(r));
            }
            const int frames = blockFrames(r, declared);
            fill(r, frames);
            juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), channels, 0, frames);
            for (int c = 0; c < channels; ++c) dry.copyFrom(c, 0, buffer, c, 0, frames);

            const HeapUse heap = heapWatch.count([&] { instance.processBlock(block, midi); });
            tally.heap.plugin += heap.plugin;
            tally.heap.host += heap.host;
            tally.blocksWithPluginHeapOperations += heap.plugin > 0 ? 1 : 0;

            bool unchanged = true;
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < frames; ++i) {
                    const float out = block.getSample(c, i);
                    if (!std::isfinite(out)) ++tally.nonFinite;
                    unchanged = unchanged && out == dry.getSample(c, i);
                }
            if (bypassed) {
                ++tally.bypassedBlocks;
                tally.bypassedBlocksChanged += unchanged ? 0 : 1;
            }
            ++tally.blocks;
            tally.frames += frames;
        }
    }

    void fill(SeededRandom& r, int frames) {
        const int kind = r.between(0, 9);
        const float level = kind >= 8 ? 20.0f : r.unitFloat();
        const double step = 0.001 + r.unit() * 0.5;
        for (int c = 0; c < channels; ++c) {
            float* x = buffer.getWritePointer(c);
            for (int i = 0; i < frames; ++i) {
                if (kind < 2) {
                    x[i] = 0.0f;
                } else if (kind < 6) {
                    phase += step;
                    x[i] = level * static_cast<float>(std::sin(phase + c));
                } else {
                    x[i] = level * (r.unitFloat() * 2.0f - 1.0f);
                }
            }
        }
    }

    // Every saved value is one of the twelve parameters, finite and within its range.
    void checkSavedValues(juce::AudioPluginInstance& instance) {
        const SavedValues values = savedValues(instance);
        EXPECT_EQ(values.size(), tolvanex::parameterTable.size());
        for (const auto& info : tolvanex::parameterTable) {
            const auto found = values.find(info.id);
            if (found == values.end()) {
                ADD_FAILURE() << "the saved state lacks " << info.id;
                continue;
            }
            EXPECT_TRUE(std::isfinite(found->second) && found->second >= info.start && found->second <= info.end)
                << info.id << " saved as " << found->second;
        }
    }

    // The state saved by this instance, restored into a fresh one, gives the same parameters.
    void checkStateRoundTrip(juce::AudioPluginInstance& instance) {
        juce::MemoryBlock state;
        instance.getStateInformation(state);
        const SavedValues expected = savedValues(state);

        std::string error;
        auto fresh = loadTolvanex(rate, declared, error);
        ASSERT_NE(fresh, nullptr) << error;
        if (random.chance(0.5)) fresh->prepareToPlay(rate, declared);
        fresh->setStateInformation(state.getData(), (int)state.getSize());
        EXPECT_EQ(savedValues(*fresh), expected) << "a saved state restored into a fresh instance";
        fresh->releaseResources();
    }

    SeededRandom random;
    AudioTally& tally;
    PluginHeapWatch& heapWatch;
    EditorDriver editor;
    juce::AudioBuffer<float> buffer, dry;
    juce::AudioProcessorParameter* hostBypass = nullptr;
    std::unique_ptr<juce::AudioPluginInstance> threadPrimer;
    bool bypassed = false;
    int channels = 2;
    double rate = 48000.0;
    int declared = 512;
    double phase = 0.0;
};

// The plug-in touches the heap on the audio thread neither in processBlock nor in the client's
// bypassed path, and the bypassed path passes the audio through unchanged.
TEST(TolvanexTorture, HostSessionsStaySoundRestoreTheirStateAndLeaveTheHeapAlone) {
    const TortureOptions& options = tortureOptions();
    PluginHeapWatch heapWatch;
    AudioTally total;
    for (int32_t i = 0; i < options.sessions; ++i) {
        const uint64_t seed = options.firstSeed + static_cast<uint64_t>(i);
        SCOPED_TRACE("seed " + std::to_string(seed));
        AudioTally tally;
        TolvanexSession(seed, tally, heapWatch).run();
        EXPECT_EQ(tally.nonFinite, 0) << "output samples that are not finite";
        EXPECT_GT(tally.bypassedBlocks, 0) << "no block ran with the host's Bypass on";
        EXPECT_EQ(tally.bypassedBlocksChanged, 0) << "blocks that the client's bypassed path changed";
        if (heapCountingAvailable()) {
            EXPECT_EQ(tally.heap.plugin, 0) << "heap operations of the plug-in on the audio thread, in "
                                            << tally.blocksWithPluginHeapOperations << " blocks";
        }
        std::printf(
            "seed %llu: %lld blocks (%lld bypassed), %lld frames, %d editor drags, %s\n",
            static_cast<unsigned long long>(seed), static_cast<long long>(tally.blocks),
            static_cast<long long>(tally.bypassedBlocks), static_cast<long long>(tally.frames), tally.editorDrags,
            heapCountingAvailable()
                ? (std::to_string(tally.heap.plugin) + " heap operations of the plug-in on the audio thread").c_str()
                : "heap not counted");
        total.blocks += tally.blocks;
        total.heap.plugin += tally.heap.plugin;
        total.heap.host += tally.heap.host;
    }

    if (heapCountingAvailable()) {
        std::printf("audio thread: %lld blocks, %lld heap operations of the plug-in, %lld of the host%s\n",
                    static_cast<long long>(total.blocks), static_cast<long long>(total.heap.plugin),
                    static_cast<long long>(total.heap.host), PluginHeapWatch::countsTheHost ? "" : " (not counted)");
        heapWatch.report();
    }
}

// The zero above means something only if the count sees the module's own allocations: preparing
// an instance sizes its delay lines.
TEST(TolvanexTorture, HeapCountingSeesThePluginsAllocations) {
    std::string error;
    auto instance = loadTolvanex(48000.0, 512, error);
    ASSERT_NE(instance, nullptr) << error;
    PluginHeapWatch heapWatch;
    heapWatch.watch();
    if (!heapCountingAvailable()) VOCAL_SKIP() << "heap operations are not counted on this platform";
    const HeapUse heap = heapWatch.count([&] { instance->prepareToPlay(48000.0, 512); });
    EXPECT_GT(heap.plugin, 0);
    instance->releaseResources();
}

}  // namespace
}  // namespace reliability

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    reliability::parseTortureArguments(argc, argv, reliability::bundlePath());
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
