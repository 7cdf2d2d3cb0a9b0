#include "tests/patches/library/LibraryTestSupport.h"
#include "platform/Folders.h"
#include "model/CompressedTreeFile.h"

#include <gtest/gtest.h>

using namespace tessel::test::library;

namespace
{
// Counts the saves that loadLibrary triggers.
class CountingLibrary : public MDL_Manager
{
public:
    using MDL_Manager::MDL_Manager;
    bool saveLibrary() override { ++saves; return MDL_Manager::saveLibrary(); }
    int saves = 0;
};

struct PropertyCounter : public juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
    int count = 0;
};

struct LibraryFixture : public ::testing::Test
{
    juce::File folder = scratch ("library");
    juce::Array<juce::File> folders { folder.getChildFile ("Factory"), folder.getChildFile ("User") };
    juce::Array<juce::File> scanFiles;
    juce::UndoManager undo;
    CountingLibrary library { folder.getChildFile ("Data/UPB_md_lib.tessel"), &undo };
    RecordingLibraryListener listener;

    LibraryFixture()
    {
        for (auto& f : folders)
            f.createDirectory();
        library.setScanFolders (&folders);
    }

    ~LibraryFixture() override { library.removeListener (&listener); }

    // Patch files A, B, C... in the user folder, scanned into the library.
    void fill (const juce::StringArray& names, const juce::String& collection = "User")
    {
        for (const auto& name : names)
            writePatch (folders[1], makePatch (name, collection), name + ".xml");
        ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {}));
        library.addListener (&listener);
    }

    juce::String pathOf (const juce::String& name) const { return folders[1].getChildFile (name + ".xml").getFullPathName(); }
    juce::ValueTree entry (const juce::String& name) const { return library.findEntryByPath (pathOf (name)); }

    juce::StringArray selectedNames() const
    {
        juce::StringArray names;
        for (const auto& s : listener.selections)
            names.add (s["name"].toString());
        return names;
    }

    static juce::File trash() { return tessel::platform::commonDataFolder().getChildFile ("Trash"); }
};
}

TEST_F (LibraryFixture, LoadDropsMissingPathsAndSavesOnce)
{
    fill ({ "A", "B", "C", "D" });
    folders[1].getChildFile ("B.xml").deleteFile();
    folders[1].getChildFile ("D.xml").deleteFile();
    library.saves = 0;

    library.loadLibrary();
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 2);
    EXPECT_TRUE (entry ("A").isValid());
    EXPECT_TRUE (entry ("C").isValid());
    EXPECT_EQ (library.saves, 1) << "one save however many entries were dropped";
    EXPECT_EQ (tessel::loadGzippedValueTree (library.getLibraryFile()).getNumChildren(), 2);

    library.loadLibrary();
    EXPECT_EQ (library.saves, 1) << "nothing dropped, nothing written";

    // An unreadable file leaves the library empty and is not overwritten.
    ASSERT_TRUE (library.getLibraryFile().replaceWithText ("garbage"));
    library.loadLibrary();
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 0);
    EXPECT_EQ (library.getLibraryFile().loadFileAsString(), "garbage");
}

TEST_F (LibraryFixture, AStoredLibraryListingOneFileTwiceKeepsTheEntryOfWhatIsInIt)
{
    // What an older rename left: Beta's patch, renamed "Alpha", written over Alpha.xml,
    // and the old Alpha entry still pointing there.
    fill ({ "Alpha", "Beta" });
    auto moved = entry ("Beta");
    writePatch (folders[1], makePatch ("Alpha", "Other"), "Alpha.xml");
    folders[1].getChildFile ("Beta.xml").deleteFile();
    moved.setProperty (ids::path, pathOf ("Alpha"), nullptr).setProperty (ids::name, "Alpha", nullptr)
         .setProperty (ids::collection, "Other", nullptr);
    ASSERT_TRUE (library.saveLibrary());
    library.saves = 0;

    library.loadLibrary();
    ASSERT_EQ (library.getLibraryTree().getNumChildren(), 1);
    EXPECT_EQ (entry ("Alpha")[ids::collection].toString(), "Other");
    EXPECT_EQ (library.saves, 1);
    EXPECT_EQ (tessel::loadGzippedValueTree (library.getLibraryFile()).getNumChildren(), 1);

    // A saved patch read back over its own path replaces its entry, never doubles it.
    ASSERT_TRUE (library.addPatchFile (pathOf ("Alpha")));
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 1);
}

