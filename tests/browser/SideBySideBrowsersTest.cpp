// Two instances of the instrument in one process, each with its browser, as a DAW holds
// them: a delete and an edit in one browser survive a save in the other, a browser lists
// what the other instance saved (opened again, in the same editor or a new one, or open
// all along), and what a musician put into one save form stays there whatever the other
// instance saves.

#include "model/CompressedTreeFile.h"
#include "platform/Folders.h"
#include "tests/browser/support/FlowBrowser.h"
#include "tests/browser/support/InstanceEditor.h"
#include "tests/browser/support/ListClicks.h"
#include "tests/browser/support/PopupRecorder.h"
#include "tests/browser/support/SaveFileDialog.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/patches/manager/ManagerTestSupport.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessel::upb;
using tessel::test::browser::FlowBrowser;
using tessel::test::browser::InstanceEditor;
using tessel::test::browser::SaveFileDialog;

struct SideBySideBrowsers : ::testing::Test
{
    juce::File folder;
    std::unique_ptr<Zentrova3AudioProcessor> first, second;

    void SetUp() override
    {
        tessel::test::isolateHome();
        folder = tessel::test::manager::userPatchFolder();
        for (const auto* name : { "Keep", "Gone", "Liked" })
            tessel::test::library::writePatch (folder, tessel::test::library::makePatch (name, "User"), juce::String (name) + ".xml");
        first = startInstance();
        second = startInstance();
    }

    void TearDown() override
    {
        first.reset();
        second.reset();
    }

    static std::unique_ptr<Zentrova3AudioProcessor> startInstance()
    {
        auto processor = tessel::test::createProcessor();
        auto& library = *processor->patchManager.library;
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isRebuildingInBackground() && ! library.isCheckingFiles(); }));
        return processor;
    }

    juce::String pathOf (const juce::String& name) const { return folder.getChildFile (name + ".xml").getFullPathName(); }

    void saveAsNew (FlowBrowser& browser, const juce::String& name)
    {
        browser.form.setProperty (ids::name, name, nullptr).setProperty (ids::collection, "User", nullptr);
        ASSERT_TRUE (browser.savePatchToFile (folder.getFullPathName(), false));
    }

    // The library file once the instances' saves are written: "Name" or "Name*" (a
    // favourite) per entry, in name order.
    juce::String fileEntries()
    {
        EXPECT_TRUE (tessel::test::pumpUntil ([this] { return ! first->patchManager.library->isWriting()
                                                              && ! second->patchManager.library->isWriting(); }));
        return describe (tessel::loadGzippedValueTree (tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel"),
                                                       tessel::treeLimits::library));
    }

    // The same for the rows of a browser's patch list.
    static juce::String listed (FlowBrowser& browser)
    {
        return describe (browser.view.getPatchList().getItems());
    }

    static juce::String listed (InstanceEditor& instance)
    {
        return describe (instance.browser().getPatchLibrary().getPatchList().getItems());
    }

    // Whether the browser comes to list exactly these patches, without a Refresh.
    template <typename Browser>
    static ::testing::AssertionResult lists (Browser& browser, const juce::String& expected)
    {
        if (tessel::test::pumpUntil ([&] { return listed (browser) == expected; }, 10000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "lists " << listed (browser) << " instead of " << expected;
    }

    // B's musician fills B's save form (a name, two types picked from the list, and a new
    // collection, category, type and timbre typed in); then A saves a patch whose tags
    // sort before B's, while B's editor stays open or is closed and opened again. B's form
    // and lists still hold what the musician put there, and B's save writes it.
    void fillBsFormWhileASaves (bool reopenB)
    {
        SaveFileDialog dialog;
        InstanceEditor a (*first), b (*second);
        b.showBrowser (true);
        b.browser().showSaveMenu();
        auto& form = b.form();
        form.nameBar.setText ("Evening", true);
        for (const auto* type : { "Bass", "Lead" })
            tessel::test::browser::clickRow (form.typesList, form.typesList.itemTree.indexOf (form.typesList.findItem (type)));
        b.addTag (form.collectionEntry, "My Coll");
        b.addTag (form.categoryEntry, "My Cat");
        b.addTag (form.typeEntry, "My Type");
        b.addTag (form.timbreEntry, "My Timbre");
        const juce::String filled ("Evening, My Coll, My Cat | Bass,Lead,My Type | My Timbre");
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return b.formText() == filled; })) << b.formText();
        ASSERT_EQ (b.listsText(), filled);

        if (reopenB)
            b.close();
        a.addTag (a.form().collectionEntry, "Aaa");
        a.addTag (a.form().categoryEntry, "Aaa Cat");
        a.addTag (a.form().typeEntry, "Aaa Type");
        a.saveAs (dialog, "From A");
        if (reopenB)
        {
            b.open();
            b.showBrowser (true);
        }
        ASSERT_TRUE (lists (b, "From A, Gone, Keep, Liked"));
        ASSERT_TRUE (tessel::test::pumpUntil ([this] { return ! second->patchManager.library->isWriting()
                                                              && ! second->patchManager.library->isCheckingFiles(); }));
        tessel::test::pumpFor (200);   // the bars tell the form their texts through the message loop
        EXPECT_EQ (b.formText(), filled);
        EXPECT_EQ (b.listsText(), filled);
        EXPECT_TRUE (b.form().collectionList.findItem ("Aaa").isValid()) << "A's collection is offered in B's list";

        b.saveAs (dialog, "Evening");
        const auto saved = tessel::test::manager::readPatch (folder.getChildFile ("Evening.xml")).getChildWithName (ids::metadata);
        EXPECT_EQ (saved[ids::collection].toString(), "My Coll");
        EXPECT_EQ (saved[ids::category].toString(), "My Cat");
        EXPECT_EQ (saved[ids::types].toString(), "Bass,Lead,My Type,");
        EXPECT_EQ (saved[ids::timbres].toString(), "My Timbre,");
    }

    static juce::String describe (const juce::ValueTree& entries)
    {
        juce::StringArray names;
        for (const auto& entry : entries)
            names.add ((entry.hasProperty (ids::name) ? entry[ids::name] : entry["ListData"]).toString()
                       + (static_cast<bool> (entry[ids::favourite]) ? "*" : ""));
        names.sort (false);
        return names.joinIntoString (", ");
    }
};
}

