// A save the program reported as made stays listed: whatever another instance or another
// writer does, however soon the instance closes, and when the program is killed once the
// save has returned. The library file is written later and in the background; the save
// is an act committed before it returns, which every start and every instance takes in.

#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/SharedHomePrograms.h"
#include "tests/support/FactoryData.h"
#include "tests/support/StoredLibrary.h"

#include "model/CompressedTreeFile.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

using tessel::test::createProcessor;
using namespace tessel::test::library;

namespace savesKept
{
juce::File libraryFile() { return tessel::test::storedLibraryFile(); }
juce::File userFolder() { return tessel::platform::productDocumentsFolder().getChildFile ("User Patches"); }
juce::String pathOf (const juce::String& name) { return userFolder().getChildFile (name + ".xml").getFullPathName(); }

bool fileLists (const juce::String& name)
{
    for (const auto& entry : tessel::loadGzippedValueTree (libraryFile(), tessel::treeLimits::library))
        if (entry[ids::path].toString() == pathOf (name))
            return true;
    return false;
}

bool settled (Zentrova3AudioProcessor& processor)
{
    auto& library = *processor.patchManager.library;
    return ! library.isLoading() && ! library.isRebuildingInBackground() && ! library.isCheckingFiles();
}

std::unique_ptr<Zentrova3AudioProcessor> startInstance()
{
    auto processor = createProcessor();
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return settled (*processor); }));
    return processor;
}

// What the browser's save does: the patch file and its entry, then the library file in
// the background. Returns when the save has returned to the musician.
void save (Zentrova3AudioProcessor& processor, const juce::String& name)
{
    auto& manager = processor.patchManager;
    const juce::ValueTree form (ids::metadata, { { ids::name, name }, { ids::collection, "User" } });
    ASSERT_TRUE (manager.savePatch (form, manager.getUserPatchFolder().getFullPathName(), false)) << name;
    manager.library->saveLibraryInBackground();
}

// Another writer of the library file that knows nothing of the instances' acts (another
// program, a backup put back): it reads the file, and writes back what it read when it is
// told to, over whatever the instances wrote meanwhile.
class SlowWriter
{
public:
    SlowWriter() { libraryFile().loadFileAsData (read); }

    // Writes back what it read.
    void finish()
    {
        if (std::exchange (finished, true))
            return;
        EXPECT_TRUE (tessel::platform::replaceFileWithData (libraryFile(), read.getData(), read.getSize()));
    }

    ~SlowWriter() { finish(); }

private:
    bool finished = false;
    juce::MemoryBlock read;
};

using tessel::test::programs::BusyLoops;
using tessel::test::programs::environmentNumber;
using tessel::test::programs::takeTheSharedHome;
using tessel::test::programs::waitForFile;

// A program of its own running one of this file's disabled tests.
std::unique_ptr<tessel::test::ChildProcess> startProgram (const juce::String& test, const juce::File& log,
                                                          std::vector<std::pair<std::string, std::string>> environment)
{
    return tessel::test::programs::startProgram ("SavesKept." + test, log, std::move (environment));
}
}

//==============================================================================
// A save made while the stored library is still being read (a large library, the first
// seconds after a project opens), and the instance closed at once.
TEST (SavesKept, ASaveDuringTheLibrarysReadAndACloseAtOnceIsListedAtTheNextStart)
{
    tessel::test::isolateHome();
    ASSERT_GT (tessel::test::writeStoredLibrary (60000, false), 60000);   // large, with room
    savesKept::userFolder().createDirectory();

    {
        auto instance = createProcessor();
        ASSERT_TRUE (instance->patchManager.library->isLoading());
        savesKept::save (*instance, "Early Bird");
        EXPECT_TRUE (instance->patchManager.library->isLoading()) << "the read ended before the save: a smaller case";
    }

    const auto next = savesKept::startInstance();
    EXPECT_TRUE (next->patchManager.library->findEntryByPath (savesKept::pathOf ("Early Bird")).isValid());
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! next->patchManager.library->isWriting() && savesKept::fileLists ("Early Bird"); }));
}

