// Instances side by side: a DAW's tracks in one process, a standalone beside them in
// another, all keeping one library file. No write of one instance drops what another
// wrote: saves, edits and deletes of each survive the writes of the others.

#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/Programs.h"

#include "model/CompressedTreeFile.h"
#include "patches/library/LibraryFile.h"
#include "patches/library/LibraryActs.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sqlite3.h>

using tessel::test::createProcessor;
using namespace tessel::test::library;

namespace
{
juce::File libraryFile()
{
    return tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");
}

juce::StringArray namesIn (const juce::ValueTree& library)
{
    juce::StringArray names;
    for (const auto& entry : library)
        names.add (entry[ids::name].toString());
    names.sort (false);
    return names;
}

juce::StringArray namesInFile() { return namesIn (tessel::loadGzippedValueTree (libraryFile(), tessel::treeLimits::library)); }

std::unique_ptr<Zentrova3AudioProcessor> startInstance()
{
    auto processor = createProcessor();
    auto& library = *processor->patchManager.library;
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isRebuildingInBackground() && ! library.isCheckingFiles(); }));
    return processor;
}

// What the browser's save does: the patch file, then the library file.
void save (Zentrova3AudioProcessor& processor, const juce::String& name)
{
    auto& manager = processor.patchManager;
    const juce::ValueTree form (ids::metadata, { { ids::name, name }, { ids::collection, "User" } });
    ASSERT_TRUE (manager.savePatch (form, manager.getUserPatchFolder().getFullPathName(), false)) << name;
    ASSERT_TRUE (manager.library->saveLibrary());
}

// The variables that name the home, for a child process to share it.
constexpr const char* homeVariables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" };

juce::String sharedName (const char* variable) { return juce::String ("ZEN_TEST_SHARED_") + variable; }
}

TEST (InstancesSideBySide, ASaveKeepsWhatAnotherInstanceSavedInTheSameProcess)
{
    tessel::test::isolateHome();
    auto first = startInstance();
    auto second = startInstance();

    save (*second, "From B");
    ASSERT_TRUE (namesInFile().contains ("From B"));

    save (*first, "From A");
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "From A", "From B" }));
    EXPECT_EQ (namesIn (first->patchManager.library->getLibraryTree()), juce::StringArray ({ "From A", "From B" }))
        << "the instance that wrote lists what the other saved";

    // The next start lists both without a rescan.
    first.reset();
    second.reset();
    const auto restarted = startInstance();
    EXPECT_EQ (namesIn (restarted->patchManager.library->getLibraryTree()), juce::StringArray ({ "From A", "From B" }));
}

// One instance's Refresh has put its library in place, and another instance of the process
// saves before the message thread takes that library in: the library the Refresh lays
// down holds the save, in both, and neither reads the whole library file again for it.
TEST (InstancesSideBySide, ASaveOfAnotherInstanceAsARefreshEndsIsInTheLibraryItLaysDown)
{
    tessel::test::isolateHome();
    auto first = startInstance();
    auto second = startInstance();
    save (*second, "Before");
    const auto before = waitForRescanInPlace (libraryFile());
    ASSERT_GT (before, 0);

    std::atomic<bool> finished { false };
    Worker refresh ([&] (Worker& thread)
    {
        ScanProgress progress (thread);
        first->patchManager.refreshLibrary (&progress);
        finished = true;
    });
    refresh.startThread();
    ASSERT_GT (waitForRescanInPlace (libraryFile(), before), before);

    auto& manager = second->patchManager;
    const auto saved = manager.getUserPatchFolder().getChildFile ("During.xml").getFullPathName();
    PresenceAtEachChange presence (*first->patchManager.library, saved);
    const juce::ValueTree form (ids::metadata, { { ids::name, "During" }, { ids::collection, "User" } });
    ASSERT_TRUE (manager.savePatch (form, manager.getUserPatchFolder().getFullPathName(), false));
    EXPECT_FALSE (manager.library->isLoading()) << "the save made the library read its file again";

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return finished.load(); }));
    for (auto* instance : { first.get(), second.get() })
        EXPECT_EQ (namesIn (instance->patchManager.library->getLibraryTree()), juce::StringArray ({ "Before", "During" }));
    EXPECT_TRUE (manager.library->isSelected (manager.library->findEntryByPath (saved)));
    ASSERT_FALSE (presence.held.empty());
    EXPECT_EQ (presence.held, std::vector<bool> (presence.held.size(), true)) << "a listener heard of the library without the save";
}

