// The collection panel: the list of collections, an export-then-import round trip into
// another home, an export that cannot write or would land on a folder, the error
// statuses of an import with their texts, and delete.

#include "browser/importexport/ImportExportMenu.h"
#include "model/CompressedTreeFile.h"
#include "tests/browser/support/AlertAnswers.h"
#include "tests/browser/support/LibraryHome.h"
#include "tests/browser/support/ListClicks.h"
#include "tests/browser/support/SaveFileDialog.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using tessel::test::browser::LibraryHome;
using namespace tessel::upb;
using tessel::test::browser::alertText;

struct CollectionPanel : ::testing::Test
{
    LibraryHome home { {
        { "Warm Pad", "Pads", "Pad", "Pad,", "Warm," },
        { "Glass Pad", "Pads", "Pad", "Pad,", "Bright," },
        { "Sub Bass", "Low End", "Bass", "Bass,", "Dark," },
    } };
    std::shared_ptr<tessel::gui::AlertManager> alertManager = std::make_shared<tessel::gui::AlertManager> (home.parent);
    std::unique_ptr<ImportExportMenu> menu;
    juce::Array<int> summary;

    void SetUp() override
    {
        menu = std::make_unique<ImportExportMenu> (&home.library(), tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> (alertManager));
        menu->onImportFinished = [this] (int imported, int invalid, int duplicates) { summary = { imported, invalid, duplicates }; };
        menu->setSize (400, 600);
        menu->refreshList();
    }
    void TearDown() override { menu.reset(); }

    // Whether the alert the export or import ends with shows (not a progress alert).
    bool endingAlertShows() const
    {
        for (auto* alert : alertManager->getAlerts())
            if (! alert->title.endsWith ("..."))
                return true;
        return false;
    }

    bool progressShows() const
    {
        for (auto* alert : alertManager->getAlerts())
            if (alert->title.endsWith ("..."))
                return true;
        return false;
    }

    // Imports and waits for the worker and the finishing step.
    void import (const juce::File& file)
    {
        summary.clear();
        menu->importFrom (file);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] {
            for (auto* alert : alertManager->getAlerts())
                if (alert->title == "IMPORTING...")
                    return false;
            return true;
        }, 10000));
    }

    juce::File collectionFile (const juce::String& name, const juce::String& instrument,
                               std::initializer_list<juce::ValueTree> patches, const juce::String& fileName = "in.zen3Col")
    {
        juce::ValueTree root ("TESSEL_COLLECTION");
        root.setProperty ("name", name, nullptr).setProperty ("instrument", instrument, nullptr);
        for (const auto& patch : patches)
            root.appendChild (patch, nullptr);
        const auto file = tessel::test::library::scratch ("collections").getChildFile (fileName);
        EXPECT_TRUE (tessel::saveGzippedValueTree (root, file));
        return file;
    }
};

TEST_F (CollectionPanel, ListsEachCollectionOnceAndNamesTheExtension)
{
    EXPECT_EQ (ImportExportMenu::collectionExtension(), ".zen3Col");
    ASSERT_EQ (menu->getListData().getNumChildren(), 2);
    EXPECT_EQ (menu->getListData().getChild (0)["ListData"].toString(), "Pads");
    EXPECT_EQ (menu->getListData().getChild (1)["ListData"].toString(), "Low End");

    menu->exportCollection (false);
    EXPECT_EQ (alertText (*alertManager), "ERROR|Please select a collection from the list.");
}

