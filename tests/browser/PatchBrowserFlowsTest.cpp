// The browser's save, edit, rename and import-summary flows over a real library: every
// refusal with its exact text, the quick-save confirmation, save-as through the chosen
// file, selections kept across a save, metadata edits reaching file, library and lists.

#include "model/CompressedTreeFile.h"
#include "tests/browser/support/AlertAnswers.h"
#include "tests/browser/support/FlowBrowser.h"
#include "tests/browser/support/LibraryHome.h"
#include "tests/browser/support/PopupRecorder.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace tessel::upb;
using tessel::test::browser::LibraryHome;
using tessel::test::browser::alertText;
using tessel::test::browser::pressAlertButton;

// Gives a test its own library home with three patches, two in "User" and one in "Other", and a
// browser over that home's manager. Tests drive the browser, then compare the patch file, the
// library entry and the list item, since an edit has to reach all of them.
struct BrowserFlows : ::testing::Test
{
    LibraryHome home { {
        { "Warm Pad", "User", "Pad", "Pad,", "Warm," },
        { "Sub Bass", "User", "Bass", "Bass,", "Dark," },
        { "Pluck", "Other", "Keys", "Pluck,", "Bright," },
    } };
    // Held by pointer so that a test can end the browser early: the quit test destroys it before
    // the manager it was built on.
    std::unique_ptr<tessel::test::browser::FlowBrowser> browser;

    void SetUp() override
    {
        browser = std::make_unique<tessel::test::browser::FlowBrowser> (home.manager());
        // Saves start in the folder that holds the three patches. Tests that need another place
        // overwrite this.
        browser->location = home.folder.getFullPathName();
    }
    void TearDown() override { browser.reset(); }

    tessel::gui::AlertManager& alerts() { return browser->getAlertManager(); }
    juce::String lastAlert() { return alertText (alerts()); }
    // Removes the alerts without pressing a button, newest first, until none is left. Tests call
    // it between steps because lastAlert() would otherwise still read the text of an earlier step.
    void closeAlerts()
    {
        while (! alerts().getAlerts().isEmpty())
            alerts().removeAlert (alerts().getAlerts().getLast());
    }

    // Makes a patch the current one by selecting its library entry, as a click in the list would.
    // The assertion ends this helper alone, not the calling test, so a failed load is reported
    // here and the test runs on.
    void load (const juce::String& name)
    {
        home.library().setSelected (home.pathOf (name), true);
        ASSERT_EQ (home.manager().getCurrentPatchPath(), home.pathOf (name));
    }

    // Changes two fields and leaves the rest of the form as it stands, so an author set before or
    // after is kept. setProperty returns the tree itself, which lets the calls chain.
    void setForm (const juce::String& name, const juce::String& collection)
    {
        browser->form.setProperty ("name", name, nullptr).setProperty ("collection", collection, nullptr);
    }

    // Reads the patch from disk at each call, so a check sees what was really written and not the
    // library's copy. If the patch has no "metadata" child the result is an invalid tree, whose
    // properties read as empty.
    juce::ValueTree fileMetadata (const juce::String& name)
    {
        return tessel::test::manager::readPatch (home.folder.getChildFile (name + ".xml")).getChildWithName ("metadata");
    }
};

