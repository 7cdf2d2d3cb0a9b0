/*
 * Checks how MDL_Manager turns folders of patch files into library entries, lists of rejected
 * files, a saved library file and notices to listeners. ScanFixture supplies two scan folders, an
 * undo history and a library; a test writes files there, calls rebuildLibrary and compares the
 * tree, the lists and the file on disk. Given a progress object on a worker thread, the rebuild
 * scans there but puts the entries in place on the message thread, so those tests must run the
 * message loop before the result can arrive. The static helpers for validity and tag splitting are
 * called directly, without a scan.
 */
#include "tests/patches/library/LibraryTestSupport.h"
#include "model/CompressedTreeFile.h"
#include "tests/support/SpecialFiles.h"

#include <gtest/gtest.h>

using namespace tessel::test::library;

namespace
{
const MDL_Manager::LegacyTest productLegacyTest = [] (const juce::String& path)
{
    // Ignoring case matters: "k-old.AUPRESET" in the first test must count as legacy just as
    // "j-old.fxp" does.
    return path.endsWithIgnoreCase (".fxp") || path.endsWithIgnoreCase (".aupreset");
};

// Drops the folder part but keeps the order, so comparing the result with a fixed list also checks
// the order in which the scan met the files.
std::vector<juce::String> fileNames (const std::vector<juce::String>& paths)
{
    std::vector<juce::String> names;
    for (const auto& p : paths)
        names.push_back (juce::File (p).getFileName());
    return names;
}

// Reads the names in child order, so expectations built on it fail when entries are right but
// misplaced.
juce::StringArray entryNames (const juce::ValueTree& library)
{
    juce::StringArray names;
    for (const auto& entry : library)
        names.add (entry["name"].toString());
    return names;
}

// Member order matters here. The paths derive from root, and the library receives the addresses of
// undo and folders, so both are declared before it and destroyed after it.
struct ScanFixture : public ::testing::Test
{
    juce::File root = scratch ("scan");
    juce::File factory = root.getChildFile ("Factory");
    juce::File userFolder = root.getChildFile ("User");
    juce::Array<juce::File> folders { factory, userFolder };
    juce::Array<juce::File> scanFiles;
    juce::UndoManager undo;
    // The library file lies in "Data", beside the two scan folders and not inside them, so a saved
    // library never turns up in its own scan.
    MDL_Manager library { root.getChildFile ("Data/UPB_md_lib.tessel"), &undo };

    ScanFixture()
    {
        // Both folders exist even where a test writes to just one of them, and the tests can put
        // plain text files straight into userFolder.
        factory.createDirectory();
        userFolder.createDirectory();
        library.setScanFolders (&folders);
    }
};
}

