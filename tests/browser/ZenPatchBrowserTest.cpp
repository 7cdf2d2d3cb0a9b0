// The product's browser inside the editor: its layout with every clamp, the views that
// survive closing the editor, the program-change button by wrapper, the quick-save
// confirmation that "OK & Hide" turns off for good, save-as through the framework's own
// file dialog (asking before any file is replaced, dotted names kept whole), quick save
// with the browser closed, the menus' item height following the editor's scale and the
// browser font size, and what a new browser shows of the current patch (details, macro
// names, the save form) and keeps of the last one (a form left on the same patch).

#include "browser/widgets/LibraryViewPieces.h"
#include "model/CompressedTreeFile.h"
#include "tests/browser/support/AlertAnswers.h"
#include "tests/browser/support/LibraryHome.h"
#include "tests/browser/support/ListClicks.h"
#include "tests/browser/support/SaveFileDialog.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/FactoryData.h"
#include "tests/support/StoredLibrary.h"

#include <gtest/gtest.h>

namespace
{
using tessel::test::browser::LibraryHome;
using tessel::test::browser::SaveFileDialog;
using tessel::upb::PatchLibrary;

// Each size is applied with setSize, which in JUCE lays the children out before it returns, so the
// bounds can be compared straight away without running the message loop. The sizes go from far too
// small to roomy, so that each limit in the layout comes into play in at least one of the rows.
TEST (ZenPatchBrowser, LayoutClampsEveryPane)
{
    tessel::test::isolateHome();
    tessel::test::EditorHost host;
    host.openEditor();
    auto& browser = host.container().getBrowser();

    // One window size and the bounds expected for it, all in the browser's own coordinates. The
    // library rectangle serves three checks, because the save menu and the folder menu must cover
    // exactly the same area as the library view.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> library, bar, macros, metadata, logo;
    };
    // At 1500 x 800 the library is 1500 - 2 * 10 = 1480 wide and runs from y 260 to 260 + 410 =
    // 670, where the bar starts; the bar ends at 670 + 120 = 790, 10 above the bottom edge. At
    // 1200 x 320 the library has no height left and the bar shrinks to 50, again ending 10 above
    // the bottom. At 20 x 20 no width or height goes below zero, while the panes keep a valid
    // position.
    const Case cases[] = {
        { 20, 20, { 10, 10, 0, 0 }, { 10, 10, 0, 0 }, { 40, 30, 0, 0 }, { 30, 30, 0, 0 }, { 70, 70, 0, 0 } },
        { 300, 200, { 10, 190, 280, 0 }, { 10, 190, 280, 0 }, { 320, 30, 0, 140 }, { 310, 30, 0, 140 }, { 70, 70, 160, 60 } },
        { 1200, 320, { 10, 260, 1180, 0 }, { 10, 260, 1180, 50 }, { 360, 30, 740, 210 }, { 1150, 30, 20, 210 }, { 70, 70, 200, 130 } },
        { 1500, 800, { 10, 260, 1480, 410 }, { 10, 670, 1480, 120 }, { 360, 30, 740, 210 }, { 1150, 30, 320, 210 }, { 70, 70, 200, 130 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        browser.setSize (c.width, c.height);
        EXPECT_EQ (browser.getPatchLibrary().getBounds(), c.library);
        EXPECT_EQ (browser.getBottomBar().getBounds(), c.bar);
        EXPECT_EQ (browser.getMacroSection().getBounds(), c.macros);
        EXPECT_EQ (browser.getMetadataDisplay().getBounds(), c.metadata);
        EXPECT_EQ (browser.getLogo().getBounds(), c.logo);
        EXPECT_EQ (browser.getSaveMenu().getBounds(), c.library);
        EXPECT_EQ (browser.getDirectoryMenu().getBounds(), c.library);
    }
}

// The first editor leaves the save menu open, the second the program-change view, and each time
// the editor opened next must come up in the same view. The browser is fetched again through the
// host after each openEditor, since a reference taken earlier belongs to the earlier editor.
TEST (ZenPatchBrowser, ViewsComeBackWithTheNextEditor)
{
    tessel::test::isolateHome();
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    host.openEditor().getContainer().getBrowser().showSaveMenu();
    host.openEditor();
    auto& browser = host.container().getBrowser();
    EXPECT_TRUE (browser.getSaveMenu().isVisible());
    // The bottom bar must follow the restored view: with the save menu back, the save button is
    // there and the random button is not.
    EXPECT_TRUE (browser.getBottomBar().saveButton.isVisible());
    EXPECT_FALSE (browser.getBottomBar().randomButton.isVisible());

    browser.hideSaveMenu();
    // triggerClick only posts the click to the message loop, so the view changes some time after
    // this line. The next editor may be opened only once the change has been seen, otherwise there
    // would be nothing to bring back.
    browser.getBottomBar().programChangeButton.triggerClick();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return browser.getPatchLibrary().isProgramChangeVisible(); }));
    host.openEditor();
    EXPECT_TRUE (host.container().getBrowser().getPatchLibrary().isProgramChangeVisible());
    EXPECT_TRUE (host.container().getBrowser().getBottomBar().programChangeButton.isVisible());

    // The plug-in has no program-change button.
    tessel::test::EditorHost plugin (juce::AudioProcessor::wrapperType_VST3);
    plugin.openEditor();
    // The button object is there in the plug-in too; what tells the wrappers apart is that here it
    // was not added to a parent component, so it can be neither drawn nor clicked.
    EXPECT_EQ (plugin.container().getBrowser().getBottomBar().programChangeButton.getParentComponent(), nullptr);
}