TEST_F (BrowserFlows, RefusalsShowTheirTexts)
{
    // Shared by a quick save and a save-as: both refuse a name already taken in the same
    // collection with the same words.
    const juce::String exists = "WARNING|A patch with name 'Sub Bass' already exists in the Collection 'User'.\nPlease choose another name";
    struct Case
    {
        const char* what;
        const char* loaded;         // empty: no current patch
        const char* formName;
        const char* collection;
        const char* location;       // empty: the user folder
        bool quick;
        juce::String expected;
    };
    // The order of the checks shows in the texts. Quick-saving "Warm Pad" as "Sub Bass" in "User"
    // reports the taken name, although the form also no longer matches the loaded patch, so the
    // duplicate check comes before the mismatch check. An emptied name is printed as ' ', with a
    // blank between the quotes.
    const Case cases[] = {
        { "quick save without a file is a save-as", "", "New", "User", "/nowhere/at/all", true, "WARNING|Invalid save location!" },
        { "renamed in the form", "Warm Pad", "Warmer Pad", "User", "", true,
          "WARNING|Could not overwrite file.\nThe current patch 'Warm Pad' does not match 'Warmer Pad'\nIf you want to create a "
          "new patch, press Save without the Ctrl key." },
        { "emptied name", "Warm Pad", "", "User", "", true,
          "WARNING|Could not overwrite file.\nThe current patch 'Warm Pad' does not match ' '\nIf you want to create a new "
          "patch, press Save without the Ctrl key." },
        { "quick save onto another patch", "Warm Pad", "Sub Bass", "User", "", true, exists },
        { "save-as onto another patch", "Warm Pad", "Sub Bass", "User", "", false, exists },
        { "save-as of the current patch", "Warm Pad", "Warm Pad", "User", "", false,
          "WARNING|This patch already exists. To overwrite a patch, please Ctrl-click on the save button/icon to Quick Save" },
        { "unsafe characters", "Warm Pad", "a/b", "User", "", false,
          "WARNING|Use of invalid character detected in patch name. Please edit your patch name." },
        { "unsafe characters", "Warm Pad", "what?", "User", "", false,
          "WARNING|Use of invalid character detected in patch name. Please edit your patch name." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // An empty name skips the load but does not clear an earlier selection, so the case that
        // needs no current patch has to stay first in the table.
        if (juce::String (c.loaded).isNotEmpty())
            load (c.loaded);
        browser->location = juce::String (c.location).isEmpty() ? home.folder.getFullPathName() : juce::String (c.location);
        setForm (c.formName, c.collection);
        // A refused save must not add or remove a file, so the number of files is taken before the
        // attempt and compared after it.
        const auto filesBefore = home.folder.findChildFiles (juce::File::findFiles, false).size();
        c.quick ? browser->doQuickSave() : browser->doSaveAs();
        EXPECT_EQ (lastAlert(), c.expected);
        EXPECT_EQ (home.folder.findChildFiles (juce::File::findFiles, false).size(), filesBefore);
        // Without this, a case that raised no alert would be compared with the text of the case
        // before it.
        closeAlerts();
    }

    // The same name in another collection is allowed (it reaches the chooser instead).
    load ("Warm Pad");
    // "Sub Bass" exists in "User" but not in "Other". The duplicate check looks at name and
    // collection together, so it lets this pair through.
    setForm ("Sub Bass", "Other");
    browser->doQuickSave();
    // The start of the text is enough to tell the two refusals apart: this one comes from the
    // mismatch between the form and the loaded "Warm Pad", not from the duplicate check.
    EXPECT_TRUE (lastAlert().startsWith ("WARNING|Could not overwrite file.")) << lastAlert();
}

// Goes through the three answers in turn: Cancel writes nothing, "OK & Hide" writes and switches
// the question off, and the next quick save writes without asking. The author field is the mark
// that shows whether a save reached the file.
TEST_F (BrowserFlows, QuickSaveAsksUntilOkAndHide)
{
    load ("Warm Pad");
    setForm ("Warm Pad", "User");
    browser->form.setProperty ("author", "Me", nullptr);
    // A ValueTree is a reference to shared data, so this copy, taken before any button is pressed,
    // shows the change that "OK & Hide" makes later.
    auto confirmation = home.manager().getBrowserState()->getChildWithName ("QsConfimationState");

    browser->doQuickSave();
    EXPECT_EQ (lastAlert(), "WARNING|This action will overwrite the currently selected patch. Do you want to continue?\nSelect "
                            "OK & Hide to not show this message again when this plugin is reopened.");
    pressAlertButton (alerts(), "Cancel");
    // The file keeps the author it was created with. The form still holds "Me", so the second
    // attempt needs no new edit.
    EXPECT_EQ (fileMetadata ("Warm Pad")["author"].toString(), "Tessel");

    browser->doQuickSave();
    pressAlertButton (alerts(), "OK & Hide");
    EXPECT_EQ (fileMetadata ("Warm Pad")["author"].toString(), "Me");
    // False means that the question is not asked again; the full-library test sets the same
    // property by hand to skip it.
    EXPECT_FALSE (static_cast<bool> (confirmation["state"]));

    // A value different from the last one, as otherwise the file would look the same whether or
    // not the third save wrote it.
    browser->form.setProperty ("author", "Again", nullptr);
    browser->doQuickSave();
    EXPECT_TRUE (alerts().getAlerts().isEmpty());
    EXPECT_EQ (fileMetadata ("Warm Pad")["author"].toString(), "Again");
    // Quick saves overwrite in place, so the library still has its three entries.
    EXPECT_EQ (home.library().getLibraryTree().getNumChildren(), 3);
}

TEST_F (BrowserFlows, SaveAsTakesTheChosenNameAndKeepsTheSelections)
{
    load ("Warm Pad");
    auto& collections = browser->view.getList (PatchLibrary::collectionColumn);
    // Selects by row number, which is found by looking the item up in the list. The row is looked
    // up again after the save, because a refreshed list may have moved it.
    collections.selectRow (collections.getItems().indexOf (collections.findItem ("User")));
    // The form says "Warm Pad 2" while the file chosen below is "Pad Deluxe", so the test can tell
    // which of the two names wins.
    setForm ("Warm Pad 2", "User");

    // The chosen name has no extension; the save adds ".xml". The form then takes the name of the
    // file.
    browser->saveAsChosenFile (home.folder.getChildFile ("Pad Deluxe"));
    EXPECT_TRUE (home.folder.getChildFile ("Pad Deluxe.xml").existsAsFile());
    EXPECT_EQ (browser->form["name"].toString(), "Pad Deluxe");
    EXPECT_TRUE (home.library().findEntryByPath (home.pathOf ("Pad Deluxe")).isValid());
    EXPECT_TRUE (collections.isRowSelected (collections.getItems().indexOf (collections.findItem ("User"))));
    EXPECT_TRUE (browser->view.getPatchList().findItemByPath (home.pathOf ("Pad Deluxe")).isValid());
    EXPECT_TRUE (alerts().getAlerts().isEmpty()) << lastAlert();

    // A name typed into the chooser is checked again.
    browser->saveAsChosenFile (home.folder.getChildFile ("~sneaky.xml"));
    EXPECT_EQ (lastAlert(), "WARNING|Use of invalid character detected in patch name. Please edit your patch name.");
    EXPECT_FALSE (home.folder.getChildFile ("~sneaky.xml").exists());
    closeAlerts();

    // Over an existing file of the same patch: asked first, then replaced, one entry for
    // the path.
    setForm ("Pad Deluxe", "User");
    // Marks the second version, so that the file shows whether it was replaced.
    browser->form.setProperty ("author", "Second", nullptr);
    // The whole text of the first save is kept, to show that asking the question leaves the file
    // untouched until "Replace" is pressed.
    const auto firstSave = home.folder.getChildFile ("Pad Deluxe.xml").loadFileAsString();
    browser->saveAsChosenFile (home.folder.getChildFile ("Pad Deluxe.xml"));
    EXPECT_EQ (lastAlert(), "WARNING|The patch 'Pad Deluxe' of the Collection 'User' is already saved as 'Pad Deluxe.xml' in "
                                + home.folder.getFullPathName() + ".\nDo you want to replace it?");
    EXPECT_EQ (home.folder.getChildFile ("Pad Deluxe.xml").loadFileAsString(), firstSave);
    pressAlertButton (alerts(), "Replace");
    // Counts entries by path, since a replacement that added a new entry without dropping the old
    // one would list the same file twice.
    int entries = 0;
    for (const auto& entry : home.library().getLibraryTree())
        entries += entry["path"].toString() == home.pathOf ("Pad Deluxe") ? 1 : 0;
    EXPECT_EQ (entries, 1);
    EXPECT_EQ (fileMetadata ("Pad Deluxe")["author"].toString(), "Second");
}

// The save itself succeeds before the question appears: the file exists and the browser's location
// has moved to its folder. The alert is just about listing the patch, and "Yes" hands over exactly
// that one folder.
TEST_F (BrowserFlows, SaveAsOutsideThePatchFoldersOffersToAddTheFolder)
{
    load ("Warm Pad");
    const auto outside = tessel::test::library::scratch ("elsewhere");
    setForm ("Far Away", "User");
    browser->saveAsChosenFile (outside.getChildFile ("Far Away.xml"));
    EXPECT_TRUE (outside.getChildFile ("Far Away.xml").existsAsFile());
    EXPECT_EQ (browser->location, outside.getFullPathName());
    EXPECT_EQ (lastAlert(), "WARNING|Could not find the directory for your newly saved patch. Would you like to add this "
                            "directory now?\n This process will rescan all patches.");
    pressAlertButton (alerts(), "Yes");
    EXPECT_EQ (browser->addedFolders, juce::Array<juce::File> { outside });
}

TEST_F (BrowserFlows, MetadataEditsReachFileLibraryAndLists)
{
    load ("Sub Bass");
    // The entry shares its data with the library, so the checks below see later changes without
    // looking it up again.
    auto entry = home.library().findEntryByPath (home.pathOf ("Sub Bass"));
    // One call has to reach four places: the patch file, the library entry, the item in the patch
    // list and the metadata of the current patch. The last applies because "Sub Bass" is the patch
    // loaded above.
    browser->setPatchAlphaState (7, entry);
    EXPECT_EQ (static_cast<int> (fileMetadata ("Sub Bass")["alpha"]), 7);
    EXPECT_EQ (static_cast<int> (entry["alpha"]), 7);
    EXPECT_EQ (static_cast<int> (browser->view.getPatchList().findItemByPath (home.pathOf ("Sub Bass"))["alpha"]), 7);
    EXPECT_EQ (static_cast<int> (home.manager().getCurrentPatch().getChildWithName ("metadata")["alpha"]), 7);

    // A value of -1 removes the property instead of storing -1, which is why the checks ask
    // whether it exists and do not compare its value.
    browser->setPatchAlphaState (-1, entry);
    EXPECT_FALSE (fileMetadata ("Sub Bass").hasProperty ("alpha"));
    EXPECT_FALSE (entry.hasProperty ("alpha"));
    EXPECT_FALSE (browser->view.getPatchList().findItemByPath (home.pathOf ("Sub Bass")).hasProperty ("alpha"));

    // The favourite heart of a row goes the same way.
    browser->view.getPatchList().findItemByPath (home.pathOf ("Pluck")).setProperty ("favourite", "1", nullptr);
    // The list item was changed directly, without a call to the browser, so the change must travel
    // from the list to the file and the library by itself. The text "1" converts to true.
    EXPECT_TRUE (static_cast<bool> (fileMetadata ("Pluck")["favourite"]));
    EXPECT_TRUE (static_cast<bool> (home.library().findEntryByPath (home.pathOf ("Pluck"))["favourite"]));

    // A file that is gone: nothing happens; an unreadable one: an error, the file untouched.
    home.folder.getChildFile ("Warm Pad.xml").deleteFile();
    browser->setPatchFavState (true, home.library().findEntryByPath (home.pathOf ("Warm Pad")));
    EXPECT_TRUE (alerts().getAlerts().isEmpty());
    // The file still exists but no longer holds a patch, which separates this case from the
    // deleted one: here an alert is due, and the text must stay "garbage" because writing over it
    // would destroy what might be recovered.
    home.folder.getChildFile ("Pluck.xml").replaceWithText ("garbage");
    browser->setPatchFavState (false, home.library().findEntryByPath (home.pathOf ("Pluck")));
    EXPECT_EQ (lastAlert(), "ERROR|Could not load patch file. Please contact support.");
    EXPECT_EQ (home.folder.getChildFile ("Pluck.xml").loadFileAsString(), "garbage");
}

// Runs the rename through the real menu and text box. Refused names come first and must leave both
// files and both copies of the library as they were; the free name comes last because it removes
// "Sub Bass", which the refusals start from.
TEST_F (BrowserFlows, RenameFromThePatchListNeverReplacesAnotherPatch)
{
    // Stands ready before the first popup opens, as the menu item is chosen through it.
    tessel::test::browser::PopupRecorder menus;
    auto& list = browser->view.getPatchList();
    // Opens the menu on the patch's row, picks "Rename Patch", types the name into the alert that
    // follows and confirms. The row is looked up on each use because a rename can move it.
    const auto renameFromTheMenu = [&] (const juce::String& name, const juce::String& newName) {
        list.showPopup (list.getItems().indexOf (list.findItemByPath (home.pathOf (name))));
        menus.choose ("Rename Patch");
        // The cast gives null if the newest alert has no text box, so the assertion stops the
        // lambda before it types into the wrong one.
        auto* box = dynamic_cast<tessel::gui::AlertWithTextbox*> (tessel::test::browser::newestAlert (alerts()));
        ASSERT_NE (box, nullptr);
        box->textEditor.setText (newName);
        pressAlertButton (alerts(), "Confirm");
    };
    // Counts the entries for each path, both in memory and in the library file. The " (saved)"
    // suffix keeps the two apart: a patch present once in each gives two counts of 1, not one
    // count of 2.
    const auto entriesPerPath = [&] {
        std::map<juce::String, int> counts;
        for (const auto& entry : home.library().getLibraryTree())
            ++counts[entry["path"].toString()];
        for (const auto& entry : tessel::loadGzippedValueTree (home.library().getLibraryFile()))
            counts[entry["path"].toString() + " (saved)"] += 1;
        return counts;
    };
    const auto trash = tessel::platform::commonDataFolder().getChildFile ("Trash/files");
    load ("Sub Bass");

    // "Pluck" is a patch of another collection in the same folder.
    struct Case
    {
        const char* what;
        const char* newName;
        juce::String expected;
    };
    // The first text is built by the manager's own function, so that case checks that the right
    // warning is shown for the right file, while the others fix their exact words.
    const Case cases[] = {
        { "another collection's file", "Pluck",
          "WARNING|" + PatchManager::fileInTheWayWarning (home.folder.getChildFile ("Pluck.xml")) },
        { "an empty name", "", "WARNING|The patch name is empty. Please enter a name for the patch." },
        { "a blank name", "   ", "WARNING|The patch name is empty. Please enter a name for the patch." },
        { "a slash", "a/b", "WARNING|Use of invalid character detected in patch name. Please edit your patch name." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        renameFromTheMenu ("Sub Bass", c.newName);
        EXPECT_EQ (lastAlert(), c.expected);
        closeAlerts();
        // Still "Other": had "Sub Bass" been moved over this file, its collection would read
        // "User".
        EXPECT_EQ (fileMetadata ("Pluck")["collection"].toString(), "Other");
        EXPECT_EQ (fileMetadata ("Sub Bass")["name"].toString(), "Sub Bass");
        // The trash folder may not exist yet, so that is asked first. Nothing may lie in it, as a
        // refused rename must not push a patch aside.
        EXPECT_FALSE (trash.exists() && trash.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0);
        for (const auto& [path, count] : entriesPerPath())
            EXPECT_EQ (count, 1) << path;
    }

    // A free name renames the file and its entry.
    renameFromTheMenu ("Sub Bass", "Deep Bass");
    // The new name is unused, so the rename goes through without a further alert. The file moves,
    // and its entry is changed rather than added, which keeps the count at three.
    EXPECT_TRUE (alerts().getAlerts().isEmpty()) << lastAlert();
    EXPECT_FALSE (home.folder.getChildFile ("Sub Bass.xml").exists());
    EXPECT_EQ (fileMetadata ("Deep Bass")["name"].toString(), "Deep Bass");
    EXPECT_EQ (home.library().findEntryByPath (home.pathOf ("Deep Bass"))["name"].toString(), "Deep Bass");
    EXPECT_EQ (home.library().getLibraryTree().getNumChildren(), 3);
}

TEST_F (BrowserFlows, CollectionRenameRunsOnTheWorkerAndSelectsTheNewName)
{
    // The new name comes first, then the old one.
    browser->renameCollection ("Shelf", "User");
    // Runs the message loop until no alert is left and takes that as the end of the work. This
    // relies on an alert being up when renameCollection returns; otherwise the wait would end at
    // once and the checks would come too early.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return alerts().getAlerts().isEmpty(); }, 10000));
    EXPECT_EQ (fileMetadata ("Warm Pad")["collection"].toString(), "Shelf");
    EXPECT_EQ (fileMetadata ("Sub Bass")["collection"].toString(), "Shelf");
    EXPECT_EQ (fileMetadata ("Pluck")["collection"].toString(), "Other");
    EXPECT_EQ (home.library().findEntryByPath (home.pathOf ("Warm Pad"))["collection"].toString(), "Shelf");
    auto& collections = browser->view.getList (PatchLibrary::collectionColumn);
    EXPECT_FALSE (collections.findItem ("User").isValid());
    // The old collection has gone from the list, so the selection has to follow the patches to the
    // new name.
    EXPECT_TRUE (collections.isRowSelected (collections.getItems().indexOf (collections.findItem ("Shelf"))));
    EXPECT_EQ (browser->saveListRefreshes, 1);
}

TEST_F (BrowserFlows, ImportSummaryTexts)
{
    struct Case
    {
        int imported, invalid, duplicates;
        juce::String expected;
    };
    // The imported count picks the kind and first line: above zero is a success, zero a warning.
    // One nonzero count among invalid and duplicates brings in both lines and the closing
    // sentence, so 0, 0, 2 also prints "0 invalid patches found." With both at zero the text ends
    // after its first line.
    const Case cases[] = {
        { 3, 0, 0, "SUCCESS|Imported 3 patches.\n" },
        { 1, 1, 1, "SUCCESS|Imported 1 patches.\n1 invalid patches found.\n1 duplicate patches found.\nInvalid and Duplicate "
                   "patches have not been imported." },
        { 0, 0, 2, "WARNING|No valid patches found.\n0 invalid patches found.\n2 duplicate patches found.\nInvalid and "
                   "Duplicate patches have not been imported." },
        { 0, 0, 0, "WARNING|No valid patches found.\n" },
    };
    for (const auto& c : cases)
    {
        browser->showImportAlert (c.imported, c.invalid, c.duplicates);
        EXPECT_EQ (lastAlert(), c.expected);
        closeAlerts();
    }
}

// A library whose file holds no more entries: a save writes the patch and makes it the
// current one, but the browser cannot list it. The musician hears so
// in the editor, with what makes room, on a save-as and on a quick save of that patch;
// once room is made, a refresh lists it.
// A library file that holds the root and three entries.
struct BrowserFlowsFullLibrary : ::testing::Test
{
    // Static, so that the restart test, which does not use this fixture, can take the same limits.
    static tessel::TreeLimits threeEntries()
    {
        // Starts from the ordinary library limits, so the number of nodes is the one thing that
        // differs.
        auto limits = tessel::treeLimits::library;
        limits.maxNodes = 4;
        return limits;
    }

    // Members are built in the order they are declared: the browser needs the home's manager, and
    // the alerts reference needs the browser. Keep this order.
    LibraryHome home { { { "Warm Pad", "User" }, { "Sub Bass", "User" }, { "Pluck", "Other" } }, threeEntries() };
    tessel::test::browser::FlowBrowser browser { home.manager() };
    tessel::gui::AlertManager& alerts = browser.getAlertManager();

    void SetUp() override { browser.location = home.folder.getFullPathName(); }
};

TEST_F (BrowserFlowsFullLibrary, ASaveTheLibraryCannotListSaysSoAndWhatMakesRoom)
{
    auto& manager = home.manager();
    ASSERT_EQ (home.library().getLibraryTree().getNumChildren(), 3);
    home.library().setSelected (home.pathOf ("Warm Pad"), true);
    // Turns the quick-save question off, as "OK & Hide" does; otherwise doQuickSave would ask
    // first and the alert checked below would be a different one.
    manager.getBrowserState()->getChildWithName ("QsConfimationState").setProperty ("state", false, nullptr);

    const auto saved = home.folder.getChildFile ("Night Pad.xml");
    const auto expected = "WARNING|The patch 'Night Pad' is saved as " + saved.getFullPathName()
                        + ",\nbut the patch library is full, so the browser cannot list it.\nTo make room, delete patches or "
                          "collections you no longer use, then press Refresh Patches.";
    // Searches the library afresh at each call, so the same question can be asked before and after
    // room is made.
    const auto listed = [&] { return home.library().findEntryByPath (saved.getFullPathName()).isValid(); };

    browser.form.setProperty ("name", "Night Pad", nullptr).setProperty ("collection", "User", nullptr);
    browser.saveAsChosenFile (saved);
    EXPECT_EQ (alertText (alerts), expected);
    EXPECT_TRUE (saved.existsAsFile());
    // The patch becomes the current one although it has no entry. The quick save below depends on
    // that, since it overwrites the current patch.
    EXPECT_EQ (manager.getCurrentPatchName(), "Night Pad");
    EXPECT_EQ (manager.getCurrentPatchPath(), saved.getFullPathName());
    EXPECT_FALSE (listed());
    // Still three: the save must not push out a listed patch to get a place.
    EXPECT_EQ (home.library().getLibraryTree().getNumChildren(), 3);
    tessel::test::browser::dismissAll (alerts);

    browser.form.setProperty ("author", "Me", nullptr);
    browser.doQuickSave();
    EXPECT_EQ (alertText (alerts), expected);
    // The warning about the full library does not stop the write; the new author is in the file.
    EXPECT_EQ (tessel::test::manager::readPatch (saved).getChildWithName ("metadata")["author"].toString(), "Me");
    EXPECT_FALSE (listed());
    tessel::test::browser::dismissAll (alerts);

    // Takes the entries from three to two, which leaves one place for the waiting patch. No wait
    // follows the refresh, so the patch must be listed by the time that call returns.
    ASSERT_TRUE (home.library().removePatches ({ home.pathOf ("Pluck") }, true, true));
    manager.refreshLibrary (nullptr);
    EXPECT_TRUE (listed());
}

// The same full library with more patch files on disk than it lists. Room made by a
// delete goes to the musician's save, never to a file that was left out before, and no
// listed patch loses its place; Refresh names on screen what it still leaves out.
TEST_F (BrowserFlowsFullLibrary, RoomMadeGoesToTheSaveAndRefreshNamesWhatItLeftOut)
{
    auto& library = home.library();
    ASSERT_EQ (library.getLibraryTree().getNumChildren(), 3);

    // Files the library has no room for, before the save in scan order.
    tessel::test::browser::writeSpecPatch (home.folder, { "Left Behind", "User" });
    tessel::test::browser::writeSpecPatch (home.folder, { "Lost Lead", "User" });
    const auto saved = home.folder.getChildFile ("Night Pad.xml");
    browser.form.setProperty ("name", "Night Pad", nullptr).setProperty ("collection", "User", nullptr);
    browser.saveAsChosenFile (saved);
    // The rest of the test needs the save to have been left out, so a library that still had room
    // stops it here.
    ASSERT_FALSE (library.findEntryByPath (saved.getFullPathName()).isValid());
    tessel::test::browser::dismissAll (alerts);

    // Frees one place while three files want it: "Left Behind", "Lost Lead" and "Night Pad".
    ASSERT_TRUE (library.removePatches ({ home.pathOf ("Pluck") }, true, true));
    auto& view = browser.view;
    view.refreshFromPatchFiles();
    // The rescan goes on after the call returns, so the message loop has to run until it reports
    // its end.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! view.isRescanning(); }, 20000));

    juce::StringArray listed;
    for (const auto& entry : library.getLibraryTree())
        listed.add (entry["name"].toString());
    // The names are joined unsorted, so this checks the order of the entries as well as which ones
    // are there.
    EXPECT_EQ (listed.joinIntoString (","), "Night Pad,Sub Bass,Warm Pad");
    // Five patch files remain and three are listed, which leaves the two named here.
    EXPECT_EQ (alertText (alerts), "WARNING|2 patch(es) are not listed: the patch library is full.\nTo make room, delete "
                                   "patches or collections you no longer use, then press Refresh Patches.\n\nLeft Behind, "
                                   "Lost Lead");
}

// The same after a restart: the save the library had no room for is still first in line
// once room is made, ahead of the files left out before it.
TEST (BrowserFlowsFullLibraryRestarted, ASaveWaitingForRoomIsFirstInLineAfterARestart)
{
    LibraryHome home { { { "Warm Pad", "User" }, { "Sub Bass", "User" }, { "Pluck", "Other" } },
                       BrowserFlowsFullLibrary::threeEntries() };
    tessel::test::browser::writeSpecPatch (home.folder, { "Left Behind", "User" });
    tessel::test::browser::writeSpecPatch (home.folder, { "Lost Lead", "User" });
    const auto saved = home.folder.getChildFile ("Night Pad.xml");
    {
        // The inner block ends this browser before the manager it uses is destroyed.
        tessel::test::browser::FlowBrowser browser (home.manager());
        browser.location = home.folder.getFullPathName();
        browser.form.setProperty ("name", "Night Pad", nullptr).setProperty ("collection", "User", nullptr);
        browser.saveAsChosenFile (saved);
        ASSERT_TRUE (saved.existsAsFile());
        ASSERT_FALSE (home.library().findEntryByPath (saved.getFullPathName()).isValid());
        tessel::test::browser::dismissAll (browser.getAlertManager());
    }

    // The program ends and starts again.
    home.host.reset();
    // The folder and its files outlive the host, so the new manager starts from what the first one
    // left on disk. The small limits must be given again, or the library would not be full.
    home.host = std::make_unique<tessel::test::manager::ManagerHost> (BrowserFlowsFullLibrary::threeEntries());
    auto& library = home.library();
    // Starting again does not by itself list a waiting file.
    ASSERT_EQ (library.getLibraryTree().getNumChildren(), 3);
    ASSERT_TRUE (library.removePatches ({ home.pathOf ("Pluck") }, true, true));
    tessel::test::browser::FlowBrowser restarted (home.manager());
    restarted.view.refreshFromPatchFiles();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! restarted.view.isRescanning(); }, 20000));

    juce::StringArray listed;
    for (const auto& entry : library.getLibraryTree())
        listed.add (entry["name"].toString());
    // "Left Behind" and "Lost Lead" come earlier by name and were on disk first, so "Night Pad"
    // can have the free place just because its claim survived the restart.
    EXPECT_EQ (listed.joinIntoString (","), "Night Pad,Sub Bass,Warm Pad");
}