// Sixteen names go in: three become entries, one is a duplicate, three are invalid, two legacy and
// two unreadable. The other five (f, g, i, the hidden file and notes.txt) must appear in no list.
// The letter prefixes put the names in a known order, which the expected lists follow.
TEST_F (ScanFixture, RebuildSortsFilesIntoEntriesAndTheThreeLists)
{
    // The old formats have to be in the pattern too: a file the pattern leaves out, such as
    // notes.txt, is not reported at all.
    library.setFilePattern ("*.xml;*.aupreset;*.fxp");

    writePatch (factory, makePatch ("Alpha", "Factory"), "a-alpha.xml");
    // The same patch under a second file name. The file met first keeps the entry and the later
    // one goes to the duplicates.
    writePatch (factory, makePatch ("Alpha", "Factory"), "b-alpha-copy.xml");           // duplicate
    writePatch (userFolder, makePatch ("Beta", "User"), "deep/er/beta.xml");              // recursive

    auto noTimbres = makePatch ("NoTimbres", "User");
    noTimbres.getChildWithName (ids::metadata).removeProperty (ids::timbres, nullptr);
    writePatch (userFolder, noTimbres, "c-no-timbres.xml");                               // invalid
    // The collection property is present but empty, which counts as invalid just like a missing
    // property.
    writePatch (userFolder, makePatch ("EmptyCollection", ""), "d-empty-collection.xml"); // invalid
    auto noMacros = makePatch ("NoMacros", "User");
    noMacros.removeChild (noMacros.getChildWithName (ids::macroData), nullptr);
    writePatch (userFolder, noMacros, "e-no-macros.xml");                                 // invalid

    auto noMetadata = makePatch ("NoMetadata", "User");
    // isPatchInvalid returns true for a tree without metadata, yet the scan does not report this
    // file as invalid. The invalid list is for files recognisable as patches of this instrument.
    noMetadata.removeChild (noMetadata.getChildWithName (ids::metadata), nullptr);
    writePatch (userFolder, noMetadata, "f-no-metadata.xml");                             // nowhere
    // Well-formed XML with a metadata child but another root type, so it is neither invalid nor
    // unreadable.
    userFolder.getChildFile ("g-foreign-root.xml").replaceWithText ("<preset><metadata name=\"x\"/></preset>");
    userFolder.getChildFile ("h-not-xml.xml").replaceWithText ("not xml at all");
    auto other = makePatch ("Other", "User");
    // A complete patch apart from its instrument, so only the instrument comparison can keep it
    // out of the entries.
    other.getChildWithName (ids::metadata).setProperty (ids::instrument, "Zentrova2", nullptr);
    writePatch (userFolder, other, "i-other-instrument.xml");                             // nowhere

    // The text is not XML. Its absence from the unreadable list below shows that the legacy test
    // takes precedence over that list.
    userFolder.getChildFile ("j-old.fxp").replaceWithText ("legacy bank, never parsed");
    userFolder.getChildFile ("k-old.AUPRESET").replaceWithText ("legacy preset");
    writePatch (userFolder, makePatch ("Hidden", "User"), ".hidden.xml");                // left out
    userFolder.getChildFile ("notes.txt").replaceWithText ("not matched by the pattern");
    writePatch (userFolder, makePatch ("Inside", "User"), "l-folder.xml/inside.xml");    // a folder named like a patch

    ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, productLegacyTest));

    EXPECT_EQ (entryNames (library.getLibraryTree()), juce::StringArray ({ "Alpha", "Beta", "Inside" }));
    EXPECT_EQ (fileNames (library.getDuplicateFiles()), std::vector<juce::String> ({ "b-alpha-copy.xml" }));
    EXPECT_EQ (fileNames (library.getInvalidFiles()),
               std::vector<juce::String> ({ "c-no-timbres.xml", "d-empty-collection.xml", "e-no-macros.xml" }));
    EXPECT_EQ (fileNames (library.getLegacyFiles()), std::vector<juce::String> ({ "j-old.fxp", "k-old.AUPRESET" }));
    // What cannot be read as XML is counted for the user (a folder named like a patch too,
    // whose files are read all the same); XML that is no patch is not.
    EXPECT_EQ (fileNames (library.getUnreadableFiles()), std::vector<juce::String> ({ "h-not-xml.xml", "l-folder.xml" }));

    // The caller's list ends with the last folder's listing; the library was saved.
    EXPECT_TRUE (scanFiles.contains (userFolder.getChildFile ("j-old.fxp")));
    EXPECT_FALSE (scanFiles.contains (factory.getChildFile ("a-alpha.xml")));
    // Reading the file back proves that the rebuild itself saved: nothing here calls a save.
    EXPECT_EQ (tessel::loadGzippedValueTree (library.getLibraryFile()).getNumChildren(), 3);

    // Without a legacy test the old files are simply not patches.
    ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {}));
    EXPECT_TRUE (library.getLegacyFiles().empty());
    // Still three, not six: a rebuild replaces the entries and clears the lists of the run before.
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 3);
}

// A FIFO named like a patch blocked the scan for ever, and a link to an endless device
// filled memory; both are passed over like any file that is not a patch.
TEST_F (ScanFixture, FifosAndDevicesInAPatchFolderAreNeverWaitedOn)
{
    // The name sorts between the FIFO and the device links, so a scan in name order has to get
    // past the FIFO to find this patch.
    writePatch (userFolder, makePatch ("Mine", "User"), "b-mine.xml");
    const auto fifo = userFolder.getChildFile ("a-fifo.xml");
    ASSERT_TRUE (tessel::test::makeFifo (fifo));
    // Adding 5 skips the characters of "/dev/", so a path such as /dev/zero is linked as
    // c-zero.xml and matches the patch pattern.
    for (const auto* device : tessel::test::endlessDevices)
        ASSERT_TRUE (juce::File (device).createSymbolicLink (userFolder.getChildFile (juce::String ("c-") + (device + 5) + ".xml"), true));

    // Must exist before the scan starts, so that a scan stuck on the FIFO ends in a failed
    // expectation and not in a test run that hangs.
    const tessel::test::FifoWatchdog watchdog ({ fifo }, std::chrono::seconds (20));
    ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, productLegacyTest));
    EXPECT_FALSE (watchdog.hadToFreeAReader()) << "the scan waited on the FIFO";
    EXPECT_EQ (entryNames (library.getLibraryTree()), juce::StringArray ({ "Mine" }));
    EXPECT_TRUE (library.getInvalidFiles().empty());
}

