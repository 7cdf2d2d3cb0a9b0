#pragma once

// One instrument and the editor a host gets from createEditor, for the editor tests.

#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "editor/header/CurrentPatch.h"
#include "model/settings/SettingsIds.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace tessel::test
{
// A processor made as the given wrapper makes it (the wrapper type is fixed at construction).
inline std::unique_ptr<Zentrova3AudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<Zentrova3AudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

struct EditorHost
{
    explicit EditorHost (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
        : processor (makeProcessor (type))
    {
    }

    ~EditorHost() { closeEditor(); }

    Zentrova3AudioProcessorEditor& openEditor()
    {
        closeEditor();
        editor.reset (dynamic_cast<Zentrova3AudioProcessorEditor*> (processor->createEditorIfNeeded()));
        return *editor;
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    // Puts the open editor in a window of its own at the screen's top left, as wide as the
    // screen allows at the editor's proportions, and shows it.
    void showOnScreen()
    {
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        const int width = std::min (editor->getWidth(), screen.getWidth());
        editor->setSize (width, width * 1313 / 2600);
        editor->setTopLeftPosition (screen.getPosition());
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    Zen_PluginGUIContainer& container() { return editor->getContainer(); }
    Zen_PluginHeaderComponent& header() { return container().getHeader(); }
    Zen_PluginFooterComponent& footer() { return container().getFooter(); }
    juce::ValueTree& userSettings() { return *processor->userSettings; }
    juce::ValueTree& instanceSettings() { return processor->perInstanceSettings; }

    std::unique_ptr<Zentrova3AudioProcessor> processor;
    std::unique_ptr<Zentrova3AudioProcessorEditor> editor;
};

struct EditorTest : testing::Test
{
    // Every test starts from an empty home: no stored editor size, no saved layouts.
    struct FreshHome
    {
        FreshHome() { isolateHome(); }
    } home;
    EditorHost host;
    void SetUp() override { host.openEditor(); }
};
}
