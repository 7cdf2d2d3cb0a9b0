// Typing into the browser's text-box alerts: the editor in its own window under Xvfb, the
// alert opened from a list's menu, a click on its text box and key presses handed to the
// window's peer as the window system hands them over, so the keys travel the framework's
// own way through the focused component and its parents. The typed name then renames.
//
// A menu is a window of its own: while it is open the editor's window is inactive, and the
// window system reports it active again only after the click that brought it back has
// been handled. The test reports both to the peer in that order, as the window system does.

#include "model/settings/SettingsIds.h"
#include "tests/browser/support/AlertAnswers.h"
#include "tests/browser/support/LibraryHome.h"
#include "tests/browser/support/ListClicks.h"
#include "tests/browser/support/PopupRecorder.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/patches/manager/ManagerTestSupport.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
using tessel::upb::PatchLibrary;
using tessel::test::browser::LibraryHome;

struct TextBoxAlertTyping : ::testing::Test
{
    LibraryHome home { {
        { "Sub Bass", "User", "Bass", "Bass,", "Dark," },
        { "Warm Pad", "User", "Pad", "Pad,", "Warm," },
    } };
    tessel::test::EditorHost host { juce::AudioProcessor::wrapperType_Standalone };
    tessel::test::browser::PopupRecorder menus;

    void SetUp() override
    {
        auto& editor = host.openEditor();
        host.processor->patchManager.refreshLibrary (nullptr);
        host.showOnScreen();
        host.instanceSettings().setProperty (tessel::settings::ids::isBrowserVisible, true, nullptr);
        ASSERT_TRUE (browser().isShowing());
        // The window takes the keyboard once the display has mapped it (asked again until
        // then: a window not yet mapped cannot take it).
        ASSERT_TRUE (tessel::test::pumpUntil ([&editor] {
            editor.toFront (true);
            return editor.getPeer()->isFocused();
        }, 10000));
    }

    void TearDown() override
    {
        juce::Component::unfocusAllComponents();
        if (host.editor != nullptr)
            host.editor->removeFromDesktop();
    }

    Zen_PatchBrowser& browser() { return host.container().getBrowser(); }
    tessel::gui::AlertManager& alerts() { return browser().getAlertManager(); }
    juce::ComponentPeer& peer() { return *host.editor->getPeer(); }

    // The pointer moves onto the centre of the component, presses the button and releases
    // it, through the window (the window handles each step before it returns).
    void click (juce::Component& target, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        const auto at = host.editor->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        for (const auto mods : { juce::ModifierKeys(), button, juce::ModifierKeys() })
            tessel::test::pointerThroughWindow (peer(), at, mods);
    }

    // Each character as the window system reports a typed key: the key goes down, is
    // pressed with its text character and comes up again. The keys follow one another
    // with no message handled in between, as a person's typing arrives.
    void type (const juce::String& text)
    {
        for (const auto c : text)
        {
            const auto mods = juce::CharacterFunctions::isUpperCase (c) ? juce::ModifierKeys::shiftModifier : 0;
            peer().handleKeyUpOrDown (true);
            peer().handleKeyPress (juce::KeyPress ((int) c, mods, c));
            peer().handleKeyUpOrDown (false);
        }
    }

    // Right-clicks the item's row and, once its menu is up, chooses the menu item while the
    // menu holds the window system's focus; the text box as soon as it shows.
    tessel::gui::AlertWithTextbox* openTextBox (tessel::upb::PatchLibrary_List& list, const juce::ValueTree& item,
                                                const juce::String& menuItem)
    {
        auto* row = tessel::test::browser::listRowComponent (list, list.getItems().indexOf (item));
        if (row == nullptr)
            return nullptr;
        click (*row, juce::ModifierKeys::rightButtonModifier);
        if (! tessel::test::pumpUntil ([this] { return menus.last != nullptr; }, 10000))
            return nullptr;
        peer().handleFocusLoss();
        menus.choose (menuItem);
        tessel::gui::AlertWithTextbox* box = nullptr;
        tessel::test::pumpUntil ([&] {
            box = dynamic_cast<tessel::gui::AlertWithTextbox*> (tessel::test::browser::newestAlert (alerts()));
            return box != nullptr;
        }, 10000);
        return box;
    }

    juce::TextButton* button (tessel::gui::AlertWithButtons& alert, const juce::String& label)
    {
        for (auto* b : alert.buttons)
            if (b->getButtonText() == label)
                return b;
        return nullptr;
    }

    juce::ValueTree fileMetadata (const juce::String& name)
    {
        return tessel::test::manager::readPatch (home.folder.getChildFile (name + ".xml")).getChildWithName ("metadata");
    }
};

TEST_F (TextBoxAlertTyping, TypedNameLandsInTheBoxAndRenames)
{
    auto& library = browser().getPatchLibrary();
    struct Case
    {
        const char* what;
        std::function<tessel::upb::PatchLibrary_List&()> list;
        std::function<juce::ValueTree()> item;
        const char* menuItem;
        const char* title;
        const char* typed;
        std::function<bool()> renamed;
    };
    const Case cases[] = {
        { "a patch", [&]() -> tessel::upb::PatchLibrary_List& { return library.getPatchList(); },
          [&] { return library.getPatchList().findItemByPath (home.pathOf ("Sub Bass")); }, "Rename Patch", "RENAME PATCH",
          "My First Save",
          [&] {
              return fileMetadata ("My First Save")["name"].toString() == "My First Save"
                     && ! home.folder.getChildFile ("Sub Bass.xml").exists();
          } },
        { "a collection", [&]() -> tessel::upb::PatchLibrary_List& { return library.getList (PatchLibrary::collectionColumn); },
          [&] { return library.getList (PatchLibrary::collectionColumn).findItem ("User"); }, "Rename", "RENAME COLLECTION",
          "Night Set",
          [&] { return fileMetadata ("Warm Pad")["collection"].toString() == "Night Set"; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* box = openTextBox (c.list(), c.item(), c.menuItem);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->title, juce::String (c.title));
        EXPECT_TRUE (box->textEditor.hasKeyboardFocus (false)) << "the box opens ready for typing";

        // The click brings the window back; the window system then reports it active. The
        // box takes the keyboard back once the window's focus has settled, and the typing
        // starts then. Another program's window on the shared test display can take the
        // keyboard before the first key; a person would click and type again, and so does
        // the test (the lost keys of the old fault were lost at every attempt).
        for (int attempt = 0; attempt < 3 && box->textEditor.getText() != c.typed; ++attempt)
        {
            box->textEditor.clear();
            click (box->textEditor);
            peer().handleFocusGain();
            ASSERT_TRUE (tessel::test::pumpUntil ([&] { return box->textEditor.hasKeyboardFocus (false); }, 10000));
            type (c.typed);
        }
        EXPECT_EQ (box->textEditor.getText(), juce::String (c.typed));

        // Confirm as a finished click (the pointer of a shared test display can wander
        // between a fake press and release as other programs' windows come and go).
        auto* confirm = button (*box, "Confirm");
        ASSERT_NE (confirm, nullptr);
        confirm->triggerClick();
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return alerts().getAlerts().isEmpty() && c.renamed(); }, 10000))
            << tessel::test::browser::alertText (alerts());
        tessel::test::browser::dismissAll (alerts());
    }
}
}
