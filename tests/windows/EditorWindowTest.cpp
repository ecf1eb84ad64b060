// The plug-in's generic editor, opened and closed once the way a Windows host does it: the host
// gives the plug-in view a window of its own, the plug-in builds its editor inside it.
#include "Vst3Loader.h"
#include "WineTestArguments.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {
// Runs the message loop until the condition holds or ten seconds have passed; window creation
// and destruction may finish in posted messages, later on a busy machine.
template <typename Condition>
bool pumpMessagesUntil(Condition condition) {
    for (int waited = 0; !condition(); waited += 50) {
        if (waited >= 10000) return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    return true;
}

// The first window of the plug-in inside the host window: JUCE's host embeds a window of its
// own and attaches the plug-in view to it; the plug-in builds its editor inside that one.
HWND pluginWindowIn(HWND hostWindow) {
    const auto embedding = GetWindow(hostWindow, GW_CHILD);
    return embedding != nullptr ? GetWindow(embedding, GW_CHILD) : nullptr;
}
}  // namespace

TEST(WindowsEditor, GenericEditorOpensInAHostWindowAndCloses) {
    std::string error;
    auto instance = loadVst3Instance(tolvanex::wine::bundlePath(), error);
    ASSERT_NE(instance, nullptr) << error;
    ASSERT_TRUE(instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(instance->getActiveEditor(), editor.get());

    // A top-level host window; the plug-in view attaches to it once it is on screen.
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);

    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    const auto hostWindow = static_cast<HWND>(peer->getNativeHandle());
    ASSERT_TRUE(IsWindow(hostWindow));
    ASSERT_TRUE(pumpMessagesUntil([&] { return pluginWindowIn(hostWindow) != nullptr; }))
        << "the plug-in put no window into the host's";

    const auto pluginWindow = pluginWindowIn(hostWindow);
    EXPECT_TRUE(IsWindowVisible(pluginWindow));
    EXPECT_GT(editor->getWidth(), 100);
    EXPECT_GT(editor->getHeight(), 100);
    RECT area{};
    GetClientRect(pluginWindow, &area);
    EXPECT_EQ(area.right - area.left, editor->getWidth());
    EXPECT_EQ(area.bottom - area.top, editor->getHeight());

    editor.reset();
    EXPECT_TRUE(pumpMessagesUntil([&] { return !IsWindow(hostWindow); }));
    EXPECT_FALSE(IsWindow(pluginWindow));
    EXPECT_EQ(instance->getActiveEditor(), nullptr);
}
