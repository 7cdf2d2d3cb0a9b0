#pragma once

// The browser's "Save Patch" dialog driven as a user drives it: the framework's own file
// dialog (its non-native form, whatever desktop tools are installed) opens on the screen
// when the browser asks for it, and the test reads the file name it proposes, types
// another one into its name box and presses its Save button.
// Only the choice between the desktop's dialog and the framework's is made here; the
// flags, the proposal and the answer are the browser's own.

#include "browser/widgets/LibraryViewPieces.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace tessel::test::browser
{
// The first descendant of that type that passes the test, depth first, or none.
template <typename Type>
Type* findDescendant (juce::Component& parent, const std::function<bool (Type&)>& matches = [] (Type&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && matches (*found))
            return found;
        if (auto* found = findDescendant<Type> (*child, matches))
            return found;
    }
    return nullptr;
}

class SaveFileDialog
{
public:
    SaveFileDialog()
    {
        tessel::upb::setFileChooserFactory ([] (const juce::String& title, const juce::File& start, const juce::String& pattern) {
            return std::make_unique<juce::FileChooser> (title, start, pattern, false);
        });
    }

    ~SaveFileDialog()
    {
        if (auto* box = dialog())
            box->exitModalState (0);
        tessel::upb::setFileChooserFactory ({});
    }

    // The dialog waiting for the user, or none.
    static juce::FileChooserDialogBox* dialog()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i)); box != nullptr && box->isVisible())
                return box;
        return nullptr;
    }

    bool waitUntilOpen() const { return tessel::test::pumpUntil ([] { return dialog() != nullptr; }, 5000); }

    // The file the dialog would save now: its folder and the text of its name box.
    juce::File proposed() const
    {
        auto* browser = fileBrowser();
        return browser != nullptr ? browser->getSelectedFile (0) : juce::File();
    }

    juce::String nameBoxText() const
    {
        auto* box = nameBox();
        return box != nullptr ? box->getText() : juce::String();
    }

    // Replaces the name box's text as typing over a selection does.
    void type (const juce::String& text)
    {
        auto* box = nameBox();
        ASSERT_NE (box, nullptr);
        box->selectAll();
        box->insertTextAtCaret (text);
    }

    // Presses Save (as a click or the Return key does) and waits until the dialog has gone.
    void pressSave()
    {
        clickSave();
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE (tessel::test::pumpUntil ([] { return dialog() == nullptr; })) << "the dialog stayed open";
    }

private:
    void clickSave()
    {
        auto* box = dialog();
        ASSERT_NE (box, nullptr) << "no save dialog is open";
        auto* save = findDescendant<juce::TextButton> (*box, [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
        ASSERT_NE (save, nullptr);
        ASSERT_TRUE (save->isEnabled()) << "the dialog does not take the name " << nameBoxText();
        save->triggerClick();
    }

    static juce::FileBrowserComponent* fileBrowser()
    {
        auto* box = dialog();
        return box != nullptr ? findDescendant<juce::FileBrowserComponent> (*box) : nullptr;
    }

    // The name box is the file browser's own text field (the folder box is a combo box).
    static juce::TextEditor* nameBox()
    {
        if (auto* browser = fileBrowser())
            for (auto* child : browser->getChildren())
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                    return editor;
        return nullptr;
    }
};
}