// The answer has to outlive the editor. It is therefore looked up in the browser state that the
// patch manager holds, and then tried out in a second editor on the same processor, where the same
// quick save must run without a question.
TEST (ZenPatchBrowser, OkAndHideStopsAskingAlsoInTheNextEditor)
{
    LibraryHome home { { { "Keys", "User", "Keys", "Keys,", "Warm," } } };
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    host.openEditor();
    auto& manager = host.processor->patchManager;
    // The library has to be filled before a path can be selected in it; the assertion after the
    // selection makes sure that the patch really became the current one before any quick save is
    // tried.
    manager.refreshLibrary (nullptr);
    manager.library->setSelected (home.pathOf ("Keys"), true);
    ASSERT_EQ (manager.getCurrentPatchPath(), home.pathOf ("Keys"));

    auto& browser = host.container().getBrowser();
    auto& alerts = browser.getAlertManager();
    // Name and collection are written straight into the form's tree, not typed into the bars, so
    // no message loop has to run before the quick save.
    browser.getSaveMenu().formTree.setProperty ("name", "Keys", nullptr).setProperty ("collection", "User", nullptr);
    browser.doQuickSave();
    ASSERT_EQ (alerts.getAlerts().size(), 1);
    tessel::test::browser::pressAlertButton (alerts, "OK & Hide");
    // The child's name is a key of the stored state and has to be written here letter for letter
    // as the state has it.
    EXPECT_FALSE (static_cast<bool> (manager.getBrowserState()->getChildWithName ("QsConfimationState")["state"]));

    host.openEditor();
    auto& again = host.container().getBrowser();
    // This form belongs to the second browser, so it is given the same name and collection again.
    // That leaves the stored answer as the difference between the two quick saves.
    again.getSaveMenu().formTree.setProperty ("name", "Keys", nullptr).setProperty ("collection", "User", nullptr);
    again.doQuickSave();
    EXPECT_TRUE (again.getAlertManager().getAlerts().isEmpty());
    EXPECT_TRUE (home.folder.getChildFile ("Keys.xml").existsAsFile());
}

// Writes a collection file holding a single patch and returns it for an import. The tree carries
// the collection's name and the instrument, with the patch as its child, and is saved gzipped. The
// file is named after the collection, so "Shared" becomes Shared.zen3Col in the scratch folder,
// and the patch is given the same collection name.
juce::File collectionFileWith (const juce::String& collection, const juce::String& patchName)
{
    juce::ValueTree root ("TESSEL_COLLECTION");
    root.setProperty ("name", collection, nullptr).setProperty ("instrument", "Zentrova3", nullptr);
    root.appendChild (tessel::test::library::makePatch (patchName, collection), nullptr);
    const auto file = tessel::test::library::scratch ("collections").getChildFile (collection + ".zen3Col");
    // EXPECT and not ASSERT: GoogleTest's ASSERT macros return without a value, which does not
    // compile in a function that returns a file.
    EXPECT_TRUE (tessel::saveGzippedValueTree (root, file));
    return file;
}

// Starts an import and runs the message loop until no open alert has the progress title, for 10
// seconds at most. An import that is over before the first look passes at once. The alert with the
// result stays open for the caller to read and dismiss. When the wait fails, the assertion leaves
// only this helper, and the calling test goes on.
void importThroughTheBrowser (tessel::upb::PatchBrowserBase& browser, tessel::upb::ImportExportMenu& panel, const juce::File& file)
{
    panel.importFrom (file);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] {
        for (auto* alert : browser.getAlertManager().getAlerts())
            if (alert->title == "IMPORTING...")
                return false;
        return true;
    }, 10000));
}

// Goes from an empty home straight to a save and an import, with no library refresh by the test in
// between. The saved patch must still become a library entry and the current patch, and the
// imported one must arrive as a file in the user folder.
TEST (ZenPatchBrowser, AFreshInstallSavesAndImportsAtOnce)
{
    tessel::test::isolateHome();
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    host.openEditor();
    auto& browser = host.container().getBrowser();
    auto& alerts = browser.getAlertManager();
    auto& manager = host.processor->patchManager;
    const auto userFolder = manager.getUserPatchFolder();
    SaveFileDialog dialog;

    // The folder manager lists the user folder as there, not as missing.
    EXPECT_FALSE (tessel::upb::DirectoryMenu_List::isMissing (manager.directories[1]));

    browser.showSaveMenu();
    // The second argument makes the bar send its change message. The form learns the text through
    // the message loop, so the short pump has to come before the click on save, or the proposal
    // could still be made from the old name.
    browser.getSaveMenu().nameBar.setText ("First", true);
    tessel::test::pumpFor (30);
    browser.getBottomBar().saveButton.triggerClick();
    // The click is posted and the chooser opens after it, hence the wait. The alerts are read
    // while the chooser is open, to show that nothing was asked on the way there.
    ASSERT_TRUE (dialog.waitUntilOpen());
    EXPECT_EQ (tessel::test::browser::alertText (alerts), "") << "no warning before the chooser";
    EXPECT_EQ (dialog.proposed().getFullPathName(), userFolder.getChildFile ("First.xml").getFullPathName());
    dialog.pressSave();
    EXPECT_TRUE (userFolder.getChildFile ("First.xml").existsAsFile());
    // Looked up by full path with no rescan in between, so the entry must come from the save
    // itself.
    EXPECT_TRUE (manager.library->findEntryByPath (userFolder.getChildFile ("First.xml").getFullPathName()).isValid());
    EXPECT_EQ (manager.getCurrentPatchPath(), userFolder.getChildFile ("First.xml").getFullPathName());

    importThroughTheBrowser (browser, browser.getCollectionMenu(), collectionFileWith ("Shared", "Gift"));
    EXPECT_EQ (tessel::test::browser::alertText (alerts), "SUCCESS|Imported 1 patches.\n");
    EXPECT_TRUE (userFolder.getChildFile ("Gift.xml").existsAsFile());
}

