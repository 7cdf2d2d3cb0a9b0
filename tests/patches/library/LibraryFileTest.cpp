// The library file holds whatever the library wrote: a patch file of any shape in a patch
// folder costs at most its own entry (named on the error stream), never the library, the
// next start's use of it, or a collection export. A library at its file's limits keeps
// what the file holds and says what it left out.

#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/FactoryData.h"

#include "model/CompressedTreeFile.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

using tessel::test::createProcessor;
using namespace tessel::test::library;

namespace
{
juce::String tagList (int count, const juce::String& prefix)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text << prefix << i << ",";
    return text;
}

// Patch files as other programs or hands may leave them in a patch folder, each in the
// collection "Mine" and otherwise complete.
struct OddPatch
{
    const char* name;
    bool listed;   // else its entry is left out, and the file named on the error stream
    std::function<void (juce::ValueTree& patch)> shape;
};

const std::vector<OddPatch>& oddPatches()
{
    static const std::vector<OddPatch> patches {
        // As many attributes as a patch file's element may hold: more than a library entry may.
        { "Wide", true, [] (juce::ValueTree& patch) {
              auto metadata = patch.getChildWithName (ids::metadata);
              for (int i = metadata.getNumProperties(); i < 256; ++i)
                  metadata.setProperty ("extra" + juce::String (i), "x", nullptr);
          } },
        { "Tagged", true, [] (juce::ValueTree& patch) {
              patch.getChildWithName (ids::metadata).setProperty (ids::types, tagList (250, "Type "), nullptr);
          } },
        { "Nested", true, [] (juce::ValueTree& patch) {
              auto node = patch.getChildWithName (ids::metadata);
              for (int level = 0; level < 8; ++level)
              {
                  juce::ValueTree child ("level");
                  child.setProperty ("depth", level, nullptr);
                  node.appendChild (child, nullptr);
                  node = child;
              }
          } },
        { "Long Notes", false, [] (juce::ValueTree& patch) {
              patch.getChildWithName (ids::metadata).setProperty (ids::notes, juce::String::repeatedString ("n", 100 * 1024), nullptr);
          } },
        { "Long Tag", false, [] (juce::ValueTree& patch) {
              patch.getChildWithName (ids::metadata).setProperty (ids::types, "Bass," + juce::String::repeatedString ("b", 70 * 1024) + ",", nullptr);
          } },
    };
    return patches;
}

struct LibraryFileAtStart : ::testing::Test
{
    static constexpr int ordinaryPatches = 30;
    juce::File factory, user;

    void SetUp() override
    {
        tessel::test::isolateHome();
        factory = tessel::test::installFactoryPatches();
        user = tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
        for (int i = 0; i < ordinaryPatches; ++i)
            writePatch (user, makePatch ("Mine " + juce::String (i), "Mine"), "Mine " + juce::String (i) + ".xml");
        for (const auto& odd : oddPatches())
        {
            auto patch = makePatch (odd.name, "Mine");
            odd.shape (patch);
            writePatch (user, patch, juce::String (odd.name) + ".xml");
        }
    }

    juce::String pathOf (const juce::String& name) const { return user.getChildFile (name + ".xml").getFullPathName(); }

    void expectListed (MDL_Manager& library, const juce::String& when)
    {
        for (int i = 0; i < ordinaryPatches; ++i)
            EXPECT_TRUE (library.findEntryByPath (pathOf ("Mine " + juce::String (i))).isValid()) << when << ": Mine " << i;
        EXPECT_TRUE (library.findEntryByPath (pathOf ("Saved")).isValid()) << when;
        for (const auto& odd : oddPatches())
            EXPECT_EQ (library.findEntryByPath (pathOf (odd.name)).isValid(), odd.listed) << when << ": " << odd.name;
    }
};
}