// Finding an entry by its file follows every way the entries change: a rename and its
// undo, a removal and its undo, an added file, a removal, a rebuild, a load, the tree
// replaced whole. Where two entries hold one path, the first in library order is found.
TEST_F (LibraryFixture, FindsEntriesByPathThroughEveryChange)
{
    fill ({ "A", "B", "C" });
    auto& tree = library.getLibraryTree();
    const auto b = entry ("B");
    ASSERT_TRUE (b.isValid());

    undo.beginNewTransaction();
    auto renamed = b;
    renamed.setProperty (ids::path, pathOf ("B2"), &undo);
    EXPECT_FALSE (entry ("B").isValid());
    EXPECT_EQ (entry ("B2"), b);
    undo.undo();
    EXPECT_EQ (entry ("B"), b);
    EXPECT_FALSE (entry ("B2").isValid());

    undo.beginNewTransaction();
    tree.removeChild (b, &undo);
    EXPECT_FALSE (entry ("B").isValid());
    undo.undo();
    EXPECT_EQ (entry ("B"), b);

    // Two entries of one file: the first is found, then, once it has gone, the other.
    auto copy = b.createCopy();
    ASSERT_TRUE (library.addEntry (copy));
    EXPECT_EQ (entry ("B"), b);
    tree.removeChild (b, nullptr);
    EXPECT_EQ (entry ("B"), copy);

    writePatch (folders[1], makePatch ("D", "User"), "D.xml");
    ASSERT_TRUE (library.addPatchFile (pathOf ("D")));
    EXPECT_EQ (entry ("D"), tree.getChild (tree.getNumChildren() - 1));

    ASSERT_TRUE (library.removePatches ({ pathOf ("A") }, false, false));
    EXPECT_FALSE (entry ("A").isValid());

    for (const auto& replace : { std::function<void()> ([&] { ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {})); }),
                                 std::function<void()> ([&] { library.loadLibrary(); }),
                                 std::function<void()> ([&] { tree = tree.createCopy(); }) })
    {
        const auto before = entry ("C");
        replace();
        const auto after = entry ("C");
        ASSERT_TRUE (after.isValid());
        EXPECT_NE (after, before);
        EXPECT_EQ (after.getParent(), tree);
        EXPECT_EQ (entry ("A"), tree.getChildWithProperty (ids::path, pathOf ("A")));
    }
}

TEST_F (LibraryFixture, SavedLibraryNeverHoldsSelected)
{
    fill ({ "A", "B" });
    library.setSelected (pathOf ("A"), false);
    library.setSelected (pathOf ("B"), false);
    ASSERT_TRUE (library.saveLibrary());

    for (const auto& stored : tessel::loadGzippedValueTree (library.getLibraryFile()))
        EXPECT_FALSE (stored.hasProperty ("selected")) << stored["name"].toString();
    EXPECT_EQ (library.getSelectedPath(), pathOf ("B")) << "the live selection stays";
    EXPECT_TRUE (library.isSelected (entry ("B")));
    EXPECT_FALSE (library.isSelected (entry ("A")));
}

TEST_F (LibraryFixture, SelectionMatrix)
{
    fill ({ "A", "B", "C" });
    PropertyCounter otherTreeListener;
    auto tree = library.getLibraryTree();
    tree.addListener (&otherTreeListener);

    library.setSelected (pathOf ("A"), true);
    EXPECT_EQ (selectedNames(), juce::StringArray ({ "A" }));

    library.setSelected (pathOf ("A"), true);     // again: false, then true, reported again
    EXPECT_EQ (selectedNames(), juce::StringArray ({ "A", "A" }));

    // An instance's selection is its own: without notify nobody hears of it, and the
    // entries every instance shares do not change.
    const int seenBefore = otherTreeListener.count;
    library.setSelected (pathOf ("B"), false);
    EXPECT_EQ (selectedNames(), juce::StringArray ({ "A", "A" }));
    EXPECT_EQ (library.getSelectedPath(), pathOf ("B"));
    EXPECT_EQ (otherTreeListener.count, seenBefore);

    library.setSelected (pathOf ("nobody"), true);
    library.setSelected ({}, true);
    EXPECT_EQ (library.getSelectedPath(), pathOf ("B"));
    EXPECT_EQ (selectedNames().size(), 2);

    // Any property turning true reads as a selection, except "favourite".
    auto c = entry ("C");
    c.setProperty ("favourite", "1", nullptr);
    EXPECT_EQ (selectedNames().size(), 2);
    c.setProperty ("alpha", 0, nullptr);
    EXPECT_EQ (selectedNames().size(), 2);
    c.setProperty ("alpha", 5, nullptr);
    c.setProperty ("name", "1", nullptr);
    ASSERT_EQ (listener.selections.size(), 4);
    EXPECT_EQ (listener.selections[2], c);
    EXPECT_EQ (listener.selections[3], c);

    tree.removeListener (&otherTreeListener);
}

TEST_F (LibraryFixture, UndoOfASelectionReselectsThePreviousEntry)
{
    fill ({ "A", "B" });
    library.setSelected (pathOf ("A"), true);
    library.setSelected (pathOf ("B"), true);
    listener.selections.clear();

    // Told once the undo manager has finished, as the load that follows records steps.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (library.getSelectedPath(), pathOf ("A"));
    EXPECT_TRUE (tessel::test::pumpUntil ([this] { return selectedNames() == juce::StringArray ({ "A" }); }));

    // And a redo selects the entry again, and tells so.
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (library.getSelectedPath(), pathOf ("B"));
    EXPECT_TRUE (tessel::test::pumpUntil ([this] { return selectedNames() == juce::StringArray ({ "A", "B" }); }));
}

