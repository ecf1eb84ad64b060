// Seeded random host sessions against the built Tolvanex.vst3, through JUCE's VST3 hosting (the
// VST3 interfaces the bundle exports): buses, sample rates from 8 kHz to 384 kHz, activation and
// deactivation, blocks of 0 to 4096 frames, parameter automation from the audio thread and the
// message thread while audio runs, presets, state saved while playing and restored into fresh
// instances; on Windows also the editor opened, dragged with the mouse and closed. On Linux it
// reports which heap operations happen on the audio thread, per block.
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
#include "ParameterTable.h"
#include "SeededRandom.h"
#include "TortureOptions.h"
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
SavedValues savedValues(const juce::MemoryBlock& hostState)
{
    SavedValues values;
    const auto host = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize());
    const auto* component = host != nullptr ? host->getChildByName("IComponent") : nullptr;
    juce::MemoryBlock componentState;
    if (component == nullptr || !componentState.fromBase64Encoding(component->getAllSubText()))
        return values;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary(componentState.getData(), (int) componentState.getSize()))
        for (auto* child : xml->getChildIterator())
            values[child->getStringAttribute("id")] = child->getDoubleAttribute("value");
    return values;
}

SavedValues savedValues(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    return savedValues(state);
}

std::string& bundlePath()
{
#if defined(TOLVANEX_VST3_BUNDLE)
    static std::string path = TOLVANEX_VST3_BUNDLE;
#else
    static std::string path;
#endif
    return path;
}

std::unique_ptr<juce::AudioPluginInstance> loadTolvanex(double rate, int block, std::string& error)
{
    return loadVst3Instance(bundlePath(), error, rate, block);
}

void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil(1); }

float hostSampleRate(SeededRandom& random)
{
    static const float common[] = {8000.0f,  11025.0f, 16000.0f,  22050.0f,  32000.0f,  44100.0f, 48000.0f,
                                   88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f};
    if (random.chance(0.7))
        return random.pick(common);
    return 8000.0f + static_cast<float>(random.unit() * 376000.0);
}

int declaredBlockSize(SeededRandom& random)
{
    static const int common[] = {32, 64, 128, 256, 441, 512, 1024, 2048, 4096};
    return random.chance(0.7) ? random.pick(common) : random.between(1, kMaxBlock);
}

int blockFrames(SeededRandom& random, int declared)
{
    const int kind = random.between(0, 9);
    if (kind == 0)
        return 0;
    if (kind <= 2)
        return declared;
    if (kind <= 4)
        return std::min(declared, random.between(1, 16));
    return random.between(1, declared);
}

// A normalised value as automation or a controller may send it.
float normalisedValue(SeededRandom& random)
{
    switch (random.between(0, 7)) {
    case 0: return 0.0f;
    case 1: return 1.0f;
    default: return random.unitFloat();
    }
}

#if defined(__linux__)
// The address ranges of the loaded Tolvanex module, to tell its heap operations from the host's.
struct ModuleRange {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    uintptr_t base = 0;
    std::string path;
};

std::vector<ModuleRange> tolvanexModuleRanges()
{
    std::vector<ModuleRange> ranges;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& out = *static_cast<std::vector<ModuleRange>*>(data);
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("Tolvanex.so") == std::string::npos)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& header = info->dlpi_phdr[i];
                if (header.p_type != PT_LOAD)
                    continue;
                const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
                out.push_back({begin, begin + header.p_memsz, info->dlpi_addr, name});
            }
            return 0;
        },
        &ranges);
    return ranges;
}
#endif

