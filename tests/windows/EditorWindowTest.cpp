// The plug-in's generic editor, opened and closed once the way a Windows host does it: the host
// gives the plug-in view a window of its own, the plug-in builds its editor inside it.
#include "Vst3Loader.h"
#include "WineTestArguments.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

namespace
{
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

TEST (WindowsEditor, GenericEditorOpensInAHostWindowAndCloses)
{
    std::string error;
    auto instance = loadVst3Instance (tolvanex::wine::bundlePath(), error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (instance->getActiveEditor(), editor.get());

    // A top-level host window; the plug-in view attaches to it once it is on screen.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    pumpMessages (500);

    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto hostWindow = static_cast<HWND> (peer->getNativeHandle());
    ASSERT_TRUE (IsWindow (hostWindow));
    EXPECT_GT (editor->getWidth(), 100);
    EXPECT_GT (editor->getHeight(), 100);

    // JUCE's host embeds a window of its own and attaches the plug-in view to it; the plug-in
    // builds its editor in windows inside that one.
    const auto embedding = GetWindow (hostWindow, GW_CHILD);
    ASSERT_NE (embedding, nullptr);
    const auto pluginWindow = GetWindow (embedding, GW_CHILD);
    ASSERT_NE (pluginWindow, nullptr) << "the plug-in put no window into the host's";
    EXPECT_TRUE (IsWindowVisible (pluginWindow));
    RECT area {};
    GetClientRect (pluginWindow, &area);
    EXPECT_EQ (area.right - area.left, editor->getWidth());
    EXPECT_EQ (area.bottom - area.top, editor->getHeight());

    editor.reset();
    pumpMessages (200);

    EXPECT_FALSE (IsWindow (pluginWindow));
    EXPECT_FALSE (IsWindow (hostWindow));
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}