// Takes the folder away twice in each round, before the save and before the import, because a save
// that succeeds makes it again. The first round expects both actions to recreate the folder, the
// second expects each to name the folder that could not be made.
TEST (ZenPatchBrowser, TheUserFolderIsMadeAgainWhenNeededOrNamedWhenItCannotBe)
{
    tessel::test::isolateHome();
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    host.openEditor();
    auto& browser = host.container().getBrowser();
    auto& alerts = browser.getAlertManager();
    auto& manager = host.processor->patchManager;
    const auto userFolder = manager.getUserPatchFolder();
    const auto productFolder = tessel::platform::productDocumentsFolder();
    SaveFileDialog dialog;
    browser.showSaveMenu();

    // The save's alert is compared by its beginning only, the import's alert as a whole.
    struct Case
    {
        const char* what;
        bool blocked;          // a file stands where the product's documents folder goes
        juce::String saveAlert, importAlert;
    };
    // The path is that of the user folder and not of the product folder above it, although it is
    // the product folder's place that gets blocked.
    const juce::String cannot = "Could not create the folder " + userFolder.getFullPathName();
    const Case cases[] = {
        { "removed while the program runs", false, "", "SUCCESS|Imported 1 patches.\n" },
        { "cannot be made", true, "WARNING|" + cannot, "ERROR|Could not create the User Directory " + userFolder.getFullPathName()
                                                       + ".\nPlease add a valid User Directory location and re-attempt the import." },
    };
    // Numbers the names of each round, "Saved 1", "Set 1" and "Gift 1", then "Saved 2" and so on,
    // so that a patch from the first round cannot be mistaken for one of the second.
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ++round;
        // Deletes the product's documents folder and with it the user folder inside. For the
        // blocked case a plain file then takes its place, so that no folder can be created below
        // that path. On the second call of a blocked round it is this file that gets deleted and
        // written again; deleteRecursively also succeeds when nothing is there.
        const auto takeTheFolderAway = [&] {
            ASSERT_TRUE (productFolder.deleteRecursively());
            if (c.blocked)
            {
                ASSERT_TRUE (productFolder.replaceWithText ("in the way"));
            }
        };

        takeTheFolderAway();
        browser.getSaveMenu().nameBar.setText ("Saved " + juce::String (round), true);
        tessel::test::pumpFor (30);
        browser.getBottomBar().saveButton.triggerClick();
        // Either outcome ends the wait: a chooser when the folder could be made, an alert when it
        // could not. Waiting for the chooser alone would run into the time limit in the blocked
        // round.
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return dialog.dialog() != nullptr || ! alerts.getAlerts().isEmpty(); }));
        EXPECT_TRUE (tessel::test::browser::alertText (alerts).startsWith (c.saveAlert)) << tessel::test::browser::alertText (alerts);
        if (dialog.dialog() != nullptr)
            dialog.pressSave();
        EXPECT_EQ (userFolder.getChildFile ("Saved " + juce::String (round) + ".xml").existsAsFile(), ! c.blocked);
        // The alerts of the save have to go before the import starts, since the text read after
        // the import must be that of the import alone.
        tessel::test::browser::dismissAll (alerts);

        takeTheFolderAway();
        importThroughTheBrowser (browser, browser.getCollectionMenu(), collectionFileWith ("Set " + juce::String (round), "Gift " + juce::String (round)));
        EXPECT_EQ (tessel::test::browser::alertText (alerts), c.importAlert);
        tessel::test::browser::dismissAll (alerts);
    }
    // The last round leaves the blocking file behind. It has to go, so that the product's folder
    // can be created at this path again.
    productFolder.deleteFile();
}