// The export runs behind its progress, and neither reads the library file (the library
// knows which of its entries the file holds) nor a patch on the message thread.
TEST_F (CollectionPanel, ExportThenImportRoundTrip)
{
    ASSERT_TRUE (menu->selectCollection ("Pads"));
    ASSERT_TRUE (home.library().getLibraryFile().replaceWithText ("not read now"));
    const auto exportFolder = tessel::test::library::scratch ("exports");
    ASSERT_TRUE (menu->exportTo (exportFolder.getChildFile ("My Set.txt")));
    EXPECT_TRUE (progressShows()) << "the export runs behind its progress";
    ASSERT_TRUE (tessel::test::pumpUntil ([this] { return ! progressShows(); }));
    EXPECT_TRUE (alertManager->getAlerts().isEmpty()) << alertText (*alertManager);
    const auto exported = exportFolder.getChildFile ("My Set.zen3Col");
    const auto stored = tessel::loadGzippedValueTree (exported);
    EXPECT_EQ (stored["name"].toString(), "My Set");
    EXPECT_EQ (stored.getNumChildren(), 2);

    // Into a second home: the patches land in its user folder under their collection.
    menu.reset();
    LibraryHome other { { { "Unrelated", "Mine" } } };
    menu = std::make_unique<ImportExportMenu> (&other.library(), tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> (alertManager));
    menu->onImportFinished = [this] (int imported, int invalid, int duplicates) { summary = { imported, invalid, duplicates }; };
    import (exported);
    EXPECT_EQ (summary, juce::Array<int> ({ 2, 0, 0 }));
    EXPECT_EQ (menu->getImportStatus(), 0);
    for (const char* name : { "Warm Pad", "Glass Pad" })
    {
        const auto patch = tessel::test::manager::readPatch (other.folder.getChildFile (juce::String (name) + ".xml"));
        EXPECT_EQ (patch.getChildWithName ("metadata")["collection"].toString(), "Pads") << name;
    }
}

// Export as a user runs it: a click on the collection's row, "Export", a name typed into
// the framework's own file dialog and its Save button. Whatever keeps the file from being
// written ends in an alert, and the file already under that name stays as it was.
TEST_F (CollectionPanel, AnExportThatWritesNothingSaysSoAndKeepsTheOldFile)
{
    tessel::test::browser::SaveFileDialog dialog;
    const auto folder = tessel::test::library::scratch ("exports");
    const auto old = folder.getChildFile ("Set.zen3Col");
    const auto blocked = folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("in the way"));
    // "Low End" stays listed until the next refresh, with its only patch file gone.
    ASSERT_TRUE (home.folder.getChildFile ("Sub Bass.xml").deleteFile());

    struct Case
    {
        const char* what;
        int row;                 // 0 "Pads", 1 "Low End"
        juce::File typed;        // over the old file the musician agrees to replace it
        bool fullDisk;
        juce::String alertStart, alertEnd;
    };
    const Case cases[] = {
        { "a full disk", 0, folder.getChildFile ("Set"), true,
          "ERROR|The collection could not be written to " + old.getFullPathName() + ".\n", "then try again." },
        { "a folder that cannot be made", 0, blocked.getChildFile ("Set"), false,
          "ERROR|Could not create the folder " + blocked.getFullPathName(), ".\nThe collection was not exported." },
        { "no patch file left to export", 1, folder.getChildFile ("Set"), false,
          "WARNING|No patch file of the collection Low End was found.\nNothing was exported.", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (old.replaceWithText ("last week's export"));
        tessel::test::browser::clickRow (menu->getList(), c.row);
        menu->exportButton.triggerClick();
        ASSERT_TRUE (dialog.waitUntilOpen());
        dialog.type (c.typed.getFullPathName());
        {
            std::optional<tessel::test::FileSizeLimit> fullDisk;
            if (c.fullDisk)
                fullDisk.emplace (64);
            dialog.pressSave();
            if (c.typed.getParentDirectory() == folder)   // over the old file: asked first
            {
                ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! alertManager->getAlerts().isEmpty(); })) << "nothing asked";
                ASSERT_TRUE (alertText (*alertManager).startsWith ("File already exists|"));
                tessel::test::browser::answer (*alertManager, "Overwrite");
                ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! alertText (*alertManager).startsWith ("File already exists|"); }));
            }
            ASSERT_TRUE (tessel::test::pumpUntil ([&] { return endingAlertShows() && ! progressShows(); })) << "no word of it";
        }
        const auto text = alertText (*alertManager);
        EXPECT_TRUE (text.startsWith (c.alertStart) && text.endsWith (c.alertEnd)) << text;
        EXPECT_EQ (old.loadFileAsString(), "last week's export");
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true).size(), 2) << "something beside the old file";
        tessel::test::browser::dismissAll (*alertManager);
    }
}

// What an export leaves out reaches the musician, through the panel as a user exports:
// a click on the collection's row, "Export", a name typed into the file dialog, Save.
struct CollectionPanelExport : CollectionPanel
{
    tessel::test::browser::SaveFileDialog dialog;
    juce::File folder = tessel::test::library::scratch ("exports");
    juce::String question;   // the last one answered