// Another writer writes back the library file as it read it before a save, over the file
// the instance wrote with the save: the save is neither written over nor dropped, also
// when the instance closed at once.
TEST (SavesKept, AnotherWriterKeepingTheFileWritesBackWhatItReadAndTheSaveStays)
{
    tessel::test::isolateHome();
    tessel::test::installFactoryPatches();
    savesKept::startInstance();   // the first start writes the library file

    auto instance = savesKept::startInstance();
    auto writer = std::make_unique<savesKept::SlowWriter>();
    savesKept::save (*instance, "Patient");
    ASSERT_TRUE (instance->patchManager.library->findEntryByPath (savesKept::pathOf ("Patient")).isValid());
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! instance->patchManager.library->isWriting(); }));
    writer->finish();
    EXPECT_TRUE (instance->patchManager.library->findEntryByPath (savesKept::pathOf ("Patient")).isValid());

    // The same with the instance closed at once, while the other keeps the file.
    writer = std::make_unique<savesKept::SlowWriter>();
    savesKept::save (*instance, "Closed Early");
    instance.reset();
    writer->finish();
    const auto next = savesKept::startInstance();
    for (const auto* name : { "Patient", "Closed Early" })
        EXPECT_TRUE (next->patchManager.library->findEntryByPath (savesKept::pathOf (name)).isValid()) << name;
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! next->patchManager.library->isWriting() && savesKept::fileLists ("Closed Early"); }));
}

// A program killed right after a save returned (a crash, a host killed), while another
// writer had the library file: the next start lists the save.
TEST (SavesKept, AProgramKilledRightAfterASaveLosesNothing)
{
    tessel::test::isolateHome();
    tessel::test::installFactoryPatches();
    savesKept::startInstance();

    const auto log = tessel::test::isolatedRoot().getChildFile ("killed.log");
    {
        const savesKept::SlowWriter writer;
        const auto program = savesKept::startProgram ("DISABLED_SavesAndIsKilled", log, {});
        const auto status = program->waitForExit (tessel::test::patienceMs);
        ASSERT_TRUE (status.has_value()) << log.loadFileAsString();
        ASSERT_TRUE (juce::File (savesKept::pathOf ("Last Words")).existsAsFile()) << log.loadFileAsString();
    }

    const auto next = savesKept::startInstance();
    EXPECT_TRUE (next->patchManager.library->findEntryByPath (savesKept::pathOf ("Last Words")).isValid()) << log.loadFileAsString();
}

TEST (SavesKept, DISABLED_SavesAndIsKilled)
{
    ASSERT_TRUE (savesKept::takeTheSharedHome()) << "run by AProgramKilledRightAfterASaveLosesNothing";
    auto instance = savesKept::startInstance();
    savesKept::save (*instance, "Last Words");
    std::raise (SIGKILL);
}

// A program killed at the moment its save's patch file is there, before anything else the
// save does (the patch loaded into the instrument and listed takes a while on a busy
// machine): the next start lists the save, as the file holds it.
TEST (SavesKept, AProgramKilledAsSoonAsItsPatchFileIsThereLosesNothing)
{
    tessel::test::isolateHome();
    tessel::test::installFactoryPatches();
    savesKept::startInstance();

    const auto folder = tessel::test::isolatedRoot().getChildFile ("cut-short");
    folder.createDirectory();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto name = "Cut Short " + juce::String (round);
        const auto log = folder.getChildFile (name + ".log"), ready = folder.getChildFile (name + ".ready");
        const auto program = savesKept::startProgram ("DISABLED_SavesAndWaits", log,
                                                      { { "ZEN_TEST_SAVE", name.toStdString() },
                                                        { "ZEN_TEST_READY", ready.getFullPathName().toStdString() } });
        ASSERT_TRUE (savesKept::waitForFile (ready)) << log.loadFileAsString();

        const juce::File patch (savesKept::pathOf (name));
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (tessel::test::patienceMs);
        while (! patch.exists() && juce::Time::getMillisecondCounter() < deadline)
            ::usleep (100);
        program->signal (SIGKILL);
        ASSERT_TRUE (program->waitForExit (tessel::test::patienceMs).has_value());
        ASSERT_TRUE (patch.existsAsFile()) << log.loadFileAsString();

        const auto next = savesKept::startInstance();
        EXPECT_TRUE (next->patchManager.library->findEntryByPath (patch.getFullPathName()).isValid()) << name << " lost";
    }
}

TEST (SavesKept, DISABLED_SavesAndWaits)
{
    const char* name = std::getenv ("ZEN_TEST_SAVE");
    ASSERT_TRUE (savesKept::takeTheSharedHome() && name != nullptr) << "run by AProgramKilledAsSoonAsItsPatchFileIsThere...";
    auto instance = savesKept::startInstance();
    ASSERT_TRUE (juce::File (std::getenv ("ZEN_TEST_READY")).create());
    savesKept::save (*instance, name);
    for (;;)
        tessel::test::pumpFor (1000);   // until the test kills it
}

