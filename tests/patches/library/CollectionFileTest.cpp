/*
 * Drives collection import and export through MDL_Manager over scratch folders, checking the
 * returned status, the counts and the files on disk. LibrarySetup gives each test a Factory and a
 * User folder, and collectionTree with collectionFile builds the compressed input. Import finds
 * duplicates through the library's entries, so a test calls rebuild() after writing patches that
 * must be known and leaves it out where they must not be. Export takes two steps:
 * collectCollectionFiles picks the saved patches, then writeCollectionFile stores them under the
 * destination's name.
 */
#include "tests/patches/library/LibraryTestSupport.h"
#include "platform/Folders.h"
#include "model/CompressedTreeFile.h"

#include <gtest/gtest.h>

using namespace tessel::test::library;

namespace
{
// The default instrument is the one import accepts; passing another, such as "Zentrova2", gives a
// file that is refused with status 1.
juce::ValueTree collectionTree (const juce::String& name, std::initializer_list<juce::ValueTree> patches,
                                const juce::String& instrument = "Zentrova3")
{
    juce::ValueTree root ("TESSEL_COLLECTION");
    root.setProperty ("name", name, nullptr).setProperty ("instrument", instrument, nullptr);
    for (const auto& p : patches)
        root.appendChild (p, nullptr);
    return root;
}

// A library over a factory folder and a user folder, as the patch manager sets it up.
struct LibrarySetup
{
    explicit LibrarySetup (const juce::String& name)
        : root (scratch (name)),
          folders { root.getChildFile ("Factory"), root.getChildFile ("User") },
          library (root.getChildFile ("Data/UPB_md_lib.tessel"), &undo)
    {
        for (auto& f : folders)
            f.createDirectory();
        library.setScanFolders (&folders);
    }

    // A failed ASSERT returns from this function only: the test is marked as failed, but its body
    // carries on after the call.
    void rebuild() { ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {})); }

    // The file lands in root, beside the scan folders, so userFiles() does not list it. A test
    // that needs several files at once must name them, since the default name would be used again.
    juce::File collectionFile (const juce::ValueTree& tree, const juce::String& fileName = "in.zen3Col")
    {
        const auto file = root.getChildFile (fileName);
        EXPECT_TRUE (tessel::saveGzippedValueTree (tree, file));
        return file;
    }

    // Members are built in this order: folders needs root, and library is handed the address of
    // undo, so undo has to come before library and be destroyed after it.
    juce::File root;
    juce::Array<juce::File> folders;
    juce::Array<juce::File> scanFiles;
    juce::UndoManager undo;
    MDL_Manager library;
};

// Directories are listed as well, with paths relative to the user folder, so a stray subfolder
// left by an import would also break the comparisons.
juce::StringArray userFiles (const LibrarySetup& s)
{
    juce::StringArray names;
    for (const auto& f : s.folders[1].findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        names.add (f.getRelativePathFrom (s.folders[1]));
    names.sort (false);
    return names;
}
}

