// Two instances of the instrument in one process, each with its browser, as a DAW holds
// them: a delete and an edit in one browser survive a save in the other, and a browser
// lists what the other instance saved: opened again (in the same editor or a new one) or
// open all along.

#include "model/CompressedTreeFile.h"
#include "platform/Folders.h"
#include "tests/browser/support/FlowBrowser.h"
#include "tests/browser/support/InstanceEditor.h"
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