TEST_F (ScanFixture, LinkedFoldersAreScannedButALinkBackIntoTheScanIsNot)
{
    writePatch (userFolder, makePatch ("Mine", "User"), "Mine.xml");
    const auto shared = root.getChildFile ("Shared");
    writePatch (shared, makePatch ("Linked", "Shared"), "Linked.xml");

    // A linked folder is part of the user's patches. Links that lead back into folders
    // already being listed (a folder linked into itself or below its parent) used to list
    // the same files again and again: with two of them the rebuild never ended.
    ASSERT_TRUE (shared.createSymbolicLink (userFolder.getChildFile ("shared"), true));
    // The path goes through the link made just above, so "back" really lies in Shared and points
    // to User: User leads to Shared and Shared leads to User again.
    ASSERT_TRUE (userFolder.createSymbolicLink (userFolder.getChildFile ("shared/back"), true));
    // This target holds User itself, and it also offers a second way to Shared, through
    // User/root/Shared.
    ASSERT_TRUE (root.createSymbolicLink (userFolder.getChildFile ("root"), true));

    ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {}));
    EXPECT_EQ (entryNames (library.getLibraryTree()), juce::StringArray ({ "Mine", "Linked" }));
    // A second listing of a folder would not add entries, since the repeated patches would count
    // as duplicates. The empty duplicate list is therefore what proves the single listing.
    EXPECT_TRUE (library.getDuplicateFiles().empty()) << "each real folder is listed once";
}

TEST_F (ScanFixture, EntryHoldsMetadataPathTagsAndMacroLabels)
{
    // The tag texts are untidy on purpose: " Bass, ,Lead," has a blank second piece, which gives
    // types0 and types2 but no types1.
    auto patch = makePatch ("Keys", "User", " Bass, ,Lead,", "Warm,");
    patch.getChildWithName (ids::metadata).setProperty (ids::alpha, "7", nullptr);
    // What else an outside file carries in its metadata stays in the file.
    patch.getChildWithName (ids::metadata).setProperty ("rating", "5", nullptr).setProperty (ids::selected, "1", nullptr);
    // An entry is flat, so this child must not follow the properties into the library; the child
    // count of 0 below checks that.
    patch.getChildWithName (ids::metadata).appendChild (juce::ValueTree ("comment"), nullptr);
    patch.getChildWithName (ids::macroData).getChild (0).setProperty (ids::name, "Cutoff", nullptr);
    patch.getChildWithName (ids::macroData).removeChild (3, nullptr);    // no "macro4"
    const auto file = writePatch (userFolder, patch, "Keys.xml");

    ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {}));
    ASSERT_EQ (library.getLibraryTree().getNumChildren(), 1);
    const auto entry = library.getLibraryTree().getChild (0);

    EXPECT_EQ (entry.getType().toString(), "Patch");
    EXPECT_EQ (entry.getNumChildren(), 0);
    // Comparing the full property list checks the order and also that nothing extra came along:
    // "rating" and the selected mark are absent, and the plain "types" and "timbres" have given
    // way to numbered ones.
    juce::StringArray order;
    for (int i = 0; i < entry.getNumProperties(); ++i)
        order.add (entry.getPropertyName (i).toString());
    EXPECT_EQ (order.joinIntoString (" "),
               "name author collection notes category favourite instrument instrument-version alpha path "
               "timbres0 types0 types2 macro_label1 macro_label2 macro_label3 macro_label4");
    EXPECT_EQ (entry["path"].toString(), file.getFullPathName());
    EXPECT_EQ (entry["types0"].toString(), "Bass");
    EXPECT_EQ (entry["types2"].toString(), "Lead");
    EXPECT_EQ (entry["timbres0"].toString(), "Warm");
    EXPECT_EQ (entry["macro_label1"].toString(), "Cutoff");
    EXPECT_EQ (entry["macro_label2"].toString(), "Macro 2");
    // A void value alone could also mean a missing property. Together with the list above it shows
    // that macro_label4 is there but empty when the patch has no such macro.
    EXPECT_TRUE (entry["macro_label4"].isVoid());
}