TEST (CollectionImport, RefusalsWriteNothingAndStopTheWorker)
{
    LibrarySetup s ("import-refusals");
    writePatch (s.folders[1], makePatch ("Existing", "Pads"), "Existing.xml");
    // Makes "Pads" a collection the library knows, which the "collection exists" case below runs
    // into.
    s.rebuild();

    const auto fine = makePatch ("New", "Leads");
    const auto garbage = s.root.getChildFile ("garbage.zen3Col");
    ASSERT_TRUE (garbage.replaceWithText ("not compressed"));

    struct Case { const char* what; juce::File file; int status; };
    const Case cases[] = {
        { "unreadable", garbage, 2 },
        { "missing", s.root.getChildFile ("missing.zen3Col"), 2 },
        { "wrong root", s.collectionFile (juce::ValueTree ("patch"), "root.zen3Col"), 2 },
        { "other instrument", s.collectionFile (collectionTree ("Leads", { fine }, "Zentrova2"), "other.zen3Col"), 1 },
        { "collection exists", s.collectionFile (collectionTree ("Pads", { fine }), "pads.zen3Col"), 4 },
    };

    for (const auto& c : cases)
    {
        // The thread never runs; it only carries the exit flag, which the import, called directly
        // here, must set. A new one per case keeps an earlier refusal from satisfying a later
        // check.
        Worker notStarted ({});
        ScanProgress progress (notStarted);
        int imported = 0, invalid = 0, duplicates = 0;
        EXPECT_EQ (s.library.importCollectionFile (&progress, c.file, imported, invalid, duplicates), c.status) << c.what;
        EXPECT_TRUE (notStarted.threadShouldExit()) << c.what << ": the progress alert is told to close";
        EXPECT_EQ (imported + invalid + duplicates, 0) << c.what;
    }
    EXPECT_EQ (userFiles (s), juce::StringArray ({ "Existing.xml" }));

    // No usable user folder: too few folders, or the second one missing.
    const auto leads = s.collectionFile (collectionTree ("Leads", { fine }), "leads.zen3Col");
    const juce::File nowhere = s.root.getChildFile ("nowhere");
    const std::vector<juce::Array<juce::File>> lists {
        { s.folders[0] },
        { s.folders[0], nowhere },
        { s.folders[0], leads },   // a file, not a folder
    };
    for (const auto& list : lists)
    {
        // The file is readable, its instrument matches and "Leads" is not in the library, so the
        // folder list is the only reason left to refuse. These calls also show that a null
        // progress is accepted.
        s.library.setScanFolders (&list);
        int imported = 0, invalid = 0, duplicates = 0;
        EXPECT_EQ (s.library.importCollectionFile (nullptr, leads, imported, invalid, duplicates), 3);
    }
}

TEST (CollectionImport, CountsNamesAndTraversalRefusal)
{
    LibrarySetup s ("import-counts");
    writePatch (s.folders[1], makePatch ("Known", "Pads"), "Known.xml");
    s.rebuild();

    auto lacksMacros = makePatch ("NoMacros", "Leads");
    lacksMacros.removeChild (lacksMacros.getChildWithName (ids::macroData), nullptr);
    auto otherInstrument = makePatch ("Other Instrument", "Leads");
    // Only the patch's own metadata changes; the collection root still names the accepted
    // instrument, and that is the one import tests.
    otherInstrument.getChildWithName (ids::metadata).setProperty (ids::instrument, "Zentrova2", nullptr);

    const auto file = s.collectionFile (collectionTree ("Leads", {
        makePatch ("Brass 2.5", "Leads"),
        lacksMacros,                              // invalid
        makePatch ("Known", "Pads"),              // duplicate of a library entry
        makePatch ("../x", "Leads"),              // would leave the user folder
        makePatch ("/tmp/x", "Leads"),
        makePatch ("~", "Leads"),
        makePatch ("", "Leads"),                  // no file name at all
        otherInstrument,                          // no per-patch instrument test
    }));

    // Of the eight patches, "Brass 2.5" and "Other Instrument" are imported (10 + 2 = 12), "Known"
    // is a duplicate (10 + 1 = 11), and the one without macros plus the four with unusable names
    // are invalid (10 + 5 = 15).
    int imported = 10, invalid = 10, duplicates = 10;   // the counts are added to
    EXPECT_EQ (s.library.importCollectionFile (nullptr, file, imported, invalid, duplicates), 0);
    EXPECT_EQ (imported, 12);
    EXPECT_EQ (invalid, 15);
    EXPECT_EQ (duplicates, 11);

    // The dot in "Brass 2.5" belongs to the name: treating ".5" as an extension to replace would
    // give "Brass 2.xml".
    EXPECT_EQ (userFiles (s), juce::StringArray ({ "Brass 2.5.xml", "Known.xml", "Other Instrument.xml" }));
    EXPECT_FALSE (s.folders[0].getChildFile ("x.xml").exists());
    // "../x" resolved from the User folder would end up here, in its parent.
    EXPECT_FALSE (s.root.getChildFile ("x.xml").exists());
    EXPECT_FALSE (juce::File ("/tmp/x.xml").exists());
    EXPECT_EQ (s.library.getLibraryTree().getNumChildren(), 1) << "the caller rescans afterwards";

    const auto written = readPatchXml (s.folders[1].getChildFile ("Brass 2.5.xml"));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (juce::ValueTree::fromXml (*written).getChildWithName (ids::metadata)["name"].toString(), "Brass 2.5");
}