// Collects one popup from each part of the browser and expects a single item height in all of
// them, first as the editor's size gives it and then for a transform and font scales set by hand.
TEST (ZenPatchBrowser, EveryMenuTakesItsItemHeightFromTheEditorScaleAndTheFontSize)
{
    tessel::test::isolateHome();
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    auto& editor = host.openEditor();
    auto& browser = host.container().getBrowser();
    auto& view = browser.getPatchLibrary();
    auto& saveMenu = browser.getSaveMenu();
    const std::vector<std::pair<const char*, tessel::upb::TransformablePopup*>> menus {
        { "sort", &view.getSortPopup() },
        { "search options", &view.getSearchBar().optionsPopup },
        { "collection list", &view.getList (PatchLibrary::collectionColumn).getPopup() },
        { "patch list", &view.getPatchList().getPopup() },
        { "author suggestions", &saveMenu.authorFill.popup },
        { "macro 1 suggestions", &saveMenu.macroFills[0].popup },
        { "macro 4 suggestions", &saveMenu.macroFills[3].popup },
        { "folder list", &browser.getDirectoryMenu().directoryList.popup },
        { "audition note", &browser.getBottomBar().auditionControl.noteSelector.popup },
    };
    auto* slots = view.getProgramChangeList();
    ASSERT_NE (slots, nullptr);
    // Checks the listed popups and one program-change row. The row is requested from the list
    // model directly: with no existing component passed in, the model makes a new one, which then
    // belongs to the caller, hence the unique_ptr. Its text height and its own popup must follow
    // the same scale.
    const auto expectEverywhere = [&] (float height) {
        for (const auto& [name, popup] : menus)
            EXPECT_FLOAT_EQ (popup->itemHeight, height) << name;
        std::unique_ptr<juce::Component> row (slots->refreshComponentForRow (3, false, nullptr));
        auto* slotRow = dynamic_cast<tessel::upb::ProgramChangeComponent_ListRowComponent*> (row.get());
        ASSERT_NE (slotRow, nullptr);
        EXPECT_FLOAT_EQ (slotRow->textHeight, height);
        EXPECT_FLOAT_EQ (slotRow->popup.itemHeight, height);
    };

    // The editor hands its own scale over when it is sized.
    editor.setSize (1300, 657);
    {
        SCOPED_TRACE ("editor at half its design width");
        expectEverywhere (25.0f * browser.getFontScale());
    }

    // The y of (50, 50) under the transform, translation included, times the font scale.
    browser.setBrowserFont (juce::AffineTransform::scale (0.6f).translated (5.0f, 7.0f));
    browser.setFontScale (1.0f);
    {
        SCOPED_TRACE ("scale 0.6 moved down by 7");
        expectEverywhere (37.0f);
    }
    // The transform stays as it was and only the font scale changes: 37 * 1.5 = 55.5. The font
    // scale therefore has to reach the popups on its own, and it multiplies the translation as
    // well.
    browser.setFontScale (1.5f);
    {
        SCOPED_TRACE ("and the largest browser font");
        expectEverywhere (55.5f);
    }
}

// Finds a button of the newest alert by its exact label, so "OK" does not match "OK & Hide".
// Returns null when there is no alert, when the newest one has no buttons, or when no label fits,
// so callers check the result before using it.
juce::TextButton* alertButton (tessel::gui::AlertManager& alerts, const juce::String& label)
{
    if (auto* alert = dynamic_cast<tessel::gui::AlertWithButtons*> (tessel::test::browser::newestAlert (alerts)))
        for (auto* button : alert->buttons)
            if (button->getButtonText() == label)
                return button;
    return nullptr;
}