TEST (SplitTagList, Table)
{
    // Each pair holds the number expected at the end of the property name and the tag stored
    // there.
    struct Case { const char* text; std::vector<std::pair<int, const char*>> tags; };
    const Case cases[] = {
        { "Bass,Lead,", { { 0, "Bass" }, { 1, "Lead" } } },
        { "Bass, ,Lead", { { 0, "Bass" }, { 2, "Lead" } } },    // spaces keep their position
        { "Bass,,Lead", { { 0, "Bass" }, { 1, "Lead" } } },     // empty pieces do not
        { "  Pad  ,  Soft Keys ,", { { 0, "Pad" }, { 1, "Soft Keys" } } },
        { "", {} },
        { ",,,", {} },
        { "Solo", { { 0, "Solo" } } },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree entry ("Patch");
        // "name" stands for the entry's other properties, which the split must leave alone, while
        // the unsplit "types" has to disappear.
        entry.setProperty ("types", c.text, nullptr).setProperty ("name", "kept", nullptr);
        MDL_Manager::splitTagList (entry, c.text, "types");

        EXPECT_FALSE (entry.hasProperty ("types")) << c.text;
        // The 1 is for "name". "Bass, ,Lead" must give three properties; storing the blank piece
        // as types1 would make four.
        EXPECT_EQ (entry.getNumProperties(), 1 + (int) c.tags.size()) << c.text;
        for (const auto& [index, tag] : c.tags)
            EXPECT_EQ (entry["types" + juce::String (index)].toString(), tag) << c.text;
    }

    // Positions past the bound stay in the patch file.
    juce::StringArray many;
    // Six tags more than the bound, so the split has something to leave out. The entry below
    // starts without properties, so its count is exactly the number of tags stored.
    for (int i = 0; i < MDL_Manager::maxTagsPerList + 6; ++i)
        many.add ("T" + juce::String (i));
    juce::ValueTree entry ("Patch");
    MDL_Manager::splitTagList (entry, many.joinIntoString (","), "types");
    EXPECT_EQ (entry.getNumProperties(), MDL_Manager::maxTagsPerList);
    EXPECT_EQ (entry["types" + juce::String (MDL_Manager::maxTagsPerList - 1)].toString(),
               "T" + juce::String (MDL_Manager::maxTagsPerList - 1));
}

TEST_F (ScanFixture, ValidityTestNeedsEveryChildAndProperty)
{
    // The untouched patch has to pass first; otherwise the failures below would not show which
    // removal caused them. An empty File skips the check for a file on disk.
    EXPECT_FALSE (MDL_Manager::isPatchInvalid (makePatch ("A", "B"), {}));

    for (const auto* child : { "metadata", "parameter_data", "macro_data" })
    {
        // A fresh patch each time round, so that just one child is missing and the result can be
        // put down to it.
        auto patch = makePatch ("A", "B");
        patch.removeChild (patch.getChildWithName (child), nullptr);
        EXPECT_TRUE (MDL_Manager::isPatchInvalid (patch, {})) << child;
    }
    for (const auto* key : { "name", "author", "collection", "notes", "category", "favourite", "instrument", "types", "timbres" })
    {
        auto patch = makePatch ("A", "B");
        patch.getChildWithName (ids::metadata).removeProperty (key, nullptr);
        EXPECT_TRUE (MDL_Manager::isPatchInvalid (patch, {})) << key;
    }

    auto noVersion = makePatch ("A", "B");
    noVersion.getChildWithName (ids::metadata).removeProperty (ids::instrumentVersion, nullptr);
    EXPECT_FALSE (MDL_Manager::isPatchInvalid (noVersion, {})) << "not required";

    // The tree is complete here, so only the file argument can make it invalid: when one is given,
    // it must be an existing file.
    EXPECT_TRUE (MDL_Manager::isPatchInvalid (makePatch ("A", "B"), userFolder.getChildFile ("missing.xml")));
    EXPECT_TRUE (MDL_Manager::isPatchInvalid (makePatch ("A", "B"), userFolder)) << "a folder is not a file";
}