// The plug-in's editor as a Windows host shows it: in a window of the host's own, into which the
// plug-in view puts its window. Mouse gestures are sent to that window as the messages a user's
// drag produces. Message thread only.
class EditorDriver {
public:
    void open(juce::AudioPluginInstance& instance)
    {
#if defined(_WIN32)
        close();
        editor.reset(instance.createEditorIfNeeded());
        if (editor == nullptr)
            return;
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        for (int i = 0; i < 50 && pluginWindow() == nullptr; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
#else
        juce::ignoreUnused(instance);
#endif
    }

    void close()
    {
        editor.reset();
        pumpMessages();
    }

    bool isOpen() const { return editor != nullptr; }
    int dragsDelivered() const { return drags; }

    // Press somewhere in the editor, move in steps, release (or not: the next gesture or a close
    // cuts the drag short).
    void drag(SeededRandom& r)
    {
#if defined(_WIN32)
        const HWND window = pluginWindow();
        if (window == nullptr)
            return;
        RECT area{};
        GetClientRect(window, &area);
        int x = r.between(0, std::max(0, (int) area.right - 1));
        int y = r.between(0, std::max(0, (int) area.bottom - 1));
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        const int steps = r.between(1, 20);
        for (int i = 0; i < steps; ++i) {
            x += r.between(-15, 15);
            y += r.between(-15, 15);
            SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        }
        if (r.chance(0.9))
            SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        ++drags;
        pumpMessages();
#else
        juce::ignoreUnused(r);
#endif
    }

private:
#if defined(_WIN32)
    HWND pluginWindow() const
    {
        auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
        if (peer == nullptr)
            return nullptr;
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
#else
constexpr bool kDrivesTheEditor = false;
#endif

// What the audio thread saw.
struct AudioTally {
    int64_t blocks = 0;
    int64_t frames = 0;
    int64_t nonFinite = 0;
    int64_t heapOperations = 0;
    int64_t blocksWithHeapOperations = 0;
    int editorDrags = 0;
};

class TolvanexSession {
public:
    TolvanexSession(uint64_t seed, AudioTally& tally) : random(seed), tally(tally) {}

    void run()
    {
        std::string error;
        rate = hostSampleRate(random);
        declared = declaredBlockSize(random);
        auto instance = loadTolvanex(rate, declared, error);
        ASSERT_NE(instance, nullptr) << error;
        // The editor goes before the instance whose processor it shows, however the run ends.
        struct EditorCloser {
            EditorDriver& driver;
            ~EditorCloser() { driver.close(); }
        } editorCloser{editor};

        channels = 2;
        if (random.chance(0.3)) {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add(juce::AudioChannelSet::mono());
            mono.outputBuses.add(juce::AudioChannelSet::mono());
            ASSERT_TRUE(instance->setBusesLayout(mono));
            channels = 1;
        }
        buffer.setSize(channels, kMaxBlock);

        const int phases = random.between(4, 10);
        for (int phase = 0; phase < phases; ++phase) {
            const int stoppedCalls = random.between(0, 4);
            for (int i = 0; i < stoppedCalls; ++i)
                stoppedCall(*instance);
            instance->prepareToPlay(rate, declared);
            runPhase(*instance);
            instance->releaseResources();
            pumpMessages();
            checkSavedValues(*instance);
            if (random.chance(0.4))
                checkStateRoundTrip(*instance);
        }
        checkStateRoundTrip(*instance);
        tally.editorDrags = editor.dragsDelivered();
    }

private:
    void editorCall(juce::AudioPluginInstance& instance, SeededRandom& r)
    {
        if (!kDrivesTheEditor)
            return;
        if (!editor.isOpen())
            editor.open(instance);
        else if (r.chance(0.2))
            editor.close();
        else
            editor.drag(r);
    }

    void stoppedCall(juce::AudioPluginInstance& instance)
    {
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

    void setParameter(juce::AudioPluginInstance& instance, SeededRandom& r)
    {
        auto& parameters = instance.getParameters();
        // The twelve of Tolvanex; now and then the host's Bypass too.
        const int count = std::min(parameters.size(), r.chance(0.05) ? 13 : 12);
        if (count == 0)
            return;
        auto* parameter = parameters[r.between(0, count - 1)];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(normalisedValue(r));
        parameter->endChangeGesture();
    }

    void runPhase(juce::AudioPluginInstance& instance)
    {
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
                if (ui.chance(0.5))
                    instance.setStateInformation(state.getData(), (int) state.getSize());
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

    void processBlocks(juce::AudioPluginInstance& instance, uint64_t seed, int blocks)
    {
        SeededRandom r(seed);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b) {
            if (r.chance(0.3)) {
                // Automation read from the host's lanes, on the audio thread.
                auto& parameters = instance.getParameters();
                if (parameters.size() >= 12)
                    parameters[r.between(0, 11)]->setValue(normalisedValue(r));
            }
            const int frames = blockFrames(r, declared);
            fill(r, frames);
            juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), channels, 0, frames);

            const int64_t before = countedHeapOperations();
            {
                CountedRegion counting;
                instance.processBlock(block, midi);
            }
            const int64_t operations = countedHeapOperations() - before;
            tally.heapOperations += operations;
            tally.blocksWithHeapOperations += operations > 0 ? 1 : 0;

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < frames; ++i)
                    if (!std::isfinite(block.getSample(c, i)))
                        ++tally.nonFinite;
            ++tally.blocks;
            tally.frames += frames;
        }
    }

    void fill(SeededRandom& r, int frames)
    {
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
    void checkSavedValues(juce::AudioPluginInstance& instance)
    {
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
    void checkStateRoundTrip(juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation(state);
        const SavedValues expected = savedValues(state);

        std::string error;
        auto fresh = loadTolvanex(rate, declared, error);
        ASSERT_NE(fresh, nullptr) << error;
        if (random.chance(0.5))
            fresh->prepareToPlay(rate, declared);
        fresh->setStateInformation(state.getData(), (int) state.getSize());
        EXPECT_EQ(savedValues(*fresh), expected) << "a saved state restored into a fresh instance";
        fresh->releaseResources();
    }

    SeededRandom random;
    AudioTally& tally;
    EditorDriver editor;
    juce::AudioBuffer<float> buffer;
    int channels = 2;
    double rate = 48000.0;
    int declared = 512;
    double phase = 0.0;
};

TEST(TolvanexTorture, HostSessionsStaySoundAndRestoreTheirState)
{
    const TortureOptions& options = tortureOptions();
    AudioTally total;
    restartHeapSiteRecording();
    for (int32_t i = 0; i < options.sessions; ++i) {
        const uint64_t seed = options.firstSeed + static_cast<uint64_t>(i);
        SCOPED_TRACE("seed " + std::to_string(seed));
        AudioTally tally;
        TolvanexSession(seed, tally).run();
        EXPECT_EQ(tally.nonFinite, 0) << "output samples that are not finite";
        std::printf("seed %llu: %lld blocks, %lld frames, %d editor drags, %s\n",
                    static_cast<unsigned long long>(seed), static_cast<long long>(tally.blocks),
                    static_cast<long long>(tally.frames), tally.editorDrags,
                    heapCountingAvailable()
                        ? (std::to_string(tally.heapOperations) + " heap operations on the audio thread").c_str()
                        : "heap not counted");
        total.blocks += tally.blocks;
        total.heapOperations += tally.heapOperations;
        total.blocksWithHeapOperations += tally.blocksWithHeapOperations;
    }
    stopHeapSiteRecording();

#if defined(__linux__)
    if (!heapCountingAvailable())
        return;
    // A report, not a requirement: what the audio thread allocates or releases per block, and
    // which of it happens inside the plug-in module (JUCE's VST3 client and the processor) rather
    // than in the hosting side of this test.
    const auto ranges = tolvanexModuleRanges();
    const auto offsetInModule = [&ranges](void* frame) -> uintptr_t {
        const auto pc = reinterpret_cast<uintptr_t>(frame);
        for (const ModuleRange& m : ranges)
            if (pc >= m.begin && pc < m.end)
                return pc - m.base;
        return 0;
    };
    // Keyed by the size and the innermost three frames inside the module.
    std::map<std::pair<std::vector<uintptr_t>, size_t>, int> pluginSites;
    int inPlugin = 0;
    const int recorded = recordedHeapSites();
    for (int s = 0; s < recorded; ++s) {
        const HeapSite& site = recordedHeapSite(s);
        std::vector<uintptr_t> chain;
        for (int f = 0; f < site.depth && chain.size() < 3; ++f)
            if (const uintptr_t offset = offsetInModule(site.frames[f]))
                chain.push_back(offset);
        if (!chain.empty()) {
            ++inPlugin;
            ++pluginSites[{chain, site.size}];
        }
    }
    std::printf("audio thread: %lld heap operations in %lld blocks (%.2f per block, %lld blocks with any)\n",
                static_cast<long long>(total.heapOperations), static_cast<long long>(total.blocks),
                total.blocks > 0 ? static_cast<double>(total.heapOperations) / static_cast<double>(total.blocks) : 0.0,
                static_cast<long long>(total.blocksWithHeapOperations));
    std::printf("of the first %d recorded: %d inside %s, %d in the host\n", recorded, inPlugin,
                ranges.empty() ? "Tolvanex.so" : ranges.front().path.c_str(), recorded - inPlugin);
    // Resolve with: addr2line -f -C -e Tolvanex.so OFFSET...
    for (const auto& [where, count] : pluginSites) {
        std::printf("  %dx %zu bytes (0: a release), from Tolvanex.so", count, where.second);
        for (const uintptr_t offset : where.first)
            std::printf(" 0x%llx", static_cast<unsigned long long>(offset));
        std::printf("\n");
    }
#endif
}

}  // namespace
}  // namespace reliability

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    reliability::parseTortureArguments(argc, argv, reliability::bundlePath());
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