TEST_F (LibraryFileAtStart, OddPatchFilesNeverCostTheLibraryItsNextStartOrAnExport)
{
    const ErrorStreamCapture errors;
    const auto libraryFile = tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");

    {
        auto processor = createProcessor();
        auto& manager = processor->patchManager;
        auto& library = *manager.library;
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isRebuildingInBackground(); }));

        // A save from the browser: the patch, then the library.
        const juce::ValueTree form (ids::metadata, { { ids::name, "Saved" }, { ids::collection, "Mine" } });
        ASSERT_TRUE (manager.savePatch (form, user.getFullPathName(), false));
        ASSERT_TRUE (library.saveLibrary());
        expectListed (library, "after the save");

        // The entries of the odd files hold what the browser uses, within bounds.
        const auto tagged = library.findEntryByPath (pathOf ("Tagged"));
        EXPECT_EQ (tagged["types63"].toString(), "Type 63");
        EXPECT_FALSE (tagged.hasProperty ("types64"));
        EXPECT_FALSE (library.findEntryByPath (pathOf ("Wide")).hasProperty ("extra0"));
        EXPECT_EQ (library.findEntryByPath (pathOf ("Nested")).getNumChildren(), 0);
    }

    // The next start uses the file as it is: no scan, and every patch there.
    ASSERT_TRUE (tessel::loadGzippedValueTree (libraryFile, tessel::treeLimits::library).isValid());
    auto processor = createProcessor();
    auto& library = *processor->patchManager.library;
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isCheckingFiles(); }));
    EXPECT_FALSE (library.isRebuildingInBackground());
    expectListed (library, "after a restart");

    for (const auto& odd : oddPatches())
        EXPECT_EQ (errors.text().contains (pathOf (odd.name)), ! odd.listed) << odd.name << "\n" << errors.text();

    // The export holds every listed patch.
    const auto destination = tessel::test::isolatedRoot().getChildFile ("Mine.zen3Col");
    library.collectCollectionFiles ("Mine");
    ASSERT_TRUE (library.writeCollectionFile (destination).written);
    const auto collection = tessel::loadGzippedValueTree (destination, tessel::treeLimits::collection);
    ASSERT_TRUE (collection.isValid());
    juce::StringArray exported;
    for (const auto& patch : collection)
        exported.add (patch.getChildWithName (ids::metadata)[ids::name].toString());
    EXPECT_EQ (exported.size(), ordinaryPatches + 4) << exported.joinIntoString (", ");
    for (const auto* name : { "Mine 0", "Mine 29", "Saved", "Wide", "Tagged", "Nested" })
        EXPECT_TRUE (exported.contains (name)) << name;
}

namespace
{
struct LibraryWriters : ::testing::Test
{
    juce::File root = scratch ("writers");
    juce::File user = root.getChildFile ("User");
    juce::Array<juce::File> folders { user };
    juce::Array<juce::File> scanFiles;
    juce::File libraryFile = root.getChildFile ("Data/UPB_md_lib.tessel");

    LibraryWriters() { user.createDirectory(); }

    static int entriesIn (const juce::File& file, const tessel::TreeLimits& limits)
    {
        const auto stored = tessel::loadGzippedValueTree (file, limits);
        return stored.isValid() ? stored.getNumChildren() : -1;
    }
};
}

// Past the scan, entries reach the library through a save, through whoever appends one,
// and through edits of entries already there (a renamed collection); each writer keeps the
// file readable, leaving out and naming only the entry that cannot go in.
TEST_F (LibraryWriters, EveryWriterKeepsTheFileReadable)
{
    const ErrorStreamCapture errors;
    MDL_Manager library (libraryFile, nullptr);
    library.setScanFolders (&folders);
    for (const auto* name : { "A", "B", "C" })
        writePatch (user, makePatch (name, "User"), juce::String (name) + ".xml");
    ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {}));

    // A saved file whose notes are longer than the file's strings may be.
    auto longNotes = makePatch ("Long", "User");
    longNotes.getChildWithName (ids::metadata).setProperty (ids::notes, juce::String::repeatedString ("n", 70 * 1024), nullptr);
    const auto longFile = writePatch (user, longNotes, "Long.xml");
    EXPECT_FALSE (library.addPatchFile (longFile.getFullPathName()));
    EXPECT_FALSE (library.findEntryByPath (longFile.getFullPathName()).isValid());

    // Entries handed in whole.
    auto withChild = juce::ValueTree (ids::libraryEntry).setProperty (ids::path, "/child", nullptr);
    withChild.appendChild (juce::ValueTree ("x"), nullptr);
    EXPECT_FALSE (library.addEntry (withChild));
    auto wide = juce::ValueTree (ids::libraryEntry).setProperty (ids::path, "/wide", nullptr);
    for (int i = 0; i < 300; ++i)
        wide.setProperty ("p" + juce::String (i), i, nullptr);
    EXPECT_FALSE (library.addEntry (wide));
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 3);

    // An entry edited beyond the limits stays in the live library but not in its file.
    const auto bPath = user.getChildFile ("B.xml").getFullPathName();
    library.findEntryByPath (bPath).setProperty (ids::collection, juce::String::repeatedString ("c", 70 * 1024), nullptr);
    ASSERT_TRUE (library.saveLibrary());
    EXPECT_EQ (entriesIn (libraryFile, tessel::treeLimits::library), 2);

    const auto text = errors.text();
    for (const auto& named : { longFile.getFullPathName(), juce::String ("/child"), juce::String ("/wide"), bPath })
        EXPECT_TRUE (text.contains ("patch library leaves out " + named)) << named << "\n" << text;
}

