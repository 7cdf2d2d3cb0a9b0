// Saving, renaming and moving patches: what the listeners hear, what lands on disk and in
// the library, and that a failed write leaves everything as it was.

#include "tests/patches/manager/ManagerTestSupport.h"

#include "model/parameters/MacroProcessorParameter.h"

using namespace tessel::test::manager;

namespace
{
// Counts the library's top-level entries whose stored path is exactly this file's full path. The
// tests expect 1 after a save: 0 would mean the file never reached the library, 2 that saving it
// again added an entry beside the old one.
int entriesWithPath (tessel::upb::PatchManager& manager, const juce::File& file)
{
    int count = 0;
    for (const auto& entry : manager.library->getLibraryTree())
        count += entry[ids::path].toString() == file.getFullPathName() ? 1 : 0;
    return count;
}

// Values read back from XML are text, and the conversion to double parses them. A missing file,
// section or parameter gives an empty value that converts to 0.0, so the tests store non-zero
// values such as 111 and 500 to tell a real value from an absent one.
double storedValue (const juce::ValueTree& patch, const char* parameterID)
{
    return patch.getChildWithName (ids::parameterData).getChildWithProperty ("id", parameterID)["value"];
}

// Reads the label from the live macro rather than from a file, so a test can check what is shown
// apart from what was saved.
juce::String macroLabel (ManagerHost& host, const char* identifier)
{
    return host.macroManager.getMacroParameter (identifier)->getMappings()["name"].toString();
}

// A host whose current patch was loaded from "<user folder>/Current.xml" through the library.
struct SavingHost : ManagerHost
{
    // The base host has already built its library, so the new file must be written and then found
    // by a refresh before it can be selected. The listener joins last, which keeps the events of
    // this first load out of its record.
    SavingHost()
    {
        current = writePatch (userPatchFolder(), makePatch ("Current", "FilterFreq", 500.0));
        manager.refreshLibrary (nullptr);
        manager.selectInLibrary (current.getFullPathName());
        manager.listeners.add (&listener);
    }

    // The listener is a member of this struct and dies before the base class that holds the
    // manager, so it has to be taken off the list here or the manager would keep a dangling
    // pointer.
    ~SavingHost() { manager.listeners.remove (&listener); }

    juce::File current;
    RecordingListener listener;
};
}

// Saves to a free name with overwrite off, from a form that carries more than the file should
// keep: an alpha, a path and a macro label must not appear in the saved metadata.
TEST_F (Manager, SaveUnderANewNameWritesTheFileWithoutAlphaAndLoadsItBack)
{
    SavingHost host;
    ASSERT_EQ (host.manager.getCurrentPatchPath(), host.current.getFullPathName());
    host.manager.setParameterValue ("FilterFreq", 2000.0f);

    auto form = saveForm ("Fresh");
    form.setProperty ("alpha", "3", nullptr).setProperty ("types0", "Pad", nullptr).setProperty ("path", "/elsewhere", nullptr);
    ASSERT_TRUE (host.manager.savePatch (form, userPatchFolder().getFullPathName(), false));

    const auto file = userPatchFolder().getChildFile ("Fresh.xml");
    // The comparison is exact, so a "warning" or a "quick" would fail it as well; "quick" is heard
    // only when the save lands on the current patch's own file.
    EXPECT_EQ (host.listener.events, juce::StringArray ({ "changed", "about", "changed" }));
    EXPECT_EQ (host.manager.getCurrentPatchPath(), file.getFullPathName());
    EXPECT_EQ (host.manager.getCurrentPatchName(), "Fresh");
    EXPECT_EQ (entriesWithPath (host.manager, file), 1);

    const auto saved = readPatch (file);
    const auto metadata = saved.getChildWithName (ids::metadata);
    EXPECT_FALSE (metadata.hasProperty (ids::alpha));
    EXPECT_FALSE (metadata.hasProperty (ids::path));
    EXPECT_FALSE (metadata.hasProperty ("macro_label1"));
    // The form's numbered field types0 = "Pad" is stored in the single types property, each entry
    // closed by a comma, hence "Pad,".
    EXPECT_EQ (metadata[ids::types].toString(), "Pad,");
    EXPECT_NEAR (storedValue (saved, "FilterFreq"), 2000.0, 0.01);

    // The form's macro labels are saved and shown by the live macros.
    EXPECT_EQ (saved.getChildWithName (ids::macroData).getChildWithName ("macro1")["name"].toString(), "Cutoff");
    // The form labels macro 1 only, so macro 2 is saved with an empty name.
    EXPECT_EQ (saved.getChildWithName (ids::macroData).getChildWithName ("macro2")["name"].toString(), "");
    EXPECT_EQ (macroLabel (host, "macro1"), "Cutoff");

    // The old file is untouched.
    EXPECT_NEAR (storedValue (readPatch (host.current), "FilterFreq"), 500.0, 0.01);
}