TEST (CollectionImport, OverwrittenFileGoesToTrashAndStopKeepsWhatWasWritten)
{
    LibrarySetup s ("import-stop");
    s.rebuild();
    // Placed after the rebuild and not a patch at all, so it counts neither as a duplicate nor as
    // another collection's patch, and import may overwrite it.
    ASSERT_TRUE (s.folders[1].getChildFile ("One.xml").replaceWithText ("user's own file"));

    const auto file = s.collectionFile (collectionTree ("Set", {
        makePatch ("One", "Set"), makePatch ("Two", "Set"), makePatch ("Three", "Set") }));

    std::vector<double> reported;
    // -1 means still running, as import returns zero or more. It is stored last on the worker, so
    // once the test thread sees it change, the counts and reported values are complete.
    std::atomic<int> status { -1 };
    int imported = 0, invalid = 0, duplicates = 0;
    Worker worker ([&] (Worker& thread)
    {
        ScanProgress progress (thread, [&] (double value)
        {
            reported.push_back (value);
            // The stop is asked for during the second of three reports. The patch being reported
            // is still written and the third is not, hence two imported, and a stopped import
            // still returns 0.
            if (reported.size() == 2)
                thread.signalThreadShouldExit();
        });
        status = s.library.importCollectionFile (&progress, file, imported, invalid, duplicates);
    });
    worker.startThread();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return status.load() >= 0; }));

    EXPECT_EQ (status.load(), 0);
    EXPECT_EQ (imported, 2);
    EXPECT_EQ (reported.size(), 2u);
    EXPECT_DOUBLE_EQ (reported[0], 1.0 / 3.0);
    EXPECT_EQ (userFiles (s), juce::StringArray ({ "One.xml", "Two.xml" }));

    const auto trashed = tessel::platform::commonDataFolder().getChildFile ("Trash/files/One.xml");
    EXPECT_EQ (trashed.loadFileAsString(), "user's own file");
}

TEST (CollectionImport, NeverReplacesAPatchOfAnotherCollection)
{
    LibrarySetup s ("import-clash");
    writePatch (s.folders[1], makePatch ("Lead", "Mine"), "Lead.xml");
    // On disk but not yet in the library (no rescan since), so not a duplicate.
    const auto file = s.collectionFile (collectionTree ("Theirs", { makePatch ("Lead", "Theirs"), makePatch ("Keys", "Theirs") }));

    int imported = 0, invalid = 0, duplicates = 0;
    EXPECT_EQ (s.library.importCollectionFile (nullptr, file, imported, invalid, duplicates), 0);
    // The clash costs one patch, not the import: "Lead" counts as invalid, while "Keys" is written
    // and the status stays 0.
    EXPECT_EQ (imported, 1);
    EXPECT_EQ (invalid, 1);
    const auto kept = readPatchXml (s.folders[1].getChildFile ("Lead.xml"));
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (juce::ValueTree::fromXml (*kept).getChildWithName (ids::metadata)["collection"].toString(), "Mine");
}