// Runs save-as several times through one helper. A name already taken by a patch of another
// collection must lead to a question, and nothing may change on disk until "Replace" is pressed. A
// name with a dot must neither be cut short nor touch the file with the shorter name.
TEST (ZenPatchBrowser, SaveAsAsksBeforeReplacingAFileAndKeepsDottedNamesWhole)
{
    // "Alpha" is in another collection than the one the form will name, so its collection shows
    // which version a file holds. "Beta" is the patch that gets loaded, and it also brings the
    // collection "Keys" into the list that the helper clicks.
    LibraryHome home { { { "Alpha", "Strings" }, { "Brass 2", "User" }, { "Beta", "Keys" } } };
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    auto& manager = host.processor->patchManager;
    manager.refreshLibrary (nullptr);
    manager.library->setSelected (home.pathOf ("Beta"), true);
    host.openEditor();
    auto& browser = host.container().getBrowser();
    auto& form = browser.getSaveMenu();
    auto& alerts = browser.getAlertManager();
    const auto trash = tessel::test::manager::trashFiles();
    // Reads the file afresh on each call, so the checks see what is on disk and not what the
    // library remembers.
    const auto metadataOf = [&] (const juce::String& name) {
        return tessel::test::manager::readPatch (home.folder.getChildFile (name + ".xml")).getChildWithName ("metadata");
    };
    SaveFileDialog dialog;

    // Save as, the form naming the patch and the collection "Keys", through the dialog
    // with its proposal, or with a name typed over it.
    const auto saveAs = [&] (const juce::String& name, const juce::String& typed) {
        browser.showSaveMenu();
        // The row is found by the collection's text, so the helper does not depend on the order of
        // the list.
        tessel::test::browser::clickRow (form.collectionList, form.collectionList.itemTree.indexOf (form.collectionList.findItem ("Keys")));
        form.nameBar.setText (name, true);
        // The name reaches the form's tree only through the message loop. Clicking save before it
        // has arrived would save under the previous name.
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return form.formTree["name"].toString() == name; }));
        ASSERT_EQ (form.formTree["collection"].toString(), "Keys");
        browser.getBottomBar().saveButton.triggerClick();
        ASSERT_TRUE (dialog.waitUntilOpen());
        EXPECT_EQ (dialog.nameBoxText(), name + ".xml") << "the proposal is the whole file name";
        if (typed.isNotEmpty())
            dialog.type (typed);
        dialog.pressSave();
    };
    // The question describes the file that would be lost, so it names the collection "Strings"
    // found there and not the "Keys" chosen in the form.
    const auto question = "WARNING|The patch 'Alpha' of the Collection 'Strings' is already saved as 'Alpha.xml' in "
                          + home.folder.getFullPathName() + ".\nDo you want to replace it?";

    // The name of a patch of another collection: asked, whether the dialog's proposal
    // was kept or the name typed without ".xml" (which the dialog's own check misses).
    saveAs ("Alpha", {});
    EXPECT_EQ (tessel::test::browser::alertText (alerts), question);
    tessel::test::browser::pressAlertButton (alerts, "Cancel");
    // After "Cancel" everything stands as before: the file, its library entry and the open save
    // menu. The trash may not exist at all at this point, so its files are counted only when it
    // does.
    EXPECT_EQ (metadataOf ("Alpha")["collection"].toString(), "Strings");
    EXPECT_EQ (manager.library->findEntryByPath (home.pathOf ("Alpha"))["collection"].toString(), "Strings");
    EXPECT_TRUE (browser.isSaveMenuVisible());
    EXPECT_FALSE (trash.exists() && trash.getNumberOfChildFiles (juce::File::findFiles) > 0);

    saveAs ("Alpha", "Alpha");
    EXPECT_EQ (tessel::test::browser::alertText (alerts), question);
    // Read while the question is still open, to show that the file is not written before the
    // answer. The replaced version must then turn up in the trash with its old collection, while
    // both the file and the library entry say "Keys".
    EXPECT_EQ (metadataOf ("Alpha")["collection"].toString(), "Strings");
    tessel::test::browser::pressAlertButton (alerts, "Replace");
    EXPECT_EQ (metadataOf ("Alpha")["collection"].toString(), "Keys");
    ASSERT_TRUE (trash.getChildFile ("Alpha.xml").existsAsFile()) << "the replaced patch goes to the trash";
    EXPECT_EQ (tessel::test::manager::readPatch (trash.getChildFile ("Alpha.xml")).getChildWithName ("metadata")["collection"].toString(),
               "Strings");
    EXPECT_EQ (manager.library->findEntryByPath (home.pathOf ("Alpha"))["collection"].toString(), "Keys");

    // A dotted name keeps its whole name beside the shorter one, proposed or typed.
    const std::pair<const char*, const char*> dotted[] = { { "Brass 2.5", "" }, { "Brass 2.6", "Brass 2.6" } };
    for (const auto& [name, typed] : dotted)
    {
        SCOPED_TRACE (name);
        saveAs (name, typed);
        EXPECT_TRUE (alerts.getAlerts().isEmpty()) << tessel::test::browser::alertText (alerts);
        EXPECT_EQ (metadataOf (name)["name"].toString(), name);
        EXPECT_EQ (manager.getCurrentPatchPath(), home.pathOf (name));
        // The shorter name's file must still hold its own name and collection after each dotted
        // save.
        EXPECT_EQ (metadataOf ("Brass 2")["name"].toString(), "Brass 2");
        EXPECT_EQ (metadataOf ("Brass 2")["collection"].toString(), "User");
    }
}