TEST_F (SideBySideBrowsers, ADeleteAndAnEditSurviveTheOtherInstancesSave)
{
    FlowBrowser browserA (first->patchManager), browserB (second->patchManager);

    // In B: "Delete Patch" on Gone, and the heart on Liked.
    ASSERT_TRUE (second->patchManager.library->removePatchEntry (pathOf ("Gone"), true, true));
    browserB.setPatchFavState (true, second->patchManager.library->findEntryByPath (pathOf ("Liked")));
    ASSERT_EQ (fileEntries(), "Keep, Liked*");

    saveAsNew (browserA, "From A");
    EXPECT_EQ (fileEntries(), "From A, Keep, Liked*") << "nothing undone, nothing lost";
    EXPECT_EQ (listed (browserA), "From A, Keep, Liked*") << "A lists what B did";
}

TEST_F (SideBySideBrowsers, ABrowserOpenedAgainListsWhatTheOtherInstanceSaved)
{
    {
        FlowBrowser browserB (second->patchManager);
        saveAsNew (browserB, "From B");
    }

    FlowBrowser browserA (first->patchManager);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return listed (browserA) == "From B, Gone, Keep, Liked"; })) << listed (browserA);
}

// As a musician meets it in a DAW: B's editor stays open (or is opened again) while A
// saves through its save dialog; B's browser lists the saves, whether it was closed
// and opened again, open all along, or in an editor opened again.
TEST_F (SideBySideBrowsers, EveryBrowserListsTheOtherInstancesSavesWithoutRefresh)
{
    SaveFileDialog dialog;
    InstanceEditor a (*first), b (*second);
    b.showBrowser (true);
    ASSERT_TRUE (lists (b, "Gone, Keep, Liked"));
    b.showBrowser (false);

    a.saveAs (dialog, "From A");
    b.showBrowser (true);
    EXPECT_TRUE (lists (b, "From A, Gone, Keep, Liked")) << "opened again";

    a.saveAs (dialog, "Later");
    EXPECT_TRUE (lists (b, "From A, Gone, Keep, Later, Liked")) << "open";

    b.close();
    a.saveAs (dialog, "Last");
    b.open();
    b.showBrowser (true);
    EXPECT_TRUE (lists (b, "From A, Gone, Keep, Last, Later, Liked")) << "in a new editor";
    EXPECT_TRUE (lists (a, "From A, Gone, Keep, Last, Later, Liked"));
}

TEST_F (SideBySideBrowsers, TheOtherInstancesSaveLeavesAnOpenSaveFormAsTheMusicianFilledIt)
{
    fillBsFormWhileASaves (false);
}

TEST_F (SideBySideBrowsers, TheOtherInstancesSaveLeavesASaveFormOpenedAgainAsTheMusicianFilledIt)
{
    fillBsFormWhileASaves (true);
}

// "Delete Patch" in the other instance's browser leaves this save form alone; in this
// instance's own browser it empties the form and rebuilds its lists.
TEST_F (SideBySideBrowsers, OnlyThisInstancesOwnDeleteEmptiesItsSaveForm)
{
    tessel::test::browser::PopupRecorder menus;
    InstanceEditor a (*first), b (*second);
    for (auto* instance : { &a, &b })
        instance->showBrowser (true);
    auto& form = b.form();
    form.nameBar.setText ("Evening", true);
    b.addTag (form.collectionEntry, "My Coll");
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return b.formText() == "Evening, My Coll,  |  | "; })) << b.formText();

    const auto deleteIn = [this, &menus] (InstanceEditor& instance, const juce::String& name) {
        auto& list = instance.browser().getPatchLibrary().getPatchList();
        list.showPopup (list.getItems().indexOf (list.findItemByPath (pathOf (name))));
        menus.choose ("Delete Patch");
        ASSERT_FALSE (juce::File (pathOf (name)).exists());
    };

    deleteIn (a, "Gone");
    ASSERT_TRUE (lists (b, "Keep, Liked"));
    tessel::test::pumpFor (200);
    EXPECT_EQ (b.formText(), "Evening, My Coll,  |  | ") << "A's delete";
    EXPECT_EQ (b.listsText(), "Evening, My Coll, NO TAG | NO TAG | NO TAG");

    deleteIn (b, "Keep");
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return form.nameBar.isEmpty() && form.formTree[ids::name].toString().isEmpty(); }))
        << "B's own delete";
    EXPECT_FALSE (form.collectionList.findItem ("My Coll").isValid());
}
