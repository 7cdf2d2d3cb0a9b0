// The folder manager over the patch manager's own folder list in a fresh home: adding,
// covering, replacing, removing and resetting folders, the row texts, the buttons that
// need a selection, the rescan only after a real change, the save location, and the
// row menu's "Show Folder" and "No. of Files".

#include "browser/directories/DirectoryMenu.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "tests/browser/support/AlertAnswers.h"
#include "tests/browser/support/PopupRecorder.h"
#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/patches/manager/ManagerTestSupport.h"
#include "tests/support/Pixels.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessel::upb;
using tessel::test::browser::answer;
using tessel::test::browser::lastAlertMessage;

// Used for adding and for editing alike, since both refuse a folder that the list already covers.
// It is compared as a whole, line break included.
const juce::String coveredWarning { "This directory already exists in the list or as a subfolder in a existing directory\n"
                                    "Cannot add it to the Directory list again." };

// Builds the folder menu directly on a real patch manager, without the browser around it. The menu
// works on the manager's own folder list, so the tests read the effect of each action there, and
// messages arrive in an alert manager that belongs to the fixture.
struct FolderManager : ::testing::Test
{
    void SetUp() override
    {
        tessel::test::isolateHome();
        host = std::make_unique<tessel::test::manager::ManagerHost>();
        // Both default folders are created on disk so that they count as present. A missing user
        // folder would be replaced by the next folder added, and the tests that expect a new row
        // would fail.
        host->manager.getFactoryPatchFolder().createDirectory();
        host->manager.getUserPatchFolder().createDirectory();
        parent.setSize (1200, 700);
        alerts = std::make_shared<tessel::gui::AlertManager> (parent);
        menu = std::make_unique<DirectoryMenu> (host->manager, host->manager.directories, gui, host->manager.library.get(),
                                                juce::String(), tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> (alerts));
        menu->setSize (1200, 600);
        extra = tessel::test::library::scratch ("Extra");
    }

    void TearDown() override
    {
        // The menu refers to the manager, to its folder list and to the alerts, so it has to go
        // first and the host last.
        menu.reset();
        alerts.reset();
        host.reset();
    }

    // Returns the live list and not a copy, so a test can also shorten it directly.
    juce::Array<juce::File>& folders() { return host->manager.directories; }
    void select (int row) { menu->directoryList.selectRow (row); }
    int openAlerts() const { return alerts->getAlerts().size(); }

    std::unique_ptr<tessel::test::manager::ManagerHost> host;
    std::shared_ptr<juce::ValueTree> gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    juce::Component parent;
    std::shared_ptr<tessel::gui::AlertManager> alerts;
    // Declared before the menu, so that it outlives it; a JUCE look-and-feel must not be destroyed
    // while a component still uses it.
    LookAndFeel lookAndFeel;
    std::unique_ptr<DirectoryMenu> menu;
    juce::File extra;
};

// The cases run in order on one growing list, so each depends on those before it: the second is a
// repeat only because the first has added the folder. Three of them append, which takes the list
// from 2 rows to 5.
TEST_F (FolderManager, AddingFolders)
{
    const auto factory = host->manager.getFactoryPatchFolder(), user = host->manager.getUserPatchFolder();
    ASSERT_EQ (folders(), juce::Array<juce::File> ({ factory, user }));

    struct Case
    {
        const char* what;
        juce::File folder;
        bool appended;
        bool warns;
    };
    // The list refuses what lies inside a listed folder but accepts a folder that contains one.
    // The upper-case path counts as a folder of its own where file names are case-sensitive, as on
    // Linux.
    const Case cases[] = {
        { "a new folder is appended", extra, true, false },
        { "the same folder again is ignored silently", extra, false, false },
        { "a folder inside a listed one is refused", extra.getChildFile ("Inside"), false, true },
        { "a folder inside the user folder is refused", user.getChildFile ("Sub"), false, true },
        { "another letter case is another folder here", juce::File (extra.getFullPathName().toUpperCase()), true, false },
        { "a cancelled chooser changes nothing", juce::File(), false, false },
        { "a root changes nothing", juce::File ("/"), false, false },
        { "a parent of a listed folder is accepted", extra.getParentDirectory(), true, false },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        const int before = folders().size();
        menu->addFolder (test.folder);
        EXPECT_EQ (folders().size(), before + (test.appended ? 1 : 0));
        if (test.appended)
        {
            EXPECT_EQ (folders().getLast(), test.folder);
        }
        EXPECT_EQ (openAlerts(), test.warns ? 1 : 0);
        if (test.warns)
        {
            EXPECT_EQ (lastAlertMessage (*alerts), coveredWarning);
        }
        // Clears the alerts so that the next case counts from zero.
        tessel::test::browser::dismissAll (*alerts);
    }
    EXPECT_TRUE (folders().contains (extra)) << "a parent does not push out what it contains";

    // Row texts: labels, then the path after "|  ".
    EXPECT_EQ (menu->directoryList.getRowText (0), "Factory Directory|  " + factory.getFullPathName());
    EXPECT_EQ (menu->directoryList.getRowText (1), "User Directory|  " + user.getFullPathName());
    // Numbering of the extra folders starts after the two fixed rows, so row 3 is number 3 - 1 =
    // 2.
    EXPECT_EQ (menu->directoryList.getRowText (3), "Extra Directory 2|  " + folders()[3].getFullPathName());
}