// The editor is opened at once, before the message loop has run: the library's work of
// the start (the first start's rebuild, a later start's read of the stored library) ends
// after the save form was filled, and the form still holds the patch when it has.
TEST (ZenPatchBrowser, TheFirstEditorAfterAStartSavesTheLoadedPatchWithItsDetails)
{
    for (const bool stored : { false, true })
    {
        SCOPED_TRACE (stored ? "a start over a stored library" : "the first start");
        tessel::test::isolateHome();
        const auto first = tessel::test::installFactoryPatches().getChildFile ("First Light.xml");
        if (stored)
        {
            // The stored library has to be on disk before the host is created, because the
            // processor looks for it at its start. The count makes sure that there is enough in it
            // to be worth reading.
            ASSERT_GT (tessel::test::writeStoredLibrary (0, false), 100);
        }
        tessel::test::EditorHost host;
        auto& manager = host.processor->patchManager;
        auto& library = *manager.library;
        // The patch is already the current one when the processor has been created, before any
        // library work has ended.
        ASSERT_EQ (manager.getCurrentPatchPath(), first.getFullPathName());
        host.openEditor();
        // Makes sure the library's work is still going on when the form is filled. If it had ended
        // already, the test would pass without covering the order of events it is about.
        ASSERT_TRUE (stored ? library.isLoading() : library.isRebuildingInBackground());
        auto& header = host.header();
        auto& browser = host.container().getBrowser();
        auto& form = browser.getSaveMenu();

        header.getSaveButton().triggerClick();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return browser.isShowing() || browser.isSaveMenuVisible(); }));
        const char* macroNames[] = { "Brightness", "Harmonics", "Motion", "Space" };
        // Used once while the library is still at work and once after it, with the same
        // expectations, so any field that the finished library clears or overwrites shows up in
        // the second call.
        const auto expectTheLoadedPatch = [&] {
            EXPECT_EQ (form.nameBar.getText(), "First Light");
            EXPECT_EQ (form.formTree["name"].toString(), "First Light");
            EXPECT_EQ (form.authorBar.getText(), "Tessel");
            EXPECT_TRUE (form.notesBar.getText().startsWith ("A wide, glowing"));
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (form.macroBars[(size_t) i].getText(), macroNames[i]);
            EXPECT_EQ (form.formTree["collection"].toString(), "Factory");
            EXPECT_EQ (form.formTree["category"].toString(), "Pad");
            // The form keeps the types in ten numbered slots, types0 to types9. The unused ones
            // are dropped and the rest sorted, so the comparison does not depend on which slot
            // holds which type.
            juce::StringArray types;
            for (int i = 0; i < 10; ++i)
                types.add (form.formTree["types" + juce::String (i)].toString());
            types.removeEmptyStrings();
            types.sort (false);
            EXPECT_EQ (types.joinIntoString (","), "Poly,Unison,Wavetable");
        };
        expectTheLoadedPatch();

        // All four kinds of library work have to be over, since each one could still change what
        // the form shows. The limit is generous because the whole factory set may have to be read.
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isLoading() && ! library.isRebuildingInBackground()
                                                           && ! library.isCheckingFiles() && ! library.isWriting(); },
                                              30000));
        tessel::test::pumpFor (100);   // the bars tell the form their texts through the message loop
        expectTheLoadedPatch();
        EXPECT_EQ (form.collectionList.getSelectedTexts().joinIntoString (","), "Factory");
        EXPECT_EQ (form.categoryList.getSelectedTexts().joinIntoString (","), "Pad");
        EXPECT_EQ (form.typesList.getSelectedTexts().joinIntoString (","), "Poly,Unison,Wavetable");

        // Ctrl on the header's save icon: the overwrite question, and the file keeps its details.
        const auto modifiers = juce::ModifierKeys::currentModifiers;
        // saveClicked is called directly and reads the keys during the call, so Ctrl is set just
        // around it. It must be put back afterwards, as the modifiers are global and later clicks
        // would otherwise count as Ctrl clicks.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
        header.saveClicked();
        juce::ModifierKeys::currentModifiers = modifiers;
        auto& alerts = browser.getAlertManager();
        EXPECT_TRUE (tessel::test::browser::alertText (alerts).startsWith ("WARNING|This action will overwrite the currently selected patch."))
            << tessel::test::browser::alertText (alerts);
        tessel::test::browser::pressAlertButton (alerts, "OK");

        const auto saved = tessel::test::manager::readPatch (first);
        const auto metadata = saved.getChildWithName ("metadata");
        EXPECT_EQ (metadata["name"].toString(), "First Light");
        EXPECT_EQ (metadata["author"].toString(), "Tessel");
        EXPECT_EQ (metadata["category"].toString(), "Pad");
        EXPECT_EQ (metadata["collection"].toString(), "Factory");
        EXPECT_TRUE (metadata["notes"].toString().startsWith ("A wide, glowing"));
        // The file stores the types as one text with commas between them. A comma at the end gives
        // an empty token, which has to go before the lists can be compared.
        auto types = juce::StringArray::fromTokens (metadata["types"].toString(), ",", {});
        types.removeEmptyStrings();
        types.sort (false);
        EXPECT_EQ (types.joinIntoString (","), "Poly,Unison,Wavetable");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (saved.getChildWithName ("macro_data").getChild (i)["name"].toString(), macroNames[i]);
    }
}

// The browser stays closed throughout, so the question has to appear over the editor itself, and
// its "OK" has to save and leave the browser closed.
TEST (ZenPatchBrowser, QuickSaveWithTheBrowserClosedAsksOverTheEditor)
{
    LibraryHome home { { { "Keys", "User", "Keys", "Keys,", "Warm," } } };
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    auto& manager = host.processor->patchManager;
    manager.refreshLibrary (nullptr);
    manager.library->setSelected (home.pathOf ("Keys"), true);
    auto& editor = host.openEditor();
    editor.setVisible (true);   // as the host's window shows it
    auto& browser = host.container().getBrowser();
    auto& alerts = browser.getAlertManager();
    ASSERT_FALSE (browser.isVisible());
    // A changed parameter makes the saved file differ from the loaded one, so the value read back
    // at the end proves that the file was really written.
    manager.setParameterValue ("FilterFreq", 1234.0f);

    // Ctrl held, a click on the header's save icon.
    const auto modifiers = juce::ModifierKeys::currentModifiers;
    // Here the click is posted, not called, so Ctrl must stay set until the question has come up.
    // It is restored before the assertion, because a failed ASSERT leaves the test at once and the
    // global state would keep Ctrl held for the tests after it.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    host.header().getSaveButton().triggerClick();
    const bool asked = tessel::test::pumpUntil ([&] { return ! alerts.getAlerts().isEmpty(); }, 2000);
    juce::ModifierKeys::currentModifiers = modifiers;
    ASSERT_TRUE (asked);

    // The question is where a click on the editor lands, and its OK saves.
    auto* question = tessel::test::browser::newestAlert (alerts);
    // The centre of the question is converted to the editor's coordinates, and the editor is asked
    // which component a click there would reach. getComponentAt passes over invisible components
    // and their children, so a question inside the hidden browser would not be found.
    const auto centre = editor.getLocalPoint (question, question->getLocalBounds().getCentre());
    auto* landsOn = editor.getComponentAt (centre);
    EXPECT_TRUE (landsOn == question || question->isParentOf (landsOn)) << "the question waits inside the closed browser";
    EXPECT_TRUE (tessel::test::browser::alertText (alerts).startsWith ("WARNING|This action will overwrite the currently selected patch."))
        << tessel::test::browser::alertText (alerts);
    auto* ok = alertButton (alerts, "OK");
    ASSERT_NE (ok, nullptr);
    // The button itself must be the topmost component at its centre, so nothing may cover it.
    EXPECT_EQ (editor.getComponentAt (editor.getLocalPoint (ok, ok->getLocalBounds().getCentre())), ok);

    ok->triggerClick();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return alerts.getAlerts().isEmpty(); }));
    const auto stored = tessel::test::manager::readPatch (juce::File (home.pathOf ("Keys")))
                            .getChildWithName ("parameter_data").getChildWithProperty ("id", "FilterFreq")["value"];
    // An exact comparison is fine here, because 1234 has an exact value both as a float and as a
    // double.
    EXPECT_DOUBLE_EQ (static_cast<double> (stored), 1234.0);
    EXPECT_FALSE (browser.isVisible());
}