TEST_F (ScanFixture, RebuildWithoutFoldersEmptiesAndSaves)
{
    writePatch (userFolder, makePatch ("A", "User"), "a.xml");
    ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {}));
    ASSERT_EQ (library.getLibraryTree().getNumChildren(), 1);

    // Neither an empty File nor a missing folder counts as a failure: the rebuild returns true and
    // simply finds nothing.
    juce::Array<juce::File> none { juce::File(), root.getChildFile ("does not exist") };
    library.setScanFolders (&none);
    ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {}));
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 0);
    const auto saved = tessel::loadGzippedValueTree (library.getLibraryFile());
    // An invalid tree has no children either, so this check is what tells a saved empty library
    // from a file that could not be read.
    EXPECT_TRUE (saved.isValid());
    EXPECT_EQ (saved.getNumChildren(), 0);
}

TEST_F (ScanFixture, WorkerRebuildSwapsOnTheMessageThreadWithOneNotice)
{
    for (int i = 0; i < 5; ++i)
        writePatch (userFolder, makePatch ("P" + juce::String (i), "User"), "p" + juce::String (i) + ".xml");

    RecordingLibraryListener listener;
    library.addListener (&listener);
    // A ValueTree is a reference to shared data, so this handle sees the refilled entries. The
    // comparison at the end holds only if the library kept the same root object, which other
    // holders of the tree rely on.
    auto libraryTree = library.getLibraryTree();

    std::atomic<bool> finished { false };
    std::atomic<int> entriesSeenByWorkerAfterRebuild { -1 };
    Worker worker ([&] (Worker& thread)
    {
        ScanProgress progress (thread);
        library.rebuildLibrary (&progress, scanFiles, {});
        // Read on the worker straight after the call, so a rebuild that returned before the swap
        // would record 0 here instead of 5.
        entriesSeenByWorkerAfterRebuild = libraryTree.getNumChildren();
        // Set last: once the main thread sees it, the count above has been stored as well.
        finished = true;
    });
    worker.startThread();
    // The worker waits for the message thread to make the swap, so this thread has to keep running
    // the loop; just joining the worker would leave each waiting for the other.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return finished.load(); }));

    EXPECT_EQ (entriesSeenByWorkerAfterRebuild.load(), 5) << "the rebuild returns once its entries are in place";
    EXPECT_EQ (listener.changeCount.load(), 1);
    // An invalid tree in the notice means that no single entry is named: the library changed as a
    // whole.
    EXPECT_FALSE (listener.changes.getFirst().isValid());
    EXPECT_FALSE (listener.calledOffMessageThread.load());
    EXPECT_EQ (library.getLibraryTree(), libraryTree) << "the same shared root, refilled";
    // The listener is a local and is destroyed before the fixture's library, so it has to be taken
    // off first.
    library.removeListener (&listener);
}

TEST_F (ScanFixture, WorkerNeverHangsOnABlockedMessageThread)
{
    writePatch (userFolder, makePatch ("A", "User"), "a.xml");

    // Without progress (a host building the instrument on its own thread) the rebuild
    // completes on the calling thread; the message loop is not running here.
    Worker plain ([&] (Worker&) { library.rebuildLibrary (nullptr, scanFiles, {}); });
    plain.startThread();
    // This wait does not run the message loop, so a rebuild that needed the message thread would
    // use up the five seconds and fail here.
    ASSERT_TRUE (plain.waitForThreadToExit (5000));
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 1);

    // With progress, the message thread may itself be waiting for the worker to stop
    // (an alert deleted with the editor). The worker must end in time, not be killed;
    // its result still arrives once the loop runs again.
    writePatch (userFolder, makePatch ("B", "User"), "b.xml");
    RecordingLibraryListener listener;
    // Added only after the first rebuild, so the count of 1 awaited below belongs to the second
    // one.
    library.addListener (&listener);
    Worker alert ([&] (Worker& thread)
    {
        ScanProgress progress (thread);
        library.rebuildLibrary (&progress, scanFiles, {});
    });
    alert.startThread();
    // Waits at most 500 times 10 ms, about five seconds, without running the loop. Two entries in
    // the file mean the scan is over while the swap is still held back.
    for (int i = 0; i < 500 && tessel::loadGzippedValueTree (library.getLibraryFile()).getNumChildren() < 2; ++i)
        juce::Thread::sleep (10);   // the scan is saved; the worker now waits for the swap
    // stopThread asks the thread to exit and returns false if it had to be killed after the two
    // seconds, so true means the worker gave up its wait by itself.
    EXPECT_TRUE (alert.stopThread (2000));
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return listener.changeCount.load() == 1; }));
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 2);
    library.removeListener (&listener);
}