TEST_F (FolderManager, AMissingFactoryOrUserRowTakesTheAddedFolder)
{
    // The user row selected and present: the folder is appended.
    select (1);
    menu->addFolder (extra);
    EXPECT_EQ (folders().size(), 3);

    // The user folder gone from disk: the next folder replaces it.
    host->manager.getUserPatchFolder().deleteRecursively();
    const auto other = tessel::test::library::scratch ("Other");
    select (1);
    menu->addFolder (other);
    EXPECT_EQ (folders()[1], other);
    EXPECT_EQ (folders().size(), 3);
}

// Walks through one list from four folders to the reset. The first two rows have a fixed meaning,
// factory and user, so removing one only empties it, while an extra row really goes and the ones
// after it move up.
TEST_F (FolderManager, RemovingEditingAndResetting)
{
    menu->addFolder (extra);
    const auto second = tessel::test::library::scratch ("Second");
    menu->addFolder (second);
    ASSERT_EQ (folders().size(), 4);

    // Nothing selected: remove and edit are disabled and do nothing.
    menu->directoryList.deselectAllRows();
    EXPECT_FALSE (menu->removeButton.isEnabled());
    EXPECT_FALSE (menu->editButton.isEnabled());
    menu->removeSelectedFolder();
    menu->replaceSelectedFolder (tessel::test::library::scratch ("Unused"));
    EXPECT_EQ (folders().size(), 4);

    // An extra folder goes; the later ones move up.
    select (2);
    EXPECT_TRUE (menu->removeButton.isEnabled());
    menu->removeSelectedFolder();
    EXPECT_EQ (folders(), juce::Array<juce::File> ({ host->manager.getFactoryPatchFolder(), host->manager.getUserPatchFolder(), second }));

    // The factory row stays, emptied and drawn as missing.
    select (0);
    menu->removeSelectedFolder();
    EXPECT_EQ (folders().size(), 3);
    // An empty file stands for the removed folder. The row has to stay, or the user folder would
    // slide into the factory row.
    EXPECT_EQ (folders()[0], juce::File());
    EXPECT_TRUE (DirectoryMenu_List::isMissing (folders()[0]));
    EXPECT_EQ (menu->directoryList.getRowText (0), "Factory Directory|  ");

    // Editing: a covered folder is refused, another replaces the row.
    select (2);
    menu->replaceSelectedFolder (host->manager.getUserPatchFolder().getChildFile ("Sub"));
    EXPECT_EQ (lastAlertMessage (*alerts), coveredWarning);
    EXPECT_EQ (folders()[2], second);
    tessel::test::browser::dismissAll (*alerts);
    // This folder was removed earlier in the test, so it is no longer covered by the list and may
    // take the row.
    menu->replaceSelectedFolder (extra);
    EXPECT_EQ (folders()[2], extra);

    // "RESET" asks; "No" keeps, "Yes" restores both defaults and keeps the extras.
    menu->askToResetFolders();
    answer (*alerts, "No");
    EXPECT_EQ (folders()[0], juce::File());
    menu->askToResetFolders();
    EXPECT_EQ (lastAlertMessage (*alerts),
               "This will reset the Factory and User Directory back to their default locations.\nDo you want to continue?");
    answer (*alerts, "Yes");
    EXPECT_EQ (folders(), juce::Array<juce::File> ({ host->manager.getFactoryPatchFolder(), host->manager.getUserPatchFolder(), extra }));
}

// Compares the list with the snapshot taken when the menu opens. What counts is the content at the
// end and not whether anything was edited, so a folder added and then removed again is no change.
TEST_F (FolderManager, ClosingRescansOnlyAfterARealChange)
{
    struct Case
    {
        const char* what;
        std::function<void (FolderManager&)> edit;
        bool changed;
    };
    const Case cases[] = {
        { "no edit", [] (FolderManager&) {}, false },
        { "an added folder", [] (FolderManager& t) { t.menu->addFolder (t.extra); }, true },
        { "added and removed again", [] (FolderManager& t) { t.menu->addFolder (t.extra); t.select (t.folders().size() - 1); t.menu->removeSelectedFolder(); }, false },
        { "a reset at the defaults", [] (FolderManager& t) { t.menu->resetFolders(); }, false },
        { "the user row emptied", [] (FolderManager& t) { t.select (1); t.menu->removeSelectedFolder(); }, true },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        // The reset restores the two default rows but keeps extra folders, so those left by an
        // earlier case are removed by hand. The snapshot must come after this, or the clean-up
        // itself would count as a change.
        menu->resetFolders();
        while (folders().size() > 2)
            folders().removeLast();
        gui->setProperty ("addCollectionVisible", true, nullptr);
        menu->setVisible (true);
        menu->takeSnapshot();

        test.edit (*this);
        menu->hideMenu();
        EXPECT_FALSE (menu->isVisible());
        EXPECT_FALSE (static_cast<bool> (gui->getProperty ("addCollectionVisible")));
        EXPECT_EQ (menu->hasListChanged(), test.changed);
    }
}