// A rescan started from the save form reduces a multiple choice to its last tag in each list: of
// Keys, Lead and Pad only Pad stays, of Dark and Warm only Warm. The form's tree must agree with
// the lists, with the tag in slot 0 and slot 1 empty.
TEST (ZenPatchBrowser, RefreshPatchesKeepsTheLastChosenTagsInTheSaveForm)
{
    LibraryHome home { { { "Keys", "User", "Keys", "Keys,Lead,Pad,", "Dark,Warm," } } };
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    auto& manager = host.processor->patchManager;
    manager.refreshLibrary (nullptr);
    host.openEditor();
    auto& browser = host.container().getBrowser();
    auto& form = browser.getSaveMenu();
    auto& view = browser.getPatchLibrary();
    browser.showSaveMenu();
    manager.library->setSelected (home.pathOf ("Keys"), true);
    ASSERT_EQ (form.typesList.getSelectedTexts().joinIntoString (","), "Keys,Lead,Pad");
    ASSERT_EQ (form.timbresList.getSelectedTexts().joinIntoString (","), "Dark,Warm");

    form.refreshButton.triggerClick();
    // Two waits are needed. The click is posted, so right after it no rescan is running yet, and
    // waiting only for the end would succeed before anything had happened.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return view.isRescanning(); }));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! view.isRescanning(); }, 10000));

    EXPECT_EQ (form.typesList.getSelectedTexts().joinIntoString (","), "Pad");
    EXPECT_EQ (form.timbresList.getSelectedTexts().joinIntoString (","), "Warm");
    EXPECT_EQ (form.formTree["types0"].toString(), "Pad");
    EXPECT_EQ (form.formTree["types1"].toString(), "");
    EXPECT_EQ (form.formTree["timbres0"].toString(), "Warm");
}

// Follows the form through three browsers. Text typed but not saved comes back while the same
// patch is current, a selection in the library replaces it, and a patch loaded with no editor open
// takes the place of what the last form held.
TEST (ZenPatchBrowser, ANewBrowserShowsTheCurrentPatchAndKeepsTheSaveForm)
{
    LibraryHome home { { { "Pad", "User", "Pads", "Pad,", "Airy," } } };
    // This patch is built by hand because it needs a name for its first macro, which the short
    // table of the library home does not give. It has to be written before the refresh, which is
    // what finds it.
    auto keys = tessel::test::library::makePatch ("Keys", "User", "Keys,", "Warm,");
    keys.getOrCreateChildWithName ("macro_data", nullptr).getOrCreateChildWithName ("macro1", nullptr).setProperty ("name", "Tone", nullptr);
    tessel::test::library::writePatch (home.folder, keys, "Keys.xml");
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    auto& manager = host.processor->patchManager;
    manager.refreshLibrary (nullptr);
    manager.library->setSelected (home.pathOf ("Keys"), true);
    ASSERT_EQ (manager.getCurrentPatchPath(), home.pathOf ("Keys"));

    host.openEditor();
    {
        auto& browser = host.container().getBrowser();
        EXPECT_EQ (browser.getMetadataDisplay().nameValue.getText(), "Keys");
        EXPECT_EQ (browser.getMacroSection().knobs[0].caption.getText(), "Tone");
        // The user types a new patch's name and picks its collection, then closes the editor.
        auto& form = browser.getSaveMenu();
        form.nameBar.setText ("Evening", true);
        form.notesBar.setText ("Slow attack", true);
        tessel::test::pumpFor (30);
        ASSERT_EQ (form.formTree["name"].toString(), "Evening");
    }

    host.openEditor();
    auto& browser = host.container().getBrowser();
    auto& form = browser.getSaveMenu();
    tessel::test::pumpFor (30);
    EXPECT_EQ (form.nameBar.getText(), "Evening");
    EXPECT_EQ (form.notesBar.getText(), "Slow attack");
    // The form keeps the typed name, while the details go on showing the patch that is really
    // loaded; the two must not be mixed up.
    EXPECT_EQ (form.formTree["name"].toString(), "Evening");
    EXPECT_EQ (browser.getMetadataDisplay().nameValue.getText(), "Keys");

    // A selection in the library fills the form, the details and the macro names alike.
    manager.library->setSelected (home.pathOf ("Pad"), true);
    tessel::test::pumpFor (30);
    EXPECT_EQ (form.nameBar.getText(), "Pad");
    EXPECT_EQ (browser.getMetadataDisplay().nameValue.getText(), "Pad");
    // The second patch has no macro names of its own, so the caption must go back to the default
    // and not keep "Tone" from the patch before.
    EXPECT_EQ (browser.getMacroSection().knobs[0].caption.getText(), "Macro 1");

    // A patch loaded while no editor is open (a program change): the next form shows it.
    host.closeEditor();
    manager.library->setSelected (home.pathOf ("Keys"), true);
    host.openEditor();
    auto& next = host.container().getBrowser().getSaveMenu();
    tessel::test::pumpFor (30);
    // The last form was left on "Pad" and the current patch is now "Keys", so the old form must
    // not come back.
    EXPECT_EQ (next.nameBar.getText(), "Keys");
    EXPECT_EQ (next.macroBars[0].getText(), "Tone");
    EXPECT_EQ (next.typesList.getSelectedTexts().joinIntoString (","), "Keys");
}