TEST_F (Manager, SaveOverTheCurrentPatchRewritesItInPlaceAndReportsAQuickSave)
{
    SavingHost host;
    host.manager.setParameterValue ("FilterFreq", 3000.0f);

    // Name and folder lead back to the current patch's own file, so the save goes through although
    // overwrite is false.
    ASSERT_TRUE (host.manager.savePatch (saveForm ("Current"), userPatchFolder().getFullPathName(), false));

    EXPECT_EQ (host.listener.events, juce::StringArray ({ "changed", "about", "changed", "quick" }));
    EXPECT_EQ (host.manager.getCurrentPatchPath(), host.current.getFullPathName());
    EXPECT_EQ (entriesWithPath (host.manager, host.current), 1);
    EXPECT_NEAR (storedValue (readPatch (host.current), "FilterFreq"), 3000.0, 0.01);
    // Unlike overwriting another patch, saving the current one in place leaves no old copy in the
    // trash.
    EXPECT_FALSE (trashFiles().getChildFile ("Current.xml").exists());
}

TEST_F (Manager, OverwriteKeepsAlphaAndSendsTheOldFileToTheTrashAfterTheNewOneIsWritten)
{
    SavingHost host;
    const auto other = writePatch (userPatchFolder(), makePatch ("Other", "FilterFreq", 111.0));
    host.manager.refreshLibrary (nullptr);
    // Clears what the setup caused, so the list below covers only the edit and the save.
    host.listener.events.clear();
    host.manager.setParameterValue ("FilterFreq", 4000.0f);

    auto form = saveForm ("Other");
    // An overwrite keeps the form's alpha, here "5", where a save under a new name drops it.
    form.setProperty ("alpha", "5", nullptr);
    ASSERT_TRUE (host.manager.savePatch (form, userPatchFolder().getFullPathName(), true));

    EXPECT_EQ (host.listener.events, juce::StringArray ({ "changed", "about", "changed" }));
    EXPECT_EQ (host.manager.getCurrentPatchPath(), other.getFullPathName());
    EXPECT_EQ (entriesWithPath (host.manager, other), 1);

    const auto saved = readPatch (other);
    EXPECT_EQ (saved.getChildWithName (ids::metadata)[ids::alpha].toString(), "5");
    EXPECT_NEAR (storedValue (saved, "FilterFreq"), 4000.0, 0.01);
    EXPECT_NEAR (storedValue (readPatch (trashFiles().getChildFile ("Other.xml")), "FilterFreq"), 111.0, 0.01);
}