TEST_F (LibraryFixture, RemovalKeepsEntriesWhoseFilesCannotGo)
{
    fill ({ "A", "B", "C", "D" });
    undo.beginNewTransaction();
    library.setSelected (pathOf ("A"), false);

    // An empty list still notifies, with an invalid tree.
    EXPECT_TRUE (library.removePatches ({}, true, true));
    ASSERT_EQ (listener.changes.size(), 1);
    EXPECT_FALSE (listener.changes[0].isValid());
    EXPECT_FALSE (undo.canUndo()) << "a removal clears the undo history";

    // A file that is already gone keeps its entry.
    folders[1].getChildFile ("B.xml").deleteFile();
    EXPECT_TRUE (library.removePatches ({ pathOf ("B") }, false, true));
    EXPECT_TRUE (entry ("B").isValid());

    // Moving to the trash.
    EXPECT_TRUE (library.removePatches ({ pathOf ("C") }, true, true));
    EXPECT_FALSE (entry ("C").isValid());
    EXPECT_FALSE (folders[1].getChildFile ("C.xml").exists());
    EXPECT_TRUE (trash().getChildFile ("files/C.xml").existsAsFile());

    // Without the trash the file stays where it is.
    listener.changes.clear();
    EXPECT_TRUE (library.removePatchEntry (pathOf ("D"), true, false));
    EXPECT_FALSE (entry ("D").isValid());
    EXPECT_TRUE (folders[1].getChildFile ("D.xml").existsAsFile());
    ASSERT_EQ (listener.changes.size(), 1);
    EXPECT_EQ (listener.changes[0]["name"].toString(), "D");
}

TEST_F (LibraryFixture, FailedTrashKeepsFileAndEntryAndReportsIt)
{
    fill ({ "A", "B" }, "Pads");

    // A trash that cannot be created: its folder's name is taken by a plain file.
    trash().deleteRecursively();
    ASSERT_TRUE (trash().replaceWithText ("in the way"));

    EXPECT_FALSE (library.removePatchEntry (pathOf ("A"), true, true));
    EXPECT_FALSE (library.removePatches ({ pathOf ("A") }, true, true));
    EXPECT_FALSE (library.removeCollection ("Pads"));
    EXPECT_TRUE (entry ("A").isValid());
    EXPECT_TRUE (entry ("B").isValid());
    EXPECT_TRUE (folders[1].getChildFile ("A.xml").existsAsFile());

    trash().deleteFile();
    EXPECT_TRUE (library.removeCollection ("Pads"));
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 0);
    EXPECT_TRUE (trash().getChildFile ("files/A.xml").existsAsFile());
    EXPECT_TRUE (trash().getChildFile ("files/B.xml").existsAsFile());
}

TEST_F (LibraryFixture, TrashInvalidPatchesOnlyWhenAsked)
{
    auto broken = makePatch ("Broken", "");
    writePatch (folders[1], broken, "Broken.xml");
    fill ({ "A" });
    ASSERT_EQ (library.getInvalidFiles().size(), 1u);

    EXPECT_TRUE (library.trashInvalidPatches (0));
    EXPECT_TRUE (folders[1].getChildFile ("Broken.xml").existsAsFile());
    EXPECT_TRUE (library.trashInvalidPatches (1));
    EXPECT_FALSE (folders[1].getChildFile ("Broken.xml").exists());
    EXPECT_EQ (library.getInvalidFiles().size(), 1u) << "the list stays until the next rebuild";
    EXPECT_TRUE (library.trashInvalidPatches (1)) << "a file already gone is no failure";
}

TEST_F (LibraryFixture, AddEntryAndFindEntry)
{
    fill ({ "A" }, "Pads");
    undo.beginNewTransaction();
    library.setSelected (pathOf ("A"), false);

    juce::ValueTree added ("Patch");
    added.setProperty ("name", "X", nullptr).setProperty ("collection", "Pads", nullptr);
    library.addEntry (added);
    ASSERT_EQ (listener.added.size(), 1);
    EXPECT_FALSE (undo.canUndo());

    juce::ValueTree query ("metadata");
    query.setProperty ("name", "X", nullptr).setProperty ("collection", "Pads", nullptr);
    EXPECT_EQ (library.findEntry (query), added);
    query.setProperty ("collection", "pads", nullptr);
    EXPECT_FALSE (library.findEntry (query).isValid()) << "exact, case-sensitive";

    // Paths compare as the file system does: letter case matters on Linux.
    EXPECT_TRUE (library.findEntryByPath (pathOf ("A")).isValid());
    EXPECT_FALSE (library.findEntryByPath (pathOf ("A").toUpperCase()).isValid());
}

TEST (MDL_Manager, IsValidFileName)
{
    for (const auto* ok : { "", "Pad 1", "Brass 2.5", "abc123", "Lead-Saw_(hard)", "a~b", "a.b." })
        EXPECT_TRUE (MDL_Manager::isValidFileName (ok)) << ok;
    for (const auto* bad : { "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b",
                             ".", "..", "...", ".x", "~", "~x", "/tmp/x", "../x" })
        EXPECT_FALSE (MDL_Manager::isValidFileName (bad)) << bad;
}