    // Adds patch files to the user folder and rescans, so the saved library lists them.
    void addPatches (const std::vector<juce::ValueTree>& patches)
    {
        for (const auto& patch : patches)
            tessel::test::library::writePatch (home.folder, patch, patch.getChildWithName ("metadata")["name"].toString() + ".xml");
        juce::Array<juce::File> scanned;
        ASSERT_TRUE (home.library().rebuildLibrary (nullptr, scanned, {}));
        menu->refreshList();
    }

    // Exports the collection under the typed name through the dialog; over a file already
    // there, answers the panel's question as told.
    void startExport (const juce::String& collection, const juce::String& typed, const char* answer = nullptr)
    {
        const int row = menu->getListData().indexOf (menu->getListData().getChildWithProperty ("ListData", collection));
        ASSERT_GE (row, 0) << collection << " is not listed";
        tessel::test::browser::clickRow (menu->getList(), row);
        menu->exportButton.triggerClick();
        ASSERT_TRUE (dialog.waitUntilOpen());
        dialog.type (folder.getChildFile (typed).getFullPathName());
        dialog.pressSave();
        if (answer == nullptr)
            return;
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! alertManager->getAlerts().isEmpty(); })) << "nothing asked";
        question = alertText (*alertManager);
        tessel::test::browser::answer (*alertManager, answer);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return alertText (*alertManager) != question; })) << "the question stays";
    }

    // The alert the export ends with (dismissed once read).
    juce::String exportAlert()
    {
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return endingAlertShows() && ! progressShows(); })) << "no word of it";
        const auto text = alertText (*alertManager);
        tessel::test::browser::dismissAll (*alertManager);
        return text;
    }

    juce::ValueTree exported (const juce::String& fileName) const
    {
        return tessel::loadGzippedValueTree (folder.getChildFile (fileName), tessel::treeLimits::collection);
    }

    // Cuts a patch file short, as a crash or a sync tool leaves it.
    void truncate (const juce::String& patchName) const
    {
        const auto file = home.folder.getChildFile (patchName + ".xml");
        juce::MemoryBlock content;
        ASSERT_TRUE (file.loadFileAsData (content));
        content.setSize (content.getSize() / 2);
        ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
    }
};

TEST_F (CollectionPanelExport, NothingExportableWritesNoFileAndSaysWhy)
{
    auto deep = tessel::test::library::makePatch ("Deep Pad", "Deep");
    auto level = deep.getChildWithName ("metadata");
    for (int i = 0; i < 20; ++i)
    {
        juce::ValueTree child ("level");
        level.appendChild (child, nullptr);
        level = child;
    }
    addPatches ({ tessel::test::library::makePatch ("Solo Lead", "Solo"), deep });

    // A good export first, then the collection's only patch is damaged: exporting over
    // the good file, after agreeing to overwrite it, leaves it as it was.
    startExport ("Solo", "Solo");
    ASSERT_TRUE (tessel::test::pumpUntil ([this] { return exported ("Solo.zen3Col").getNumChildren() == 1 && ! progressShows(); }));
    EXPECT_TRUE (alertManager->getAlerts().isEmpty());
    truncate ("Solo Lead");
    startExport ("Solo", "Solo.zen3Col", "Overwrite");
    EXPECT_EQ (exportAlert(),
               "WARNING|No patch of the collection Solo could be exported.\n1 patch could not be read: Solo Lead.\n"
               "Nothing was exported.");
    EXPECT_EQ (exported ("Solo.zen3Col").getNumChildren(), 1);

    // A patch no collection file may hold (its reader would refuse the whole file), with
    // the reason the error stream gives.
    startExport ("Deep", "Deep");
    EXPECT_EQ (exportAlert(),
               "WARNING|No patch of the collection Deep could be exported.\n1 patch cannot go in a collection file (it "
               "nests trees deeper than " + juce::String (tessel::treeLimits::collection.maxDepth) + " levels): Deep Pad.\n"
               "Nothing was exported.");
    EXPECT_FALSE (folder.getChildFile ("Deep.zen3Col").exists());
}