TEST_F (ScanFixture, StopRequestKeepsAndSavesWhatWasFound)
{
    for (int i = 0; i < 6; ++i)
        writePatch (factory, makePatch ("F" + juce::String (i), "Factory"), "f" + juce::String (i) + ".xml");
    for (int i = 0; i < 4; ++i)
        writePatch (userFolder, makePatch ("U" + juce::String (i), "User"), "u" + juce::String (i) + ".xml");

    RecordingLibraryListener listener;
    library.addListener (&listener);

    // Not atomic: the worker fills it, and the test reads it only after seeing finished set.
    std::vector<double> reported;
    std::atomic<bool> finished { false };
    Worker worker ([&] (Worker& thread)
    {
        // The alert's stop arrives while the third file of the first folder is announced.
        ScanProgress progress (thread, [&] (double value)
        {
            reported.push_back (value);
            // The third value requests the stop, yet F2 is still among the entries: a file already
            // announced is completed, and the stop takes effect before the next one.
            if (reported.size() == 3)
                thread.signalThreadShouldExit();
        });
        library.rebuildLibrary (&progress, scanFiles, {});
        finished = true;
    });
    worker.startThread();
    // Both conditions are needed: after a stop request the worker may return before the message
    // thread has put the entries in place.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return finished.load() && listener.changeCount.load() == 1; }));

    EXPECT_EQ (entryNames (library.getLibraryTree()), juce::StringArray ({ "F0", "F1", "F2" }));
    // Six and four files make ten, so the third one reports 3 / 10. The doubles are compared
    // exactly: adding 0.1 three times gives slightly more than 0.3 and would fail.
    EXPECT_EQ (reported, std::vector<double> ({ 0.1, 0.2, 0.3 }));
    EXPECT_EQ (tessel::loadGzippedValueTree (library.getLibraryFile()).getNumChildren(), 3);
    EXPECT_FALSE (listener.calledOffMessageThread.load());
    EXPECT_TRUE (scanFiles.contains (userFolder.getChildFile ("u0.xml"))) << "later folders are still listed";
    library.removeListener (&listener);
}

TEST_F (ScanFixture, AddPatchFileAppendsAndSelects)
{
    RecordingLibraryListener listener;
    library.addListener (&listener);

    // Goes through the undo manager so that the history is not empty; otherwise the test could not
    // show that adding a patch clears it.
    library.getLibraryTree().setProperty ("probe", 0, &undo);   // something to undo
    ASSERT_TRUE (undo.canUndo());

    const auto file = writePatch (userFolder, makePatch ("Saved", "User"), "Saved.xml");
    ASSERT_TRUE (library.addPatchFile (file.getFullPathName()));

    ASSERT_EQ (listener.added.size(), 1);
    EXPECT_EQ (listener.added[0]["name"].toString(), "Saved");
    ASSERT_EQ (listener.selections.size(), 1);
    // Tree equality means the same object here, so the selection must name the very entry that was
    // added and not a copy of it.
    EXPECT_EQ (listener.selections[0], listener.added[0]);
    EXPECT_EQ (library.getSelectedPath(), file.getFullPathName());
    // The history was cleared before the selection was recorded: one undo takes back the
    // selection, and the earlier edit is out of reach.
    EXPECT_TRUE (undo.undo());
    EXPECT_FALSE (undo.canUndo());
    EXPECT_TRUE (library.getSelectedPath().isEmpty());
    // The value set at the start survives the undo, because clearing the history drops the way
    // back and not the edit.
    EXPECT_TRUE (library.getLibraryTree().hasProperty ("probe"));

    // No validity, duplicate or instrument test here; unreadable files add nothing.
    auto foreign = makePatch ("Saved", "User");
    // Same name and collection as the first patch but another instrument: a scan would leave this
    // file out, while adding it directly succeeds.
    foreign.getChildWithName (ids::metadata).setProperty (ids::instrument, "Zentrova2", nullptr);
    EXPECT_TRUE (library.addPatchFile (writePatch (userFolder, foreign, "Again.xml").getFullPathName()));
    EXPECT_FALSE (library.addPatchFile (userFolder.getChildFile ("missing.xml").getFullPathName()));
    EXPECT_FALSE (library.addPatchFile ("relative.xml"));
    // "Saved.xml" and "Again.xml" make two; the missing file and the relative path returned false
    // and left no entry behind.
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 2);
    library.removeListener (&listener);
}
