#pragma once

// An instance's editor as the host opens it, with its browser opened and closed by the
// header's Browse button, and saves made through the save form and the "Save Patch" dialog.

#include "tests/browser/support/SaveFileDialog.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace tessel::test::browser
{
struct InstanceEditor
{
    explicit InstanceEditor (Zentrova3AudioProcessor& p) : processor (p) { open(); }
    ~InstanceEditor() { close(); }

    void open()
    {
        editor.reset (dynamic_cast<Zentrova3AudioProcessorEditor*> (processor.createEditorIfNeeded()));
        editor->setVisible (true);
    }

    void close()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    Zen_PatchBrowser& browser() { return editor->getContainer().getBrowser(); }

    void showBrowser (bool shouldShow)
    {
        if (browser().isVisible() == shouldShow)
            return;
        editor->getContainer().getHeader().getBrowseButton().triggerClick();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return browser().isVisible() == shouldShow; }));
    }

    // Types the name into the save form, presses Save and then the dialog's Save.
    void submitSaveAs (SaveFileDialog& dialog, const juce::String& name)
    {
        showBrowser (true);
        auto& form = browser().getSaveMenu();
        browser().showSaveMenu();
        form.nameBar.setText (name, true);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return form.formTree[tessel::upb::ids::name].toString() == name; }));
        browser().getBottomBar().saveButton.triggerClick();
        ASSERT_TRUE (dialog.waitUntilOpen());
        dialog.pressSave();
    }

    void saveAs (SaveFileDialog& dialog, const juce::String& name)
    {
        submitSaveAs (dialog, name);
        ASSERT_TRUE (processor.patchManager.library->findEntry (browser().getSaveMenu().formTree).isValid())
            << name << " was not saved";
    }

    Zentrova3AudioProcessor& processor;
    std::unique_ptr<Zentrova3AudioProcessorEditor> editor;
};
}