TEST_F (CollectionPanelExport, APartialExportNamesWhatItLeftOut)
{
    std::vector<juce::ValueTree> patches;
    for (int i = 0; i < 11; ++i)
        patches.push_back (tessel::test::library::makePatch ("Part " + juce::String (i), "Eleven"));

    // Patches from elsewhere, each with names of its own: more distinct names than a
    // collection file holds, so the file fills up before the last of them.
    constexpr int numOdd = 80, extraNames = 240;
    for (int p = 0; p < numOdd; ++p)
    {
        auto patch = tessel::test::library::makePatch ("Odd " + juce::String (p), "Odd");
        auto metadata = patch.getChildWithName ("metadata");
        for (int i = 0; i < extraNames; ++i)
            metadata.setProperty ("k" + juce::String (p) + "_" + juce::String (i), 1, nullptr);
        patches.push_back (patch);
    }
    addPatches (patches);
    truncate ("Part 7");

    startExport ("Eleven", "Eleven");
    EXPECT_EQ (exportAlert(),
               "WARNING|Exported 10 of 11 patches of the collection Eleven.\n1 patch could not be read: Part 7.");
    const auto eleven = exported ("Eleven.zen3Col");
    ASSERT_EQ (eleven.getNumChildren(), 10);
    for (const auto& patch : eleven)
        EXPECT_NE (patch.getChildWithName ("metadata")["name"].toString(), "Part 7");

    startExport ("Odd", "Odd");
    const auto text = exportAlert();
    const int kept = exported ("Odd.zen3Col").getNumChildren();
    ASSERT_GT (kept, 3);
    ASSERT_LT (kept, numOdd - 3);
    const auto left = numOdd - kept;
    EXPECT_TRUE (text.startsWith ("WARNING|Exported " + juce::String (kept) + " of " + juce::String (numOdd)
                                  + " patches of the collection Odd.\n" + juce::String (left)
                                  + " patches did not fit, the collection file being full: Odd "))
        << text;
    EXPECT_TRUE (text.endsWith (" and " + juce::String (left - 3) + " more.")) << text;
}

// The dialog checks the name as typed; the panel writes that name with the collection
// extension. Whatever was typed, a file already there under the name written is replaced
// only after the question, and a "Cancel" writes nothing.
TEST_F (CollectionPanelExport, AnExportAsksBeforeReplacingTheFileItWrites)
{
    startExport ("Pads", "Deep");
    ASSERT_TRUE (tessel::test::pumpUntil ([this] { return exported ("Deep.zen3Col").getNumChildren() == 2 && ! progressShows(); }));
    ASSERT_TRUE (alertManager->getAlerts().isEmpty());

    struct Case
    {
        const char* typed;
        const char* answer;
        int patchesAfter;   // 2: Pads kept, 1: Low End written over it
    };
    const Case cases[] = {
        { "Deep", "Cancel", 2 },
        { "Deep.zen3Col", "Cancel", 2 },
        { "Deep.txt", "Cancel", 2 },
        { "Deep", "Overwrite", 1 },
    };
    const auto target = folder.getChildFile ("Deep.zen3Col");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + " " + c.answer);
        startExport ("Low End", c.typed, c.answer);
        EXPECT_EQ (question, "File already exists|There's already a file called: " + target.getFullPathName()
                                 + "\n\nAre you sure you want to overwrite it?");
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! progressShows() && exported ("Deep.zen3Col").getNumChildren() == c.patchesAfter; }));
        tessel::test::pumpFor (30);
        EXPECT_EQ (alertText (*alertManager), "") << "another alert follows";
        EXPECT_EQ (tessel::test::browser::SaveFileDialog::dialog(), nullptr);
        EXPECT_EQ (exported ("Deep.zen3Col").getNumChildren(), c.patchesAfter);
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true).size(), 1);
    }
    EXPECT_TRUE (target.existsAsFile());
}

// A folder named as the file the export would write is not a file to replace: the panel
// says a folder has that name, whatever was typed, and writes nothing into or beside it.
TEST_F (CollectionPanelExport, AnExportOntoAFolderSaysSoAndWritesNothing)
{
    const auto inTheWay = folder.getChildFile ("Deep.zen3Col");
    ASSERT_TRUE (inTheWay.createDirectory());
    for (const char* typed : { "Deep", "Deep.txt" })
    {
        SCOPED_TRACE (typed);
        startExport ("Pads", typed);
        EXPECT_EQ (exportAlert(), "WARNING|There's already a folder called: " + inTheWay.getFullPathName()
                                      + "\nA collection cannot be saved under the name of a folder. Please export it "
                                        "under another name.\nNothing was exported.");
        EXPECT_TRUE (inTheWay.isDirectory());
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1) << "something was written";
    }
}