TEST (ZenPatchBrowser, RefreshPatchesKeepsTheLoadedPatchOnShow)
{
    LibraryHome home { { { "Keys", "User", "Keys", "Keys,", "Warm,", "Mia", "Soft hammers\nSecond line" },
                         { "Pad", "User", "Pads", "Pad,", "Airy," } } };
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    auto& manager = host.processor->patchManager;
    manager.refreshLibrary (nullptr);
    host.openEditor();
    auto& browser = host.container().getBrowser();
    auto& view = browser.getPatchLibrary();
    auto& patchList = view.getPatchList();
    auto& details = browser.getMetadataDisplay();
    // The row is looked up by path each time it is needed, because a rescan builds the list again
    // and may move the patch to another row.
    const auto rowOf = [&] (const juce::String& name) {
        return patchList.getItems().indexOf (patchList.findItemByPath (home.pathOf (name)));
    };
    // As the click is posted, the rescan has to be seen starting before its end can be waited for.
    const auto refresh = [&] {
        view.refreshButton.triggerClick();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return view.isRescanning(); }));
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! view.isRescanning(); }, 10000));
    };

    tessel::test::browser::clickRow (patchList, rowOf ("Keys"));
    ASSERT_EQ (manager.getCurrentPatchPath(), home.pathOf ("Keys"));
    refresh();
    EXPECT_EQ (details.nameValue.getText(), "Keys");
    EXPECT_EQ (details.authorValue.getText(), "Mia");
    // The notes of this patch have two lines, and the details show only the first.
    EXPECT_EQ (details.notesValue.getText(), "Soft hammers");
    EXPECT_EQ (details.tags[0].getText(), "Keys");
    EXPECT_EQ (details.tags[2].getText(), "Keys");
    EXPECT_EQ (details.tags[3].getText(), "Warm");
    // Compares the whole selection, so a second highlighted row would fail the check as well.
    EXPECT_EQ (patchList.getSelectedRowsAsVar(), juce::var (juce::Array<juce::var> { rowOf ("Keys") }));

    // A file that went away takes its details and its highlight with it.
    ASSERT_TRUE (juce::File (home.pathOf ("Keys")).deleteFile());
    refresh();
    EXPECT_TRUE (details.nameValue.getText().isEmpty());
    EXPECT_TRUE (details.tags[0].getText().isEmpty());
    EXPECT_EQ (patchList.getNumSelectedRows(), 0);
}

// Opens a new editor for each case and compares the scroll position with the rows that should be
// in view. NO TAG is row 0 and the timbres follow it, so T01 to T10 of the first patch are rows 1
// to 10.
TEST (ZenPatchBrowser, SaveDialogListsOpenWithNoTagAndTheChosenTagsInView)
{
    // More timbres than the list shows at once; the first patch has the first ten.
    LibraryHome home { { { "A", "User", "Keys", "Keys,", "T01,T02,T03,T04,T05,T06,T07,T08,T09,T10," },
                         { "B", "User", "Pads", "Pad,", "T11,T12,T13,T14,T15,T16,T17,T18,T19,T20," },
                         { "C", "User", "Pads", "Pad,", "T21,T22,T23,T24,T25,T26,T27,T28,T29,T30," } } };
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    auto& manager = host.processor->patchManager;
    manager.refreshLibrary (nullptr);
    // Works in pixels: the view's top may not lie below the top of the first row, nor its bottom
    // above the end of the last. For rows 0 to 10 the top must be at 0 and the view must reach at
    // least 11 row heights down.
    const auto expectRowsInView = [&] (int first, int last) {
        host.openEditor();
        auto& browser = host.container().getBrowser();
        browser.showSaveMenu();
        tessel::test::pumpFor (30);
        auto& timbres = browser.getSaveMenu().timbresList;
        const int top = timbres.getViewport()->getViewPositionY();
        const int visible = timbres.getViewport()->getMaximumVisibleHeight();
        // Two conditions without which the check would mean nothing: the list must be longer than
        // the view, or any row would be visible anyway, and the wanted rows must fit into the view
        // together.
        ASSERT_GT (timbres.getNumRows() * timbres.getRowHeight(), visible) << "the list must need its scroll bar";
        ASSERT_LE ((last - first + 1) * timbres.getRowHeight(), visible);
        EXPECT_LE (top, first * timbres.getRowHeight()) << "row " << first << " starts above the view";
        EXPECT_GE (top + visible, (last + 1) * timbres.getRowHeight()) << "row " << last << " ends below the view";
    };

    {
        SCOPED_TRACE ("nothing chosen: NO TAG");
        expectRowsInView (0, 0);
    }
    manager.library->setSelected (home.pathOf ("A"), true);
    {
        SCOPED_TRACE ("the ten timbres of A, below NO TAG");
        expectRowsInView (0, 10);
    }
}
}
