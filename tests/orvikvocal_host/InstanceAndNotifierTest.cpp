// Instance creation and the host notifications the editor sends through the instance.
// Linked against the host library directly, so that the notifiers are reached
// without an editor window.

#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/vst2/HostNotifiers.h"
#include "orvikvocal/vst2/PluginCallbacks.h"
#include "orvikvocal/vst2/PluginInstance.h"

// Lets a test make the next non-throwing allocation fail, as it would when memory runs out.
namespace {
bool failNextNothrowAllocation = false;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (failNextNothrowAllocation) {
        failNextNothrowAllocation = false;
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    if (failNextNothrowAllocation) {
        failNextNothrowAllocation = false;
        return nullptr;
    }
    try {
        return ::operator new(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

namespace orvik {
namespace {

struct Call {
    AEffect* effect;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};
std::vector<Call> calls;

intptr_t VST2_CALL record(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    calls.push_back({effect, opcode, index, value, ptr, opt});
    return 0;
}

struct InstanceDeleter {
    void operator()(PluginInstance* instance) const { destroyPluginInstance(instance); }
};
using InstancePtr = std::unique_ptr<PluginInstance, InstanceDeleter>;

TEST(Notifiers, EachMakesOneHostCallWithTheInstancesRecord) {
    InstancePtr instance(createPluginInstance(record));
    ASSERT_NE(instance, nullptr);
    AEffect* effect = &instance->effect;
    calls.clear();

    instance->editorHost.beginEdit(3);
    instance->editorHost.automate(3, 0.625f);
    instance->editorHost.endEdit(3);

    ASSERT_EQ(calls.size(), 3u);
    const int32_t opcodes[] = {audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit};
    const float opts[] = {0.0f, 0.625f, 0.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].effect, effect);
        EXPECT_EQ(calls[i].opcode, opcodes[i]);
        EXPECT_EQ(calls[i].index, 3);
        EXPECT_EQ(calls[i].value, 0);
        EXPECT_EQ(calls[i].ptr, nullptr);
        EXPECT_EQ(calls[i].opt, opts[i]);
    }
    EXPECT_EQ(audioMasterBeginEdit, 43);
    EXPECT_EQ(audioMasterAutomate, 0);
    EXPECT_EQ(audioMasterEndEdit, 44);
}

TEST(Notifiers, DoNothingWithoutHostCallbackOrInstance) {
    InstancePtr instance(createPluginInstance(nullptr));
    ASSERT_NE(instance, nullptr);
    calls.clear();
    instance->editorHost.beginEdit(1);
    instance->editorHost.automate(1, 0.5f);
    instance->editorHost.endEdit(1);
    // A record the host kept after effClose has no instance behind it.
    AEffect closed{};
    Vst2EditorHost orphan(closed);
    orphan.beginEdit(1);
    orphan.automate(1, 0.5f);
    orphan.endEdit(1);
    EXPECT_FALSE(orphan.requestEditorSize(1120, 640));
    EXPECT_FALSE(instance->editorHost.requestEditorSize(1120, 640));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(orphan.knobValue(1), 0.5f);
}

TEST(PluginInstance, StartsWithTheEditorDefaultsAndNoHooks) {
    InstancePtr instance(createPluginInstance(record));
    ASSERT_NE(instance, nullptr);
    const EditorState& editor = instance->core.editor;
    EXPECT_EQ(editor.width, 560);
    EXPECT_EQ(editor.height, 320);
    EXPECT_EQ(editor.dragIndex, -1);
    EXPECT_FALSE(editor.dragging);
    EXPECT_EQ(editor.window, nullptr);
    EXPECT_EQ(editor.parentWindow, nullptr);
    EXPECT_EQ(editor.host, nullptr);
    EXPECT_FALSE(instance->core.editorOpen);
    EXPECT_EQ(instance->core.hostSampleRate, 48000.0f);
    EXPECT_EQ(instance->hostCallback, record);
    EXPECT_FALSE(instance->core.engine.prepared);
    EXPECT_EQ(static_cast<void*>(instance.get()), static_cast<void*>(&instance->effect));
}

TEST(PluginInstance, AllocationFailureGivesNoInstance) {
    failNextNothrowAllocation = true;
    PluginInstance* instance = createPluginInstance(record);
    failNextNothrowAllocation = false;
    EXPECT_EQ(instance, nullptr);
    destroyPluginInstance(instance);  // null is accepted
}

TEST(Notifiers, ANewEditorSizeIsAudioMasterSizeWindowWithWidthAndHeight) {
    InstancePtr instance(createPluginInstance(record));
    ASSERT_NE(instance, nullptr);
    calls.clear();
    EXPECT_FALSE(instance->editorHost.requestEditorSize(1120, 640)) << "the host answered 0";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].effect, &instance->effect);
    EXPECT_EQ(calls[0].opcode, audioMasterSizeWindow);
    EXPECT_EQ(calls[0].index, 1120);
    EXPECT_EQ(calls[0].value, 640);
    EXPECT_EQ(audioMasterSizeWindow, 15);
}

// The vendor-specific call through which hosts hand over the display scale, and the editor
// size the host is told afterwards (the window itself is tested with the real editors).
TEST(Dispatcher, TheVendorScaleCallSetsTheEditorSize) {
    constexpr int32_t kPreS = 0x50726553;
    constexpr intptr_t kAeCs = 0x41654373;
    struct Case {
        const char* what;
        int32_t index;
        intptr_t value;
        float factor;
        intptr_t answer;
        int16_t width, height;
    };
    const Case cases[] = {
        {"2", kPreS, kAeCs, 2.0f, 1, 1120, 640},
        {"1.5", kPreS, kAeCs, 1.5f, 1, 840, 480},
        {"1.25", kPreS, kAeCs, 1.25f, 1, 700, 400},
        {"4", kPreS, kAeCs, 4.0f, 1, 2240, 1280},
        {"clamped to 4", kPreS, kAeCs, 8.0f, 1, 2240, 1280},
        {"clamped to 1", kPreS, kAeCs, 0.5f, 1, 560, 320},
        {"0: refused", kPreS, kAeCs, 0.0f, 0, 840, 480},
        {"NaN: refused", kPreS, kAeCs, std::numeric_limits<float>::quiet_NaN(), 0, 840, 480},
        {"another vendor call", kPreS + 1, kAeCs, 2.0f, 0, 840, 480},
        {"another value", kPreS, kAeCs + 1, 2.0f, 0, 840, 480},
    };
    for (const Case& c : cases) {
        InstancePtr instance(createPluginInstance(record));
        ASSERT_NE(instance, nullptr);
        AEffect* effect = &instance->effect;
        ASSERT_EQ(dispatchEffect(effect, effVendorSpecific, kPreS, kAeCs, nullptr, 1.5f), 1);
        calls.clear();
        EXPECT_EQ(dispatchEffect(effect, effVendorSpecific, c.index, c.value, nullptr, c.factor), c.answer) << c.what;
        EXPECT_EQ(instance->core.editorSize(), (PixelSize{c.width, c.height})) << c.what;
        if (editorSupported()) {
            ERect* rect = nullptr;
            ASSERT_EQ(dispatchEffect(effect, effEditGetRect, 0, 0, &rect, 0.0f), 1) << c.what;
            ASSERT_NE(rect, nullptr);
            EXPECT_EQ(rect->top, 0);
            EXPECT_EQ(rect->left, 0);
            EXPECT_EQ(rect->right, c.width) << c.what;
            EXPECT_EQ(rect->bottom, c.height) << c.what;
        }
        EXPECT_TRUE(calls.empty()) << c.what << ": no editor open, nothing to resize";
    }
}

}  // namespace
}  // namespace orvik
