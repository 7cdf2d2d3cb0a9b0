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
    tessel::upb::SaveMenu& form() { return browser().getSaveMenu(); }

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

    // Types a tag into an entry under a list of the save form and clicks its "Add Tag".
    void addTag (tessel::upb::SaveMenu::AddNewComp& entry, const juce::String& text)
    {
        entry.bar.insertTextAtCaret (text);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return entry.addButton.isEnabled(); }));
        entry.addButton.triggerClick();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return entry.bar.isEmpty(); }));
    }

    // The form as the save would take it: name, collection, category | types | timbres;
    // and the same read from the four lists' selections.
    juce::String formText()
    {
        const auto& tree = form().formTree;
        juce::StringArray types, timbres;
        for (int i = 0; i < 10; ++i)
        {
            types.add (tree["types" + juce::String (i)].toString());
            timbres.add (tree["timbres" + juce::String (i)].toString());
        }
        types.removeEmptyStrings();
        timbres.removeEmptyStrings();
        return tree[tessel::upb::ids::name].toString() + ", " + tree[tessel::upb::ids::collection].toString() + ", "
               + tree[tessel::upb::ids::category].toString() + " | " + types.joinIntoString (",") + " | "
               + timbres.joinIntoString (",");
    }

    juce::String listsText()
    {
        auto& f = form();
        return f.nameBar.getText() + ", " + f.collectionList.getSelectedTexts().joinIntoString (",") + ", "
               + f.categoryList.getSelectedTexts().joinIntoString (",") + " | " + f.typesList.getSelectedTexts().joinIntoString (",")
               + " | " + f.timbresList.getSelectedTexts().joinIntoString (",");
    }

    Zentrova3AudioProcessor& processor;
    std::unique_ptr<Zentrova3AudioProcessorEditor> editor;
};
}