TEST_F (FolderManager, SaveLocationAndTheRowMenu)
{
    tessel::test::pumpFor (20);
    EXPECT_EQ (menu->saveLocationLabel.getText(), "Save Location: " + host->manager.getUserPatchFolder().getFullPathName());
    menu->setSaveLocation ("/music/patches");
    EXPECT_EQ (menu->saveLocationLabel.getText(), "Save Location: /music/patches");

    // The count must be 2: one patch directly in the folder and one in a subfolder, while the text
    // file is left out.
    tessel::test::library::writePatch (extra, tessel::test::library::makePatch ("A", "User"), "A.xml");
    tessel::test::library::writePatch (extra, tessel::test::library::makePatch ("B", "User"), "Deeper/B.xml");
    extra.getChildFile ("notes.txt").replaceWithText ("not a patch");
    menu->addFolder (extra);

    juce::StringArray revealed;
    // Replaces the call that would show the folder on the desktop by one that only notes the path,
    // so the test opens no window and can check what was asked for.
    menu->directoryList.revealFolder = [&revealed] (const juce::File& f) { revealed.add (f.getFullPathName()); return true; };
    tessel::test::browser::PopupRecorder popups;

    select (2);
    menu->directoryList.showPopup();
    popups.choose ("No. of Files");
    EXPECT_EQ (lastAlertMessage (*alerts), "2");
    EXPECT_EQ (tessel::test::browser::lastAlert (*alerts)->title, "Compatible Files Found");
    tessel::test::browser::dismissAll (*alerts);

    menu->directoryList.showPopup();
    popups.choose ("Show Folder");
    EXPECT_EQ (revealed, juce::StringArray ({ extra.getFullPathName() }));

    // A missing folder: not revealed, no files.
    extra.deleteRecursively();
    menu->directoryList.showPopup();
    popups.choose ("Show Folder");
    // Still 1 from the earlier choice, so the missing folder was not passed on.
    EXPECT_EQ (revealed.size(), 1);
    menu->directoryList.showPopup();
    popups.choose ("No. of Files");
    EXPECT_EQ (lastAlertMessage (*alerts), "0");
}

// Draws a row whose path is far too long, with its menu button hidden, and counts the pixels in
// the button's place that differ from the row's background. Any difference would be text running
// under the button.
TEST_F (FolderManager, ALongPathEndsBeforeItsRowsMenuButton)
{
    // The look-and-feel must be set before the path is measured, so that the measuring and the
    // drawing use the same font.
    GUI_Base::propagateLookAndFeel (*menu, &lookAndFeel);
    auto& list = menu->directoryList;
    list.refresh();

    // A folder whose path is wider than the whole row.
    auto folder = extra;
    // Adds one nested folder at a time until the path is at least twice as wide as the list.
    // createDirectory then makes all the levels at once, so the folder really exists when it is
    // added.
    while (lookAndFeel.getListFont().getStringWidthFloat (folder.getFullPathName()) < 2.0f * (float) list.getWidth())
        folder = folder.getChildFile ("Patches From The Long Weekend Session");
    ASSERT_TRUE (folder.createDirectory());
    menu->addFolder (folder);
    ASSERT_EQ (folders().getLast(), folder);
    const int row = folders().size() - 1;
    select (row);

    auto* rowComponent = dynamic_cast<DirectoryMenu_ListRowComponent*> (list.getComponentForRowNumber (row));
    // A list has components only for the rows on screen, so a null here would mean that the new
    // row is out of view.
    ASSERT_NE (rowComponent, nullptr);
    ASSERT_TRUE (rowComponent->menuButton.isVisible());
    const auto button = rowComponent->menuButton.getBounds();

    // What the row draws where its menu button sits: nothing but the row's own fill.
    rowComponent->menuButton.setVisible (false);
    const auto image = tessel::test::paintComponent (list);
    // The button's bounds are relative to its row, but the picture shows the whole list, so the
    // row's corner in the list is added to each position.
    const auto origin = list.getLocalPoint (rowComponent, juce::Point<int>());
    // The background colour is sampled one pixel below the row's top edge, in the button's first
    // column, and taken from the picture itself, so the check does not depend on the colour of a
    // selected row.
    const auto fill = tessel::test::pixel (image, origin.x + button.getX(), origin.y + 1);
    int textPixels = 0;
    for (int y = origin.y + button.getY(); y < origin.y + button.getBottom(); ++y)
        for (int x = origin.x + button.getX(); x < origin.x + button.getRight(); ++x)
            textPixels += tessel::test::pixel (image, x, y) != fill ? 1 : 0;
    EXPECT_EQ (textPixels, 0);
}
}