// The library file is written in the background after a save; a program that quits does
// not wait for that write, yet the save stays listed: its act was committed before it
// returned, and what is left is committed at the quit.
TEST_F (BrowserFlows, ASaveJustBeforeAQuitStaysListed)
{
    setForm ("Night Pad", "User");
    const auto saved = home.folder.getChildFile ("Night Pad.xml");
    browser->saveAsChosenFile (saved);
    ASSERT_TRUE (home.library().findEntryByPath (saved.getFullPathName()).isValid());
    {
        // The edit lives for this block alone, so it has ended before the commit below.
        const MDL_Manager::LocalEdit edit (home.library());
        home.library().findEntryByPath (home.pathOf ("Sub Bass")).setProperty ("favourite", 1, nullptr);
    }

    // Must come after both changes and before the host goes: the favourite was set directly on the
    // entry, with no save call to commit it.
    tessel::upb::LibraryStore::commitActsOfAll();   // what the program's quit does
    browser.reset();
    home.host.reset();   // the library file may not be written yet

    home.host = std::make_unique<tessel::test::manager::ManagerHost>();
    EXPECT_TRUE (home.library().findEntryByPath (saved.getFullPathName()).isValid());
    // Compared as text, so it does not matter whether the value comes back as a number or a
    // string.
    EXPECT_EQ (home.library().findEntryByPath (home.pathOf ("Sub Bass"))["favourite"].toString(), "1");
}