// Records of changes an earlier release kept beside the library file, however many: the
// next start takes in every one; one that cannot be read is set aside and said once.
TEST (SavesKept, EveryRecordAnEarlierReleaseKeptIsTakenIn)
{
    tessel::test::isolateHome();
    tessel::test::installFactoryPatches();
    savesKept::startInstance();   // the library file

    // 2,100 damaged records that sort first, then 5,000 that each list a save.
    const auto records = savesKept::libraryFile().getSiblingFile ("UPB_md_lib.pending");
    ASSERT_TRUE (records.createDirectory().wasOk());
    constexpr int damaged = 2100, saves = 5000;
    for (int i = 0; i < damaged; ++i)
        ASSERT_TRUE (records.getChildFile (juce::String::formatted ("00000000000000000001-1-%d.record", i)).replaceWithText ("not a tree"));
    savesKept::userFolder().createDirectory();
    for (int i = 0; i < saves; ++i)
    {
        const juce::File patch (savesKept::pathOf ("Kept " + juce::String (i)));
        ASSERT_TRUE (patch.create().wasOk());
        juce::ValueTree record (ids::libraryChanges);
        record.appendChild (MDL_Manager::readMetadataFromPatch (makePatch ("Kept " + juce::String (i), "User"),
                                                                patch.getFullPathName()), nullptr);
        const auto content = tessel::encodeGzippedValueTree (record);
        ASSERT_TRUE (records.getChildFile (juce::String::formatted ("00000000000000000002-1-%d.record", i))
                         .replaceWithData (content.getData(), content.getSize()));
    }
    MDL_Manager::takeNotices();

    const auto next = savesKept::startInstance();
    int listed = 0;
    for (const auto& entry : next->patchManager.library->getLibraryTree())
        listed += entry[ids::name].toString().startsWith ("Kept ") ? 1 : 0;
    EXPECT_EQ (listed, saves);

    const auto notices = MDL_Manager::takeNotices();
    ASSERT_EQ (notices.size(), 1) << notices.joinIntoString ("\n");
    EXPECT_TRUE (notices[0].startsWith ("2100 records of patch-library changes could not be read and were set aside")) << notices[0];
    EXPECT_EQ (records.getSiblingFile ("UPB_md_lib.pending (refused)").getNumberOfChildFiles (juce::File::findFiles), damaged);
    EXPECT_FALSE (records.exists());
    EXPECT_TRUE (MDL_Manager::takeNotices().isEmpty()) << "said once";
}

// Two programs on one home save at the same moment, and one of them closes at once (or is
// killed) right after its save returned, on a busy machine. Every save stays listed, also
// after both ended and a fresh start. ZEN_TEST_ROUNDS, ZEN_TEST_LIBRARY_ENTRIES and
// ZEN_TEST_BUSY_LOOPS_PER_CORE set the rounds, the library's size and the load
// (ZEN_TEST_BUSY_AT_FULL_PRIORITY=1 lets the loops compete with the programs as other work
// would; by default they yield to the rest of a test run).
TEST (SavesKept, TwoProgramsSavingAtOnceOneClosingAtOnceLoseNothing)
{
    tessel::test::isolateHome();
    tessel::test::installFactoryPatches();
    const int entries = savesKept::environmentNumber ("ZEN_TEST_LIBRARY_ENTRIES", 5000);
    ASSERT_GT (tessel::test::writeStoredLibrary (entries, true), entries);
    savesKept::startInstance();

    const int rounds = savesKept::environmentNumber ("ZEN_TEST_ROUNDS", 3);
    const savesKept::BusyLoops load (savesKept::environmentNumber ("ZEN_TEST_BUSY_LOOPS_PER_CORE", 2),
                          savesKept::environmentNumber ("ZEN_TEST_BUSY_AT_FULL_PRIORITY", 0) == 0);
    const auto folder = tessel::test::isolatedRoot().getChildFile ("rounds");
    folder.createDirectory();

    juce::StringArray lost;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        const auto go = folder.getChildFile ("go-" + juce::String (round));
        const auto stays = "Stays " + juce::String (round), closes = "Closes " + juce::String (round);
        const auto closing = round % 2 == 0 ? "close" : "kill";
        std::unique_ptr<tessel::test::ChildProcess> programs[2];
        juce::File logs[2], ready[2];
        const juce::String names[2] = { stays, closes };
        for (int i = 0; i < 2; ++i)
        {
            logs[i] = folder.getChildFile (names[i] + ".log");
            ready[i] = folder.getChildFile (names[i] + ".ready");
            programs[i] = savesKept::startProgram ("DISABLED_SavesWhenToldTo", logs[i],
                                        { { "ZEN_TEST_SAVE", names[i].toStdString() },
                                          { "ZEN_TEST_READY", ready[i].getFullPathName().toStdString() },
                                          { "ZEN_TEST_GO", go.getFullPathName().toStdString() },
                                          { "ZEN_TEST_END", i == 0 ? "stay" : closing } });
        }
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE (savesKept::waitForFile (ready[i])) << logs[i].loadFileAsString();
        ASSERT_TRUE (go.create());
        for (int i = 0; i < 2; ++i)
        {
            const auto status = programs[i]->waitForExit (tessel::test::patienceMs);
            ASSERT_TRUE (status.has_value()) << logs[i].loadFileAsString();
            ASSERT_TRUE (juce::File (savesKept::pathOf (names[i])).existsAsFile()) << logs[i].loadFileAsString();
        }

        const auto next = savesKept::startInstance();
        for (const auto& name : names)
            if (! next->patchManager.library->findEntryByPath (savesKept::pathOf (name)).isValid())
                lost.add (name);
    }
    EXPECT_TRUE (lost.isEmpty()) << lost.joinIntoString (", ") << " of " << rounds * 2 << " saves lost";
    std::printf ("%d rounds, %d saves, %d lost; library of %d entries; load average %s\n", rounds, rounds * 2, lost.size(),
                 entries, juce::File ("/proc/loadavg").loadFileAsString().trim().toRawUTF8());
}

