// Table files: the name rules of the save form, the proposed file, and what reading
// refuses (not a table, the other kind, a damaged table) with a reason.

#include "engine/tables/LFOTable.h"
#include "engine/tables/Wavetable.h"
#include "model/CompressedTreeFile.h"
#include "tableeditor/files/SaveMenu.h"
#include "tableeditor/files/TableFiles.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tessel::tables;

namespace
{
// Follows a table's name and file from typing to loading: the name is cleaned, turned into a file
// stem, proposed as a free file in a folder, and the file is written and read back. The first two
// tests need only strings and a form; the last two isolate the home before they ask for a folder,
// so their files stay inside it. Reading gives back a tree and a problem text, and a refusal must
// come with an invalid tree and a fitting reason.
TEST (TableFiles, NameRules)
{
    // One character over the limit of 30, so the cut drops just the final "4".
    const juce::String thirtyOne ("abcdefghijklmnopqrstuvwxyz01234");
    // kept is the name as the form holds it, stem the file name without its extension. They differ
    // on purpose: " Pad  " keeps its spaces in the form and loses them in the stem, and ".." may
    // be typed but becomes "Untitled" as a file.
    struct Case { juce::String typed, kept, stem; };
    const Case cases[] = {
        { "a/b", "ab", "ab" },
        { thirtyOne, thirtyOne.substring (0, 30), thirtyOne.substring (0, 30) },
        { "", "", "Untitled" },             // a bare extension would hide the file
        { "/", "", "Untitled" },
        { "..", "..", "Untitled" },
        { "~/x", "~x", "x" },               // never a path outside the folder
        { " Pad  ", " Pad  ", "Pad" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (cleanTableName (c.typed), c.kept) << c.typed;
        EXPECT_EQ (tableFileStem (c.typed), c.stem) << c.typed;
    }
}

TEST (TableFiles, TheSaveFormKeepsTheNameWithoutSlashesAndTheNotesAsTyped)
{
    SaveMenu form;
    form.nameBar.setText ("Bass/Growl", true);
    form.notesBar.setText ("a/b, c", true);
    tessel::test::pumpFor (30);   // a text editor reports changes through the message loop
    EXPECT_EQ (form.getName(), "BassGrowl");
    EXPECT_EQ (form.getNotes(), "a/b, c");
    // Again 31 characters, this time through the form itself, to show that the field applies the
    // limit.
    form.nameBar.setText (juce::String::repeatedString ("x", 31), true);
    tessel::test::pumpFor (30);
    EXPECT_EQ (form.getName().length(), 30);
}

TEST (TableFiles, AProposedFileNeverOverwritesAndStaysInItsFolder)
{
    tessel::test::isolateHome();
    const auto folder = userTableSaveFolder();
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_EQ (proposedTableFile (folder, "Pad", ".tswv"), folder.getChildFile ("Pad.tswv"));
    // Takes the plain name, so the next proposal has to move on to "Pad(2).tswv".
    folder.getChildFile ("Pad.tswv").create();
    EXPECT_EQ (proposedTableFile (folder, "Pad", ".tswv").getFileName(), "Pad(2).tswv");
    EXPECT_EQ (proposedTableFile (folder, "", ".tsln").getFileName(), "Untitled.tsln");
    // juce::File::getChildFile lets an absolute path, one starting with "~" included, replace the
    // folder, so the typed text must be cleaned before it gets there.
    EXPECT_EQ (proposedTableFile (folder, "~/evil", ".tsln").getParentDirectory(), folder);
}

TEST (TableFiles, ReadingRefusesWhatDoesNotFitTheTable)
{
    tessel::test::isolateHome();
    const auto folder = userWavetablesFolder();
    folder.createDirectory();

    Wavetable wavetable;
    LFOTable lfoTable;
    const auto wave = folder.getChildFile ("good.tswv"), lfo = folder.getChildFile ("good.tsln");
    ASSERT_TRUE (writeTableFile (wavetable.getState(), wave));
    ASSERT_TRUE (writeTableFile (lfoTable.getState(), lfo));

    // Three damaged states that are still trees of the right type: the second child gone, the
    // first child's data replaced by four characters, the second child's position set to 0. Only a
    // check of the content can refuse them.
    auto oneKeyFrame = wavetable.getState();
    oneKeyFrame.removeChild (1, nullptr);
    auto shortData = wavetable.getState();
    shortData.getChild (0).setProperty ("data", "AAAA", nullptr);
    auto samePosition = wavetable.getState();
    samePosition.getChild (1).setProperty ("position", 0, nullptr);
    const auto crafted = folder.getChildFile ("one.tswv"), truncated = folder.getChildFile ("short.tswv"),
               stacked = folder.getChildFile ("stacked.tswv"), notATree = folder.getChildFile ("text.tswv"),
               notATable = folder.getChildFile ("patch.tswv");
    // These results go unchecked, but a failed write would still show below: a missing file reads
    // as "not a table file", not as "damaged" or "does not hold a table".
    writeTableFile (oneKeyFrame, crafted);
    writeTableFile (shortData, truncated);
    writeTableFile (samePosition, stacked);
    notATree.replaceWithText ("not compressed");
    writeTableFile (juce::ValueTree ("Patch"), notATable);

    // Type 0 asks for a wavetable and 1 for an LFO table. The good files must load, or a reader
    // that refuses everything would pass the cases below.
    EXPECT_TRUE (readTableFile (wave, 0).tree.isValid());
    EXPECT_TRUE (readTableFile (lfo, 1).tree.isValid());

    // reason is a part of the problem text, so the wording around it may change freely.
    struct Case { juce::File file; int type; const char* reason; };
    const Case refused[] = {
        { lfo, 0, "an LFO table, not a wavetable" }, { wave, 1, "a wavetable, not an LFO table" },
        { crafted, 0, "damaged" },  { truncated, 0, "damaged" }, { stacked, 0, "damaged" },
        { notATree, 0, "not a table file" }, { notATable, 0, "does not hold a table" },
        { folder.getChildFile ("missing.tswv"), 0, "not a table file" }, { folder, 0, "No table file" },
    };
    for (const auto& c : refused)
    {
        const auto read = readTableFile (c.file, c.type);
        EXPECT_FALSE (read.tree.isValid()) << c.file.getFileName();
        EXPECT_TRUE (read.problem.contains (c.reason)) << read.problem;
    }
}
}