// Swapping the extension of "Pad 1.5" would cut at its last dot and give "Pad 1.xml", the file of
// another patch. The name must therefore be kept whole and ".xml" added after it.
TEST_F (Manager, DottedNamesKeepTheirOwnFiles)
{
    SavingHost host;
    const auto pad = writePatch (userPatchFolder(), makePatch ("Pad 1", "FilterFreq", 111.0));
    host.manager.refreshLibrary (nullptr);
    host.manager.setParameterValue ("FilterFreq", 4000.0f);

    // A new patch "Pad 1.5" beside "Pad 1" gets a file of its own.
    ASSERT_TRUE (host.manager.savePatch (saveForm ("Pad 1.5"), userPatchFolder().getFullPathName(), false));
    const auto dotted = userPatchFolder().getChildFile ("Pad 1.5.xml");
    EXPECT_EQ (host.manager.getCurrentPatchPath(), dotted.getFullPathName());
    EXPECT_NEAR (storedValue (readPatch (pad), "FilterFreq"), 111.0, 0.01);
    EXPECT_EQ (readPatch (dotted).getChildWithName (ids::metadata)[ids::name].toString(), "Pad 1.5");
    EXPECT_FALSE (trashFiles().getChildFile ("Pad 1.xml").exists());

    // A patch stored under an older rule ("Brass 2.5" in "Brass 2.xml") is quick-saved
    // into its own file, not beside it.
    const auto older = writePatch (userPatchFolder(), makePatch ("Brass 2.5", "FilterFreq", 222.0));
    const auto olderFile = userPatchFolder().getChildFile ("Brass 2.xml");
    // The helper names a file after its patch, so the move is what makes name and file disagree.
    // It comes before the refresh, so the library meets the patch only under "Brass 2.xml".
    ASSERT_TRUE (older.moveFileTo (olderFile));
    host.manager.refreshLibrary (nullptr);
    host.manager.selectInLibrary (olderFile.getFullPathName());
    ASSERT_EQ (host.manager.getCurrentPatchName(), "Brass 2.5");
    host.manager.setParameterValue ("FilterFreq", 3000.0f);
    ASSERT_TRUE (host.manager.savePatch (saveForm ("Brass 2.5"), userPatchFolder().getFullPathName(), true));
    EXPECT_NEAR (storedValue (readPatch (olderFile), "FilterFreq"), 3000.0, 0.01);
    // This is the path the name alone would give; a file here would mean the save had split the
    // patch in two.
    EXPECT_FALSE (userPatchFolder().getChildFile ("Brass 2.5.xml").exists());
    EXPECT_EQ (entriesWithPath (host.manager, olderFile), 1);
}

TEST_F (Manager, AFailedSaveWarnsAndChangesNothing)
{
    SavingHost host;
    const auto labelBefore = macroLabel (host, "macro1");
    // A ValueTree is a handle to shared data, so without a deep copy the later comparison would
    // set the library against itself.
    const auto libraryBefore = host.manager.library->getLibraryTree().createCopy();

    // A folder standing where the file would go: the write fails on any machine.
    const auto blocked = userPatchFolder().getChildFile ("Blocked.xml");
    ASSERT_TRUE (blocked.createDirectory());

    // The blocked file is tried with and without overwrite. The others are a folder that does not
    // exist, a name that climbs out of its folder, an empty name, and a folder given as a relative
    // path.
    const std::tuple<const char*, juce::String, bool> cases[] = {
        { "Blocked", userPatchFolder().getFullPathName(), true },
        { "Blocked", userPatchFolder().getFullPathName(), false },
        { "Nowhere", userPatchFolder().getChildFile ("missing folder").getFullPathName(), false },
        { "../Escape", userPatchFolder().getFullPathName(), false },
        { "", userPatchFolder().getFullPathName(), false },
        { "Relative", "User Patches", false },
    };

    for (const auto& [name, folder, overwrite] : cases)
    {
        SCOPED_TRACE (juce::String (name) + " in " + folder);
        host.listener.events.clear();
        EXPECT_FALSE (host.manager.savePatch (saveForm (name), folder, overwrite));

        // Exactly one warning and nothing else: an "about" or "changed" would mean the current
        // patch had been touched before the write was known to work.
        EXPECT_EQ (host.listener.events, juce::StringArray ({ "warning" }));
        EXPECT_EQ (host.manager.getCurrentPatchPath(), host.current.getFullPathName());
        EXPECT_EQ (host.manager.getCurrentPatchName(), "Current");
        EXPECT_EQ (macroLabel (host, "macro1"), labelBefore);
        EXPECT_TRUE (host.manager.library->getLibraryTree().isEquivalentTo (libraryBefore));
    }

    EXPECT_TRUE (blocked.isDirectory());
    // "../Escape" under the patch folder resolves to this file in the parent folder.
    EXPECT_FALSE (userPatchFolder().getParentDirectory().getChildFile ("Escape.xml").exists());
    // The trash may not exist yet, so absent and empty both pass. Folders are counted too, since
    // the overwrite case could have sent the blocking folder there.
    EXPECT_FALSE (trashFiles().exists() && trashFiles().getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0);
}