// The other instance: a process of its own in the home of the test that starts it.
TEST (InstancesSideBySide, DISABLED_SavesFromAnotherProcess)
{
    for (const auto* variable : homeVariables)
        if (const char* value = std::getenv (sharedName (variable).toRawUTF8()))
            ::setenv (variable, value, 1);
    ASSERT_NE (std::getenv (sharedName ("HOME").toRawUTF8()), nullptr) << "run by ASaveKeepsWhatAnotherProcessSaved";

    const auto instance = startInstance();
    save (*instance, "From B");
}

TEST (InstancesSideBySide, ASaveKeepsWhatAnotherProcessSaved)
{
    tessel::test::isolateHome();
    const auto instance = startInstance();
    save (*instance, "From A");

    for (const auto* variable : homeVariables)
        if (const char* value = std::getenv (variable))
            ::setenv (sharedName (variable).toRawUTF8(), value, 1);
    const auto run = tessel::test::runOwnTest ("InstancesSideBySide.DISABLED_SavesFromAnotherProcess", 120000);
    for (const auto* variable : homeVariables)
        ::unsetenv (sharedName (variable).toRawUTF8());
    ASSERT_TRUE (tessel::test::passedAlone (run)) << run.output;
    ASSERT_EQ (namesInFile(), juce::StringArray ({ "From A", "From B" })) << "the other process kept this one's save";

    // What a browser does as it opens: this instance lists the other's save.
    auto& library = *instance->patchManager.library;
    library.takeInOthersActs();
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return namesIn (library.getLibraryTree()).contains ("From B"); }));

    save (*instance, "Again A");
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "Again A", "From A", "From B" }));
}

namespace
{
// One entry per patch name, in a folder that exists only as text.
juce::ValueTree entryOf (const juce::String& name, const juce::String& favourite = "0")
{
    return juce::ValueTree (ids::libraryEntry, { { ids::name, name },
                                                 { ids::collection, "User" },
                                                 { ids::favourite, favourite },
                                                 { ids::path, "/nowhere/" + name + ".xml" } });
}

LibraryAct saved (const juce::String& name, const juce::String& favourite = "0")
{
    LibraryAct act;
    act.entry = entryOf (name, favourite);
    act.path = act.entry[ids::path].toString();
    return act;
}

LibraryAct removed (const juce::String& name, bool onlyIfSeen = false)
{
    LibraryAct act;
    act.path = "/nowhere/" + name + ".xml";
    act.onlyIfSeen = onlyIfSeen;
    return act;
}

// "A" saved, "A*" saved as a favourite, "-A" removed; oldest first.
juce::String describe (const std::vector<LibraryAct>& acts)
{
    juce::StringArray parts;
    for (const auto& act : acts)
        parts.add (act.isRemoval() ? "-" + juce::File (act.path).getFileNameWithoutExtension()
                                   : act.entry[ids::name].toString() + (act.entry[ids::favourite].toString() == "1" ? "*" : ""));
    return parts.joinIntoString (" ");
}
}

// Two instances' connections to one library's acts, as two programs have them: per path
// the latest act stands, each reads the other's acts in the order they were made, and a
// commit takes in, under its own lock, what the other did since it last looked.
TEST (LibraryActs, PerPathTheLatestActStandsAndEachInstanceTakesInTheOthersInOrder)
{
    tessel::test::isolateHome();
    LibraryActs first (libraryFile(), tessel::treeLimits::library), second (libraryFile(), tessel::treeLimits::library);

    ASSERT_TRUE (first.commit ({ saved ("A"), saved ("B") }, 0, true).ok());
    const auto mine = second.commit ({ saved ("C") }, 0, true);
    ASSERT_TRUE (mine.ok()) << mine.failure;
    EXPECT_EQ (describe (mine.foreign), "A B") << "the other's acts, taken in with the commit";
    EXPECT_EQ (mine.counters.last, 3);

    // A favourite, a delete and a rename (the old path removed, the new saved), each after
    // the other instance's save of the same path: the later act stands.
    ASSERT_TRUE (first.commit ({ saved ("C", "1"), removed ("B") }, 2, true).ok());
    ASSERT_TRUE (second.commit ({ removed ("A"), saved ("A2") }, 3, true).ok());
    EXPECT_EQ (describe (second.readAfter (0).acts), "C* -B -A A2");
    EXPECT_EQ (describe (first.readAfter (5).acts), "-A A2");

    // A check's removal of a file it found gone gives way to an act it has not seen (the
    // other instance saved the file again meanwhile); one it has seen it overrules.
    ASSERT_TRUE (first.commit ({ saved ("A") }, 7, true).ok());
    ASSERT_TRUE (second.commit ({ removed ("A", true) }, 7, true).ok());
    EXPECT_EQ (describe (second.readAfter (7).acts), "A");
    ASSERT_TRUE (second.commit ({ removed ("A", true) }, 8, true).ok());
    EXPECT_EQ (describe (second.readAfter (7).acts), "-A");
}

