// The table browser and its preset lists over a small folder of table files: grouping
// by category, the arrow-key steps over category rows, silent selection by name, and a
// user's pick reaching the owner with its preview.

#include "engine/tables/LFOTable.h"
#include "engine/tables/Wavetable.h"
#include "tableeditor/browser/TableBrowser.h"
#include "tableeditor/files/TableFiles.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tessel::tables;

namespace
{
// Writes small table files into an isolated home and checks the lists and the browser built over
// them. Each test gets its own fixture, whose constructor isolates the home before it asks for the
// wavetables folder, so the files land in the test's home. A test first writes its files with add,
// then builds a list or a browser and looks at its rows, its selection and its notifications.
// rowTexts turns a list into plain strings with "#" before category rows, so one comparison covers
// order, grouping and row kind.
struct PresetFolder : testing::Test
{
    juce::File folder;

    PresetFolder()
    {
        tessel::test::isolateHome();
        folder = userWavetablesFolder();
        folder.createDirectory();
    }

    // A wavetable file with the name, category and notes (in a subfolder when given).
    juce::File add (const juce::String& file, const juce::String& name, const juce::String& category,
                    const juce::String& notes = {})
    {
        // Starts from the state of a default table, so the file holds real table content and
        // differs in three properties.
        Wavetable table;
        auto state = table.getState();
        state.setProperty ("name", name, nullptr);
        state.setProperty ("category", category, nullptr);
        state.setProperty ("notes", notes, nullptr);
        const auto target = folder.getChildFile (file);
        // A name such as "User/u.tswv" needs its subfolder in place before the file is written.
        target.getParentDirectory().createDirectory();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE (writeTableFile (state, target));
        return target;
    }

    static juce::StringArray rowTexts (const WavetablePresetList& list)
    {
        juce::StringArray texts;
        for (int i = 0; i < list.getNumRows(); ++i)
            texts.add ((list.getRow (i)->isCategoryRow() ? "#" : "") + list.getRow (i)->getText());
        return texts;
    }
};

TEST_F (PresetFolder, OneCategoryIsAFlatListAndSeveralAreGroups)
{
    // File names run against the display names here, so the expected order can come only from the
    // names, compared without case. The empty category of "zed" does not count as a second one,
    // and the list stays flat.
    add ("b.tswv", "beta", "Factory");
    add ("a.tswv", "Alpha", "Factory");
    add ("z.tswv", "zed", "");
    WavetablePresetList flat ("*.tswv");
    EXPECT_EQ (rowTexts (flat), juce::StringArray ({ "Alpha", "beta", "zed" }));
    EXPECT_EQ (flat.getHeight(), 3 * 45);

    // Presets without a category lead without a header. "bass" and "Bass" differ in case and stay
    // two groups. The file in the subfolder is found too, while the .tsln file fails the wildcard.
    add ("User/u.tswv", "Mine", "User");
    add ("c.tswv", "Cat", "bass");
    add ("d.tswv", "Dog", "Bass");
    add ("x.tsln", "other kind", "Factory");
    WavetablePresetList grouped ("*.tswv");
    EXPECT_EQ (rowTexts (grouped), juce::StringArray ({ "zed", "#bass", "Cat", "#Bass", "Dog", "#Factory", "Alpha", "beta",
                                                        "#User", "Mine" }));
}

TEST_F (PresetFolder, APresetNamedLikeACategoryStaysAPreset)
{
    add ("a.tswv", "User", "");            // uncategorised, named like a category
    add ("b.tswv", "Mine", "User");
    add ("c.tswv", "Factory one", "Factory");
    WavetablePresetList list ("*.tswv");
    EXPECT_EQ (rowTexts (list), juce::StringArray ({ "User", "#Factory", "Factory one", "#User", "Mine" }));
}

TEST_F (PresetFolder, StepsSkipCategoryRowsAndStopWhereOnlyHeadersLie)
{
    add ("a.tswv", "A1", "A");
    add ("b.tswv", "A2", "A");
    add ("c.tswv", "B1", "B");
    WavetablePresetList list ("*.tswv");   // #A A1 A2 #B B1
    int messages = 0;
    struct Counter : juce::ChangeListener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
    } counter (messages);
    list.addChangeListener (&counter);

    EXPECT_EQ (list.selectNext (1)->getText(), "A1");
    EXPECT_EQ (list.selectNext (1)->getText(), "A2");
    EXPECT_EQ (list.selectNext (1)->getText(), "B1");    // over the header
    // At either end the step returns the current preset again instead of null or a header.
    EXPECT_EQ (list.selectNext (1)->getText(), "B1");    // the end
    EXPECT_EQ (list.selectNext (-1)->getText(), "A2");   // the last of the group above
    list.selectNext (-1);
    EXPECT_EQ (list.selectNext (-1)->getText(), "A1");   // only a header above
    // Seven steps but five messages: the step past the end and the step towards the lone header
    // move nothing. The count is read without running the message loop, so the list has to notify
    // synchronously.
    EXPECT_EQ (messages, 5);

    EXPECT_EQ (list.selectByName ("B1")->getText(), "B1");
    // An unknown name falls back to row 0, which is the header "#A" here, so a caller can receive
    // a category row.
    EXPECT_TRUE (list.selectByName ("nothing")->isCategoryRow());   // the first row
    EXPECT_EQ (messages, 5);
    // The counter is declared after the list and destroyed before it, so it is taken off while
    // both still exist.
    list.removeChangeListener (&counter);

    WavetablePresetList empty ("*.tsln");
    EXPECT_EQ (empty.selectNext (1), nullptr);
    EXPECT_EQ (empty.selectByName ("x"), nullptr);
}

TEST_F (PresetFolder, TheBrowserPreviewsAPickAndReportsOnlyUserPicks)
{
    add ("a.tswv", "Glass", "Factory", "bright and thin");
    add ("b.tswv", "Wood", "Factory", "warm");
    TableBrowser browser;
    browser.setSize (1400, 740);
    int picks = 0;
    browser.onSelectionChanged = [&] { ++picks; };

    browser.setTableKind (false);
    EXPECT_EQ (browser.listTitle.title, "Wavetable");
    browser.selectByName ("Wood");
    // Selecting by name fills the notes and the path without calling the owner; the up key below,
    // from Wood to Glass, does call it.
    EXPECT_EQ (picks, 0);
    EXPECT_EQ (browser.getNotesLabel().getText(), "warm");
    EXPECT_TRUE (browser.getSelectedPath().endsWith ("b.tswv"));

    browser.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (picks, 1);
    EXPECT_EQ (browser.getNotesLabel().getText(), "bright and thin");

    browser.setTableKind (true);
    EXPECT_EQ (browser.listTitle.title, "LFO Table");
    // The folder holds no LFO table, so switching kind leaves no selected path behind.
    EXPECT_EQ (browser.getSelectedPath(), "");

    // Shown first, so that the final check proves the double click hid the browser.
    browser.setVisible (true);
    browser.setTableKind (false);
    // Both presets share one category, so the list is flat and row 0 is the preset Glass, not a
    // header.
    auto* row = browser.getCurrentList().getRow (0);
    browser.mouseDoubleClick (tessel::test::mouseAt (*row, { 5.0f, 5.0f }, {}, { -1.0f, -1.0f }, 2));
    EXPECT_FALSE (browser.isVisible());
}
}