TEST_F (CollectionPanel, ImportErrorsShowTheirTexts)
{
    struct Case
    {
        const char* what;
        juce::File file;
        juce::String expected;
    };
    const auto corrupt = tessel::test::library::scratch ("bad").getChildFile ("junk.zen3Col");
    corrupt.replaceWithText ("not compressed");
    const Case cases[] = {
        { "another instrument", collectionFile ("Set", "Zentrova2", {}),
          "ERROR|The imported file belongs to a different instrument: Zentrova2" },
        { "not a collection", corrupt, "ERROR|The imported file is corrupted and cannot be read." },
        { "a collection name in use", collectionFile ("Pads", "Zentrova3", { tessel::test::library::makePatch ("New", "Pads") }),
          "ERROR|A collection already exists with the name: Pads\nTo avoid overwriting patches, please rename or remove the "
          "existing collection and try importing again." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = home.folder.findChildFiles (juce::File::findFiles, true).size();
        import (c.file);
        EXPECT_EQ (alertText (*alertManager), c.expected);
        EXPECT_TRUE (summary.isEmpty());
        EXPECT_EQ (home.folder.findChildFiles (juce::File::findFiles, true).size(), before);
        while (! alertManager->getAlerts().isEmpty())
            alertManager->removeAlert (alertManager->getAlerts().getLast());
    }

    // No user folder to import into.
    home.manager().directories.removeLast();
    import (collectionFile ("Fresh", "Zentrova3", { tessel::test::library::makePatch ("New", "Fresh") }));
    EXPECT_EQ (alertText (*alertManager), "ERROR|Could not place the imported patches in User Directory.\nPlease add a valid User "
                                          "Directory location and re-attempt the import.");
}

// The finishing step on the message thread reports what the worker read: the file may be
// gone by then, and a refusal still names the instrument the file named.
TEST_F (CollectionPanel, TheMessageThreadNeverReadsTheImportedFile)
{
    const auto file = collectionFile ("Set", "Zentrova2", {});
    menu->importFrom (file);
    auto* worker = dynamic_cast<tessel::gui::AlertWithThread*> (tessel::test::browser::newestAlert (*alertManager));
    ASSERT_NE (worker, nullptr);

    // The refusal needs nothing of the message thread: wait for the worker without
    // running the loop, so the finishing step cannot run before the file goes.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (tessel::test::patienceMs);
    while (worker->isThreadRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    ASSERT_FALSE (worker->isThreadRunning());
    ASSERT_TRUE (file.deleteFile());

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return alertManager->getAlerts().indexOf (worker) < 0; }));
    EXPECT_EQ (alertText (*alertManager), "ERROR|The imported file belongs to a different instrument: Zentrova2");
    EXPECT_TRUE (summary.isEmpty());
}

TEST_F (CollectionPanel, CraftedNamesStayInsideTheUserFolder)
{
    const auto outside = home.folder.getParentDirectory();
    const auto before = outside.findChildFiles (juce::File::findFiles, false).size();
    import (collectionFile ("Crafted", "Zentrova3", {
        tessel::test::library::makePatch ("../Escaped", "Crafted"),
        tessel::test::library::makePatch ("../../Escaped", "Crafted"),
        tessel::test::library::makePatch ("Fine", "Crafted"),
    }));
    EXPECT_EQ (summary, juce::Array<int> ({ 1, 2, 0 }));
    EXPECT_EQ (outside.findChildFiles (juce::File::findFiles, false).size(), before);
    EXPECT_FALSE (outside.getParentDirectory().getChildFile ("Escaped.xml").exists());
    EXPECT_TRUE (home.folder.getChildFile ("Fine.xml").existsAsFile());
}

TEST_F (CollectionPanel, DeleteAsksFirst)
{
    ASSERT_TRUE (menu->selectCollection ("Low End"));
    menu->deleteSelectedCollection();
    EXPECT_EQ (alertText (*alertManager), "WARNING|Move the selected collection to the trash?\nThis action cannot be undone.");
    tessel::test::browser::pressAlertButton (*alertManager, "Cancel");
    EXPECT_TRUE (home.folder.getChildFile ("Sub Bass.xml").existsAsFile());

    menu->deleteSelectedCollection();
    tessel::test::browser::pressAlertButton (*alertManager, "Delete");
    EXPECT_FALSE (home.folder.getChildFile ("Sub Bass.xml").exists());
    EXPECT_EQ (menu->getListData().getNumChildren(), 1);
    EXPECT_TRUE (menu->getSelectedCollection().isEmpty());
}
}