// The library file is written in turns: an older library (a lower number, or one made
// before another instance's rescan) never replaces a newer one. A database made anew (the
// old one deleted, or set aside) numbers its acts after those the file holds.
TEST (LibraryActs, AnOlderLibraryNeverReplacesANewerOneAndNumbersGoOnAfterTheFile)
{
    tessel::test::isolateHome();
    const auto libraryWith = [] (const juce::String& name, juce::int64 sequence)
    {
        juce::ValueTree library (ids::library);
        library.setProperty (actsSequenceProperty, sequence, nullptr);
        library.appendChild (entryOf (name), nullptr);
        return tessel::encodeGzippedValueTree (library);
    };
    {
        LibraryActs acts (libraryFile(), tessel::treeLimits::library);
        juce::String failure;
        ASSERT_TRUE (acts.placeLibraryFile (libraryFile(), libraryWith ("Five", 5), 5, 0, failure)) << failure;
        EXPECT_FALSE (acts.placeLibraryFile (libraryFile(), libraryWith ("Three", 3), 3, 0, failure));
        EXPECT_TRUE (failure.isEmpty()) << "a newer library is no failure";
        EXPECT_EQ (namesInFile(), juce::StringArray ({ "Five" }));

        const auto rescan = acts.placeSnapshot (libraryFile(), 0, LibraryActs::SnapshotKind::complete,
                                                [&] (const std::vector<LibraryAct>&, juce::int64 number)
                                                { return libraryWith ("Rescanned", number); }, {}, failure);
        ASSERT_GT (rescan, 5) << failure;
        EXPECT_FALSE (acts.placeLibraryFile (libraryFile(), libraryWith ("Before Rescan", rescan + 1), rescan + 1, 0, failure))
            << "made before the rescan";
        EXPECT_TRUE (acts.placeLibraryFile (libraryFile(), libraryWith ("After Rescan", rescan + 1), rescan + 1, rescan, failure));
        EXPECT_EQ (storedActsSequence (libraryFile(), tessel::treeLimits::library), rescan + 1);
    }

    ASSERT_TRUE (LibraryActs::databaseFor (libraryFile()).deleteFile());
    LibraryActs fresh (libraryFile(), tessel::treeLimits::library);
    const auto committed = fresh.commit ({ saved ("New") }, 0, true);
    ASSERT_TRUE (committed.ok()) << committed.failure;
    EXPECT_GT (committed.counters.last, storedActsSequence (libraryFile(), tessel::treeLimits::library));
}

// A row of the acts that cannot be read (the database damaged in part) is set aside and
// said once; the others are taken in.
TEST (LibraryActs, ARowThatCannotBeReadIsSetAsideAndSaidOnce)
{
    tessel::test::isolateHome();
    LibraryActs acts (libraryFile(), tessel::treeLimits::library);
    ASSERT_TRUE (acts.commit ({ saved ("A"), saved ("B"), saved ("C") }, 0, true).ok());
    LibraryActs::takeNotices();

    sqlite3* db = nullptr;
    ASSERT_EQ (sqlite3_open (LibraryActs::databaseFor (libraryFile()).getFullPathName().toRawUTF8(), &db), SQLITE_OK);
    sqlite3_busy_timeout (db, 5000);
    EXPECT_EQ (sqlite3_exec (db, "UPDATE acts SET entry = x'789c0300000000' WHERE seq = 2;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close (db);

    EXPECT_EQ (describe (acts.readAfter (0).acts), "A C");
    const auto notices = LibraryActs::takeNotices();
    ASSERT_EQ (notices.size(), 1);
    EXPECT_TRUE (notices[0].startsWith ("1 change of the patch library could not be read and was set aside")) << notices[0];
    EXPECT_EQ (describe (acts.readAfter (0).acts), "A C");
    EXPECT_TRUE (LibraryActs::takeNotices().isEmpty()) << "said once";
}