TEST (CollectionExport, LeavesOutUnsavedAdditionsAndRoundTripsThroughImport)
{
    LibrarySetup from ("export-from");
    writePatch (from.folders[1], makePatch ("Pad A", "Pads"), "Pad A.xml");
    writePatch (from.folders[1], makePatch ("Pad B", "Pads", "Poly,", "Airy,Wide,"), "Pad B.xml");
    writePatch (from.folders[1], makePatch ("Pad Gone", "Pads"), "Pad Gone.xml");
    writePatch (from.folders[1], makePatch ("Lead", "Leads"), "Lead.xml");
    from.rebuild();

    // Added after the last save: not in the collection file.
    const auto late = writePatch (from.folders[1], makePatch ("Pad Late", "Pads"), "Pad Late.xml");
    ASSERT_TRUE (from.library.addPatchFile (late.getFullPathName()));
    // Still saved, but its file has gone since.
    from.folders[1].getChildFile ("Pad Gone.xml").deleteFile();

    // Fills the list that writeCollectionFile reads, so it must come first. Of the five patches
    // written, "Lead" is in another collection, "Pad Late" is unsaved and "Pad Gone" has no file,
    // which leaves two.
    from.library.collectCollectionFiles ("Pads");
    ASSERT_EQ (from.library.getExportFiles().size(), 2u);
    EXPECT_EQ (juce::File (from.library.getExportFiles()[0]).getFileName(), "Pad A.xml");

    const auto destination = from.root.getChildFile ("Exports/My Set.zen3Col");
    ASSERT_TRUE (destination.getParentDirectory().createDirectory());
    ASSERT_TRUE (from.library.writeCollectionFile (destination).written);

    const auto stored = tessel::loadGzippedValueTree (destination);
    EXPECT_EQ (stored.getType().toString(), "TESSEL_COLLECTION");
    // The name comes from the destination file, not from the collection "Pads" that was collected.
    EXPECT_EQ (stored["name"].toString(), "My Set");
    EXPECT_EQ (stored["instrument"].toString(), "Zentrova3");
    ASSERT_EQ (stored.getNumChildren(), 2);

    LibrarySetup to ("export-to");
    to.rebuild();
    int imported = 0, invalid = 0, duplicates = 0;
    ASSERT_EQ (to.library.importCollectionFile (nullptr, destination, imported, invalid, duplicates), 0);
    EXPECT_EQ (imported, 2);
    EXPECT_EQ (userFiles (to), juce::StringArray ({ "Pad A.xml", "Pad B.xml" }));
    // The text must match exactly, so import may not rewrite a patch, for instance by changing its
    // collection from "Pads" to "My Set".
    for (const auto* name : { "Pad A.xml", "Pad B.xml" })
        EXPECT_EQ (to.folders[1].getChildFile (name).loadFileAsString(),
                   from.folders[1].getChildFile (name).loadFileAsString()) << name;

    // Once rescanned, the patches are entries under their own collection.
    to.rebuild();
    EXPECT_EQ (to.library.getLibraryTree().getNumChildren(), 2);
    // Entry 1 is "Pad B", whose list "Airy,Wide," is split into numbered properties counted from
    // zero, so "Wide" is number 1.
    EXPECT_EQ (to.library.getLibraryTree().getChild (1)["timbres1"].toString(), "Wide");

    // The same file again: its patches keep "Pads" while the file is named "My Set", so
    // the import goes ahead and finds only duplicates.
    imported = invalid = duplicates = 0;
    EXPECT_EQ (to.library.importCollectionFile (nullptr, destination, imported, invalid, duplicates), 0);
    EXPECT_EQ (imported, 0);
    EXPECT_EQ (duplicates, 2);
}

// Patches from elsewhere may each bring names of their own; the collection holds as many
// distinct names as its reader takes, and no more: the patches past that are named, and the
// file is read back whole.
TEST (CollectionExport, NeverHoldsMoreDistinctNamesThanItsReaderTakes)
{
    // Has to exist before the export, whose message about the full collection is looked for at the
    // end.
    const ErrorStreamCapture errors;
    LibrarySetup from ("export-names");
    constexpr int numPatches = 80, extraNames = 240;   // 19,200 names in all
    for (int p = 0; p < numPatches; ++p)
    {
        auto patch = makePatch ("Odd " + juce::String (p), "Odd");
        auto metadata = patch.getChildWithName ("metadata");
        // The underscore keeps the names distinct: without it, patch 1 with name 23 and patch 12
        // with name 3 would both give "k123".
        for (int i = 0; i < extraNames; ++i)
            metadata.setProperty ("k" + juce::String (p) + "_" + juce::String (i), 1, nullptr);
        writePatch (from.folders[1], patch, "Odd " + juce::String (p) + ".xml");
    }
    from.rebuild();
    from.library.collectCollectionFiles ("Odd");
    // All 80 patches are collected; the limit on names takes effect only when the file is written,
    // and that write still reports success.
    ASSERT_EQ (from.library.getExportFiles().size(), static_cast<size_t> (numPatches));

    const auto destination = from.root.getChildFile ("Odd.zen3Col");
    ASSERT_TRUE (from.library.writeCollectionFile (destination).written);
    const auto stored = tessel::loadGzippedValueTree (destination, tessel::treeLimits::collection);
    ASSERT_TRUE (stored.isValid());
    // At least 61 patches, carrying 61 * 240 = 14,640 of the extra names, must fit, so the export
    // cannot pass by giving up early; fewer than 80 proves that the limit was reached.
    EXPECT_GT (stored.getNumChildren(), 60);
    EXPECT_LT (stored.getNumChildren(), numPatches);
    EXPECT_TRUE (errors.text().contains ("is full")) << errors.text();
}