// The file's limits bound the scan: with a library file that holds three entries, the scan
// of five patches keeps three, says what it left out, and the next start uses the file
// instead of scanning again.
TEST_F (LibraryWriters, AFullLibraryKeepsWhatItsFileHoldsAndSaysWhatItLeftOut)
{
    auto limits = tessel::treeLimits::library;
    limits.maxNodes = 4;

    const ErrorStreamCapture errors;
    for (int i = 0; i < 5; ++i)
        writePatch (user, makePatch ("P" + juce::String (i), "User"), "p" + juce::String (i) + ".xml");

    {
        MDL_Manager library (libraryFile, nullptr, limits);
        library.setScanFolders (&folders);
        library.setWatchedFolder (user);
        ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {}));
        EXPECT_EQ (library.getLibraryTree().getNumChildren(), 3);
    }
    EXPECT_EQ (entriesIn (libraryFile, limits), 3);
    EXPECT_TRUE (errors.text().contains ("2 more patch file(s) were left out, the first being "
                                         + user.getChildFile ("p3.xml").getFullPathName()))
        << errors.text();

    MDL_Manager next (libraryFile, nullptr, limits);
    next.setScanFolders (&folders);
    next.setWatchedFolder (user);
    next.loadLibrary();
    EXPECT_EQ (next.getLibraryTree().getNumChildren(), 3);
    EXPECT_FALSE (next.watchedFolderChanged()) << "the next start would scan again";

    // A saved file is taken only while there is room: a listed file's entry is replaced, a
    // new one is refused as one the full library cannot hold, and the library stays whole.
    bool full = true;
    EXPECT_TRUE (next.addPatchFile (user.getChildFile ("p0.xml").getFullPathName(), &full));
    EXPECT_FALSE (full);
    EXPECT_FALSE (next.addPatchFile (writePatch (user, makePatch ("P5", "User"), "p5.xml").getFullPathName(), &full));
    EXPECT_TRUE (full);
    EXPECT_FALSE (next.addPatchFile (user.getChildFile ("missing.xml").getFullPathName(), &full));
    EXPECT_FALSE (full);
    EXPECT_EQ (next.getLibraryTree().getNumChildren(), 3);
    EXPECT_FALSE (next.findEntryByPath (user.getChildFile ("p5.xml").getFullPathName()).isValid());
}

// A scan that fills the file to exactly its limit lists only what a write keeps: the
// save that follows, and the next start, keep every listed patch.
TEST_F (LibraryWriters, AScanListsNoMoreThanAWriteKeepsAtTheExactLimit)
{
    for (int i = 0; i < 5; ++i)
        writePatch (user, makePatch ("P" + juce::String (i), "User"), "p" + juce::String (i) + ".xml");
    const auto pathOf = [this] (int i) { return user.getChildFile ("p" + juce::String (i) + ".xml").getFullPathName(); };

    // Room for the folder summary, the number of the last act, and exactly three entries'
    // properties.
    auto limits = tessel::treeLimits::library;
    limits.maxProperties = 2 + 3 * MDL_Manager::readMetadataFromPatch (makePatch ("P0", "User"), pathOf (0)).getNumProperties();

    const ErrorStreamCapture errors;
    {
        MDL_Manager library (libraryFile, nullptr, limits);
        library.setScanFolders (&folders);
        library.setWatchedFolder (user);
        ASSERT_TRUE (library.rebuildLibrary (nullptr, scanFiles, {}));
        ASSERT_EQ (library.getLibraryTree().getNumChildren(), 3);

        // A save over a listed patch, then the library's write.
        bool full = true;
        EXPECT_TRUE (library.addPatchFile (pathOf (2), &full));
        EXPECT_FALSE (full);
        ASSERT_TRUE (library.saveLibrary());
    }
    EXPECT_EQ (entriesIn (libraryFile, limits), 3) << errors.text();

    MDL_Manager next (libraryFile, nullptr, limits);
    next.loadLibrary();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (next.findEntryByPath (pathOf (i)).isValid()) << "P" << i;
}