TEST (SavesKept, DISABLED_SavesWhenToldTo)
{
    const char* name = std::getenv ("ZEN_TEST_SAVE");
    ASSERT_TRUE (savesKept::takeTheSharedHome() && name != nullptr) << "run by TwoProgramsSavingAtOnceOneClosingAtOnceLoseNothing";

    auto instance = savesKept::startInstance();
    ASSERT_TRUE (juce::File (std::getenv ("ZEN_TEST_READY")).create());
    ASSERT_TRUE (savesKept::waitForFile (juce::File (std::getenv ("ZEN_TEST_GO"))));
    savesKept::save (*instance, name);

    const juce::String end (std::getenv ("ZEN_TEST_END"));
    if (end == "kill")
        std::raise (SIGKILL);
    if (end == "close")
    {
        instance.reset();
        return;
    }
    // The other program stays a while, and closes once its own writes are done.
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! instance->patchManager.library->isWriting(); }));
}

//==============================================================================
// An entry the library file lacks while its patch file is there: removed on purpose by
// another program (which marks it), it goes from every instance; lost by a write that
// did not merge (a file put back from elsewhere), it is kept and written again.
TEST (SavesKept, AnEntryGoneFromTheFileIsDroppedOnlyWhereItWasRemovedOnPurpose)
{
    tessel::test::isolateHome();
    tessel::test::installFactoryPatches();
    for (const auto* name : { "Removed There", "Lost There" })
        writePatch (savesKept::userFolder(), makePatch (name, "User"), juce::String (name) + ".xml");
    savesKept::startInstance();
    auto instance = savesKept::startInstance();
    auto& library = *instance->patchManager.library;
    for (const auto* name : { "Removed There", "Lost There" })
        ASSERT_TRUE (library.findEntryByPath (savesKept::pathOf (name)).isValid()) << name;

    // Another program takes "Removed There" out of the library, its file left where it is.
    const auto log = tessel::test::isolatedRoot().getChildFile ("remover.log");
    {
        const auto program = savesKept::startProgram ("DISABLED_RemovesAnEntryAndKeepsItsFile", log, {});
        const auto status = program->waitForExit (tessel::test::patienceMs);
        ASSERT_TRUE (status.has_value() && *status == 0) << log.loadFileAsString();
    }
    ASSERT_FALSE (savesKept::fileLists ("Removed There")) << log.loadFileAsString();

    // A write that did not merge puts a file back without "Lost There".
    {
        auto stored = tessel::loadGzippedValueTree (savesKept::libraryFile(), tessel::treeLimits::library);
        stored.removeChild (stored.getChildWithProperty (ids::path, savesKept::pathOf ("Lost There")), nullptr);
        ASSERT_TRUE (tessel::saveGzippedValueTree (stored, savesKept::libraryFile(), tessel::treeLimits::library));
    }

    savesKept::save (*instance, "Trigger");
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isWriting() && savesKept::fileLists ("Trigger"); }));
    // What the write read of the others reaches the instance's list from the message loop.
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! library.findEntryByPath (savesKept::pathOf ("Removed There")).isValid(); }));
    EXPECT_FALSE (savesKept::fileLists ("Removed There"));
    EXPECT_TRUE (library.findEntryByPath (savesKept::pathOf ("Lost There")).isValid());
    EXPECT_TRUE (savesKept::fileLists ("Lost There"));
}

TEST (SavesKept, DISABLED_RemovesAnEntryAndKeepsItsFile)
{
    ASSERT_TRUE (savesKept::takeTheSharedHome()) << "run by AnEntryGoneFromTheFileIsDropped...";
    auto instance = savesKept::startInstance();
    auto& library = *instance->patchManager.library;
    ASSERT_TRUE (library.removePatches ({ savesKept::pathOf ("Removed There") }, true, false));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isWriting() && ! savesKept::fileLists ("Removed There"); }));
}