// A save neither writes nor reloads the whole library on the message thread, nor asks
// after every entry's file there: in a full library that held the window for seconds
// before the alert. An entry whose file went meanwhile is dropped in the background.
TEST_F (BrowserFlows, ASaveLeavesTheLibraryFileAndTheEntriesFilesToTheBackground)
{
    ASSERT_TRUE (home.folder.getChildFile ("Pluck.xml").deleteFile());   // gone outside the program
    setForm ("Night Pad", "User");
    browser->saveAsChosenFile (home.folder.getChildFile ("Night Pad.xml"));
    EXPECT_TRUE (home.library().findEntryByPath (home.pathOf ("Night Pad")).isValid());
    // Nothing has run the message loop since the save, so an entry already gone here would mean
    // that the save itself had looked for the file.
    EXPECT_TRUE (home.library().findEntryByPath (home.pathOf ("Pluck")).isValid()) << "checked on the message thread";

    // Waits for the file check and the writing together, because the check may finish while a
    // write is still under way.
    ASSERT_TRUE (tessel::test::pumpUntil ([this] { return ! home.library().isCheckingFiles() && ! home.library().isWriting(); }));
    EXPECT_FALSE (home.library().findEntryByPath (home.pathOf ("Pluck")).isValid());
    // Dropping the entry changes the library again and may start another write, so the file is
    // read after this second wait.
    ASSERT_TRUE (tessel::test::pumpUntil ([this] { return ! home.library().isWriting(); }));
    juce::StringArray stored;
    // Reads with the library's own limits, the ones meant for a tree of this kind.
    for (const auto& entry : tessel::loadGzippedValueTree (home.library().getLibraryFile(), tessel::treeLimits::library))
        stored.add (entry["name"].toString());
    // Sorted so that the comparison does not depend on the order in which the entries were stored.
    stored.sort (false);
    EXPECT_EQ (stored.joinIntoString (","), "Night Pad,Sub Bass,Warm Pad");
}

TEST_F (BrowserFlows, InitPatchMissingWarnsAndKeepsSelections)
{
    auto& types = browser->view.getList (PatchLibrary::typesColumn);
    // Rows count from 0, so this is the second one. A selection has to exist beforehand to show
    // that the failed load does not clear it.
    types.selectRow (1);
    EXPECT_FALSE (browser->loadInitPatch());
    EXPECT_EQ (lastAlert(), "WARNING|Could not find Init patch in the factory directory. Please make sure your chosen factory "
                            "directory includes the Init patch. If you are unsure, please contact support.");
    EXPECT_TRUE (types.isRowSelected (1));
}
}