TEST_F (Manager, RenamingWritesTheNewFileBeforeTheOldOneGoes)
{
    SavingHost host;
    const auto folder = userPatchFolder();
    // Written without a library refresh, so the refusal below has to come from the file on disk.
    const auto other = writePatch (folder, makePatch ("Other", "FilterFreq", 111.0));
    host.listener.events.clear();

    // To its own name: the file stays.
    EXPECT_TRUE (host.manager.renamePatch (saveForm ("Current"), folder.getFullPathName(), host.current.getFullPathName()));
    EXPECT_TRUE (host.current.existsAsFile());

    // Onto another patch's file: refused with a word, both patches stay as they were.
    EXPECT_FALSE (host.manager.renamePatch (saveForm ("Other"), folder.getFullPathName(), host.current.getFullPathName()));
    EXPECT_EQ (host.listener.warnings, juce::StringArray (tessel::upb::PatchManager::fileInTheWayWarning (other)));
    EXPECT_TRUE (host.current.existsAsFile());
    EXPECT_NEAR (storedValue (readPatch (other), "FilterFreq"), 111.0, 0.01);
    EXPECT_NEAR (storedValue (readPatch (host.current), "FilterFreq"), 500.0, 0.01);
    EXPECT_FALSE (trashFiles().exists() && trashFiles().getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0);
    // Only the events are cleared; the recorded warning texts stay.
    host.listener.events.clear();

    // To a free name: the new file is written, then the old one goes.
    ASSERT_TRUE (host.manager.renamePatch (saveForm ("Renamed"), folder.getFullPathName(), host.current.getFullPathName()));
    EXPECT_FALSE (host.current.exists());
    const auto renamed = readPatch (folder.getChildFile ("Renamed.xml"));
    EXPECT_EQ (renamed.getChildWithName (ids::metadata)[ids::name].toString(), "Renamed");
    EXPECT_NEAR (storedValue (renamed, "FilterFreq"), 500.0, 0.01);

    // A write that fails leaves the patch where it was, and says so.
    {
        // The limit lives for this one rename, so it is gone before the checks and the later
        // steps.
        tessel::test::FileSizeLimit fullDisk (16);
        EXPECT_FALSE (host.manager.renamePatch (saveForm ("Blocked"), folder.getFullPathName(), other.getFullPathName()));
    }
    EXPECT_FALSE (folder.getChildFile ("Blocked.xml").exists());
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_EQ (host.listener.events, juce::StringArray ({ "warning" }));

    // Nothing to rename: no word.
    host.listener.events.clear();
    // A missing source returns false just as a refusal does, but without a warning.
    EXPECT_FALSE (host.manager.renamePatch (saveForm ("X"), folder.getFullPathName(), folder.getChildFile ("Gone.xml").getFullPathName()));
    EXPECT_TRUE (host.listener.events.isEmpty());
}

TEST_F (Manager, MovingToACollectionWritesACopyThere)
{
    SavingHost host;
    const auto target = userPatchFolder().getChildFile ("Live Set");
    ASSERT_TRUE (target.createDirectory());

    // The entry found shares its data with the library, so the copy keeps the new collection name
    // from being written into the library's own entry.
    auto entry = host.manager.library->findEntryByPath (host.current.getFullPathName()).createCopy();
    entry.setProperty (ids::collection, "Live Set", nullptr);
    EXPECT_TRUE (host.manager.movePatchToCollection (entry, target.getFullPathName()));

    const auto moved = readPatch (target.getChildFile ("Current.xml"));
    EXPECT_EQ (moved.getChildWithName (ids::metadata)[ids::collection].toString(), "Live Set");
    // The original stays in place and keeps its collection "User"; only the copy carries "Live
    // Set".
    EXPECT_TRUE (host.current.existsAsFile());
    EXPECT_EQ (readPatch (host.current).getChildWithName (ids::metadata)[ids::collection].toString(), "User");
}
