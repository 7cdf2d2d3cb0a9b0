// What one program does to the patch library, another program on the same home keeps: a
// rename made while the other has its save form open is listed by both and by the next
// start, whether the other then saves or merely takes the rename in. And a save whose
// change the library cannot record (a folder that cannot be written, a full disk, another
// program holding the library's database) says so in the browser, with the reason, at
// once, and is not listed as though it were kept. A database that is not what it was at a
// start (emptied, gone, something else in its place) is set aside, said once, and the
// library made again from the patch folders.

#include "model/CompressedTreeFile.h"
#include "patches/library/LibraryActs.h"
#include "patches/library/LibraryFile.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"
#include "tests/browser/support/InstanceEditor.h"
#include "tests/browser/support/LibraryHome.h"
#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/support/SharedHomePrograms.h"
#include "tests/support/SpecialFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace tessel::upb;
using tessel::test::browser::InstanceEditor;
using tessel::test::browser::SaveFileDialog;
namespace programs = tessel::test::programs;

juce::File userFolder() { return tessel::platform::productDocumentsFolder().getChildFile ("User Patches"); }
juce::String pathOf (const juce::String& name) { return userFolder().getChildFile (name + ".xml").getFullPathName(); }
juce::File dataFolder() { return tessel::platform::productUserDataFolder().getChildFile ("Data"); }

std::unique_ptr<Zentrova3AudioProcessor> startInstance()
{
    auto processor = tessel::test::createProcessor();
    auto& library = *processor->patchManager.library;
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isLoading() && ! library.isRebuildingInBackground()
                                                       && ! library.isCheckingFiles(); }));
    return processor;
}

// The names the patch list of the editor's browser shows, in order.
juce::String listed (InstanceEditor& instance)
{
    juce::StringArray names;
    for (const auto& item : instance.browser().getPatchLibrary().getPatchList().getItems())
        names.add (item["ListData"].toString());
    names.sort (false);
    return names.joinIntoString (", ");
}

juce::StringArray namesListedAtAStart()
{
    const auto instance = startInstance();
    juce::StringArray names;
    for (const auto& entry : instance->patchManager.library->getLibraryTree())
        if (juce::File (entry[ids::path].toString()).isAChildOf (userFolder()))
            names.add (entry[ids::name].toString());
    names.sort (false);
    return names;
}

// The program that renames, and the one whose save form is open meanwhile.
void renameInThisProgram()
{
    const auto instance = startInstance();
    InstanceEditor editor (*instance);
    editor.showBrowser (true);
    auto& list = editor.browser().getPatchLibrary().getPatchList();
    const auto item = list.findItemByPath (pathOf ("Old Name"));
    ASSERT_TRUE (item.isValid()) << listed (editor);
    list.selectRow (list.getItems().indexOf (item));
    list.renameSelectedPatch ("New Name");
    ASSERT_TRUE (juce::File (pathOf ("New Name")).existsAsFile());
    EXPECT_EQ (listed (editor), "Keep, New Name");
}

void saveFormOpenInThisProgram (const juce::String& then)
{
    SaveFileDialog dialog;
    const auto instance = startInstance();
    InstanceEditor editor (*instance);
    editor.showBrowser (true);
    editor.browser().showSaveMenu();
    editor.browser().getSaveMenu().nameBar.setText ("From B", true);
    ASSERT_TRUE (juce::File (std::getenv ("ZEN_TEST_READY")).create());
    ASSERT_TRUE (programs::waitForFile (juce::File (std::getenv ("ZEN_TEST_GO"))));

    if (then == "save")
    {
        editor.submitSaveAs (dialog, "From B");
        ASSERT_TRUE (instance->patchManager.library->findEntryByPath (pathOf ("From B")).isValid());
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return listed (editor) == "From B, Keep, New Name"; })) << listed (editor);
    }
    else
    {
        editor.close();   // opened again, it takes in what the other program did
        editor.open();
        editor.showBrowser (true);
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return listed (editor) == "Keep, New Name"; })) << listed (editor);
    }
}
}

TEST (SavesAcrossPrograms, DISABLED_RenamesAPatch)
{
    ASSERT_TRUE (programs::takeTheSharedHome()) << "run by ARenameWhileAnotherProgramHasItsSaveFormOpenStaysListed";
    renameInThisProgram();
}

TEST (SavesAcrossPrograms, DISABLED_HasItsSaveFormOpen)
{
    ASSERT_TRUE (programs::takeTheSharedHome()) << "run by ARenameWhileAnotherProgramHasItsSaveFormOpenStaysListed";
    saveFormOpenInThisProgram (std::getenv ("ZEN_TEST_THEN"));
}

TEST (SavesAcrossPrograms, ARenameWhileAnotherProgramHasItsSaveFormOpenStaysListed)
{
    tessel::test::isolateHome();
    const auto folder = tessel::test::isolatedRoot().getChildFile ("rounds");
    folder.createDirectory();

    // ZEN_TEST_ROUNDS sets the rounds; the other program saves in even rounds, and only
    // takes the rename in in odd ones.
    juce::StringArray lost;
    const int rounds = programs::environmentNumber ("ZEN_TEST_ROUNDS", 4);
    for (int round = 0; round < rounds; ++round)
    {
        const juce::String then (round % 2 == 0 ? "save" : "take in");
        SCOPED_TRACE (then);
        userFolder().deleteRecursively();
        tessel::test::library::writePatch (userFolder(), tessel::test::library::makePatch ("Keep", "User"), "Keep.xml");
        tessel::test::library::writePatch (userFolder(), tessel::test::library::makePatch ("Old Name", "User"), "Old Name.xml");
        dataFolder().deleteRecursively();
        ASSERT_EQ (namesListedAtAStart(), juce::StringArray ({ "Keep", "Old Name" }));

        const auto tag = juce::String (round);
        const auto ready = folder.getChildFile ("ready-" + tag), go = folder.getChildFile ("go-" + tag);
        const auto logB = folder.getChildFile ("b-" + tag + ".log"), logA = folder.getChildFile ("a-" + tag + ".log");
        const auto b = programs::startProgram ("SavesAcrossPrograms.DISABLED_HasItsSaveFormOpen", logB,
                                               { { "ZEN_TEST_READY", ready.getFullPathName().toStdString() },
                                                 { "ZEN_TEST_GO", go.getFullPathName().toStdString() },
                                                 { "ZEN_TEST_THEN", then.toStdString() } });
        ASSERT_TRUE (programs::waitForFile (ready)) << logB.loadFileAsString();

        const auto a = programs::startProgram ("SavesAcrossPrograms.DISABLED_RenamesAPatch", logA);
        const auto renamed = a->waitForExit (tessel::test::patienceMs);
        ASSERT_TRUE (renamed.has_value() && *renamed == 0) << logA.loadFileAsString();
        ASSERT_TRUE (go.create());
        const auto ended = b->waitForExit (tessel::test::patienceMs);
        ASSERT_TRUE (ended.has_value() && *ended == 0) << logB.loadFileAsString();

        const auto names = namesListedAtAStart();
        if (! names.contains ("New Name") || names.contains ("Old Name"))
            lost.add (then + ": " + names.joinIntoString (", "));
        EXPECT_EQ (names.contains ("From B"), then == "save");
    }
    EXPECT_TRUE (lost.isEmpty()) << lost.joinIntoString ("; ");
    std::printf ("%d rounds, %d renames lost; load average %s\n", rounds, lost.size(),
                 juce::File ("/proc/loadavg").loadFileAsString().trim().toRawUTF8());
}

//==============================================================================
namespace
{
// The library's folder as a musician may meet it: read-only, or on a full disk. The folder
// holds the library as the last start left it; mounted over it, the same files are there
// but cannot be written (or have no room). Needs the right to mount, which a test run as
// root has on most machines; without it the case is skipped and says why.
class DataFolderThatCannotBeWritten
{
public:
    enum class Kind { readOnly, full };

    explicit DataFolderThatCannotBeWritten (Kind kind)
    {
        const auto data = dataFolder().getFullPathName().toStdString();
        const auto kept = tessel::test::isolatedRoot().getChildFile ("data-kept");
        kept.deleteRecursively();
        if (! dataFolder().copyDirectoryTo (kept))
        {
            why = "the data folder could not be copied";
            return;
        }

        if (::geteuid() != 0 && kind == Kind::readOnly)
        {
            mounted = false;
            ready = ::chmod (data.c_str(), 0555) == 0;
            why = std::strerror (errno);
            return;
        }

        if (kind == Kind::readOnly)
            ready = ::mount (data.c_str(), data.c_str(), nullptr, MS_BIND, nullptr) == 0
                 && ::mount (nullptr, data.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        else
            ready = ::mount ("tmpfs", data.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (! ready)
        {
            why = "cannot mount here (" + juce::String (std::strerror (errno)) + ")";
            ::umount (data.c_str());
            return;
        }
        mounted = true;
        if (kind == Kind::full)
        {
            // The library as it was, then nothing more: a filler takes every byte left.
            kept.copyDirectoryTo (dataFolder());
            juce::FileOutputStream filler (dataFolder().getChildFile ("filler"));
            const juce::HeapBlock<char> block (4096, true);
            while (filler.write (block.get(), 4096) && filler.getStatus().wasOk())
                filler.flush();
        }
    }

    ~DataFolderThatCannotBeWritten()
    {
        const auto data = dataFolder().getFullPathName().toStdString();
        if (mounted)
            ::umount2 (data.c_str(), MNT_DETACH);
        else
            ::chmod (data.c_str(), 0755);
    }

    bool ready = false;
    juce::String why;

private:
    bool mounted = false;
};

void saveWhereTheLibraryCannotRecord (DataFolderThatCannotBeWritten::Kind kind)
{
    tessel::test::isolateHome();
    tessel::test::library::writePatch (userFolder(), tessel::test::library::makePatch ("Keep", "User"), "Keep.xml");
    namesListedAtAStart();   // the library and its acts, as a first start leaves them

    {
        DataFolderThatCannotBeWritten data (kind);
        if (! data.ready)
            GTEST_SKIP() << data.why;

        SaveFileDialog dialog;
        const auto instance = startInstance();
        InstanceEditor editor (*instance);
        editor.submitSaveAs (dialog, "Not Kept");
        ASSERT_TRUE (juce::File (pathOf ("Not Kept")).existsAsFile()) << "the patch file itself is written";

        auto& alerts = editor.browser().getAlertManager();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return tessel::test::browser::newestAlert (alerts) != nullptr; }, 10000));
        const auto text = tessel::test::browser::alertText (alerts);
        EXPECT_TRUE (text.startsWith ("WARNING|The patch 'Not Kept' is saved as " + pathOf ("Not Kept")
                                      + ",\nbut the patch library could not record it (")) << text;
        EXPECT_TRUE (text.contains (kind == DataFolderThatCannotBeWritten::Kind::full
                                        ? juce::String ("(the disk is full)")
                                        : "(the folder " + dataFolder().getFullPathName() + " cannot be written)")) << text;
        EXPECT_FALSE (instance->patchManager.library->findEntryByPath (pathOf ("Not Kept")).isValid());
        EXPECT_EQ (listed (editor), "Keep") << "not shown as listed";

        // An edit the library cannot record is said the same way.
        while (auto* alert = tessel::test::browser::newestAlert (alerts))
            alerts.removeAlert (alert);
        editor.browser().setPatchFavState (true, instance->patchManager.library->findEntryByPath (pathOf ("Keep")));
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return tessel::test::browser::newestAlert (alerts) != nullptr; }, 10000));
        EXPECT_TRUE (tessel::test::browser::alertText (alerts).startsWith ("WARNING|The patch library could not record this change ("))
            << tessel::test::browser::alertText (alerts);
    }

    // Nothing pretended: the next start does not list it either (until a Refresh).
    EXPECT_EQ (namesListedAtAStart(), juce::StringArray ({ "Keep" }));
}
}

TEST (SavesAcrossPrograms, ASaveInAReadOnlyDataFolderIsSaidAndNotListed)
{
    saveWhereTheLibraryCannotRecord (DataFolderThatCannotBeWritten::Kind::readOnly);
}

TEST (SavesAcrossPrograms, ASaveOnAFullDiskIsSaidAndNotListed)
{
    saveWhereTheLibraryCannotRecord (DataFolderThatCannotBeWritten::Kind::full);
}

//==============================================================================
namespace
{
juce::File databaseFile() { return dataFolder().getChildFile ("UPB_md_lib.acts"); }

juce::File environmentFile (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::File (value) : juce::File();
}
}

// Another program holding the library's database in a write transaction (a stuck
// instance, a backup tool), until it is told to let go or ZEN_TEST_HOLD_MS have passed. It
// says "released" just before it lets go.
TEST (SavesAcrossPrograms, DISABLED_HoldsTheLibrarysDatabase)
{
    ASSERT_TRUE (programs::takeTheSharedHome()) << "run by ASaveWhileAnotherProgramHoldsTheLibraryIsSaidAtOnceAndNotListed";
    sqlite3* db = nullptr;
    ASSERT_EQ (sqlite3_open (databaseFile().getFullPathName().toRawUTF8(), &db), SQLITE_OK);
    sqlite3_busy_timeout (db, 10000);
    ASSERT_EQ (sqlite3_exec (db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg (db);
    ASSERT_TRUE (environmentFile ("ZEN_TEST_READY").create());
    programs::waitForFile (environmentFile ("ZEN_TEST_GO"), programs::environmentNumber ("ZEN_TEST_HOLD_MS", 15000));
    ASSERT_TRUE (environmentFile ("ZEN_TEST_RELEASED").create());
    sqlite3_exec (db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close (db);
}

// While another program holds the database, a save is said at once as not recorded, with
// the reason, and is not listed; so is an edit; and the instance closes without waiting
// for the other program. Each of them ends while the other program still holds the
// database (it lets go on its own after 15 s, or ZEN_TEST_HOLD_MS, well before a window
// frozen for each of the save's two commits would have come back).
TEST (SavesAcrossPrograms, ASaveWhileAnotherProgramHoldsTheLibraryIsSaidAtOnceAndNotListed)
{
    tessel::test::isolateHome();
    tessel::test::library::writePatch (userFolder(), tessel::test::library::makePatch ("Keep", "User"), "Keep.xml");
    namesListedAtAStart();   // the library and its acts, as a first start leaves them

    auto instance = startInstance();
    auto editor = std::make_unique<InstanceEditor> (*instance);
    editor->showBrowser (true);
    auto& alerts = editor->browser().getAlertManager();
    const auto newestAlertText = [&] { return tessel::test::browser::alertText (alerts); };

    const int holdMs = programs::environmentNumber ("ZEN_TEST_HOLD_MS", 15000);
    const auto folder = tessel::test::isolatedRoot().getChildFile ("holder");
    folder.createDirectory();
    const auto ready = folder.getChildFile ("ready"), go = folder.getChildFile ("go"), released = folder.getChildFile ("released");
    const auto log = folder.getChildFile ("holder.log");
    const auto holder = programs::startProgram ("SavesAcrossPrograms.DISABLED_HoldsTheLibrarysDatabase", log,
                                                { { "ZEN_TEST_READY", ready.getFullPathName().toStdString() },
                                                  { "ZEN_TEST_GO", go.getFullPathName().toStdString() },
                                                  { "ZEN_TEST_RELEASED", released.getFullPathName().toStdString() },
                                                  { "ZEN_TEST_HOLD_MS", std::to_string (holdMs) } });
    ASSERT_TRUE (programs::waitForFile (ready)) << log.loadFileAsString();

    // The save, as the musician makes it, until the window says what became of it.
    SaveFileDialog dialog;
    const auto saveStarted = juce::Time::getMillisecondCounterHiRes();
    editor->submitSaveAs (dialog, "Not Kept");
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return tessel::test::browser::newestAlert (alerts) != nullptr
                                                       || instance->patchManager.library->findEntryByPath (pathOf ("Not Kept")).isValid(); },
                                          30000));
    const auto saveSeconds = (juce::Time::getMillisecondCounterHiRes() - saveStarted) / 1000.0;
    EXPECT_FALSE (released.exists()) << "the save waited for the other program (" << saveSeconds << " s)";
    EXPECT_TRUE (newestAlertText().startsWith ("WARNING|The patch 'Not Kept' is saved as " + pathOf ("Not Kept")
                                               + ",\nbut the patch library could not record it (another program kept the "
                                                 "patch library busy)")) << newestAlertText();
    EXPECT_TRUE (juce::File (pathOf ("Not Kept")).existsAsFile()) << "the patch file itself is written";
    EXPECT_FALSE (instance->patchManager.library->findEntryByPath (pathOf ("Not Kept")).isValid());
    EXPECT_EQ (listed (*editor), "Keep") << "not shown as listed";

    // An edit is said the same way, as soon.
    while (auto* alert = tessel::test::browser::newestAlert (alerts))
        alerts.removeAlert (alert);
    const auto editStarted = juce::Time::getMillisecondCounterHiRes();
    editor->browser().setPatchFavState (true, instance->patchManager.library->findEntryByPath (pathOf ("Keep")));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return tessel::test::browser::newestAlert (alerts) != nullptr; }, 30000));
    const auto editSeconds = (juce::Time::getMillisecondCounterHiRes() - editStarted) / 1000.0;
    EXPECT_FALSE (released.exists()) << "the edit waited for the other program (" << editSeconds << " s)";
    EXPECT_TRUE (newestAlertText().startsWith ("WARNING|The patch library could not record this change (another program "
                                               "kept the patch library busy)")) << newestAlertText();

    // The instance closes (its library's writer was waiting for the database meanwhile).
    const auto closeStarted = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    instance.reset();
    const auto closeSeconds = (juce::Time::getMillisecondCounterHiRes() - closeStarted) / 1000.0;
    EXPECT_FALSE (released.exists()) << "the close waited for the other program (" << closeSeconds << " s)";
    std::printf ("with another program holding the library: save %.2f s until the alert, edit %.2f s, close %.2f s\n",
                 saveSeconds, editSeconds, closeSeconds);

    ASSERT_TRUE (go.create());
    const auto ended = holder->waitForExit (tessel::test::patienceMs);
    ASSERT_TRUE (ended.has_value() && *ended == 0) << log.loadFileAsString();

    // Nothing pretended: the next start does not list it either (until a Refresh).
    EXPECT_EQ (namesListedAtAStart(), juce::StringArray ({ "Keep" }));
}

// A start while another program holds the database: the library's read waits for it as
// long as SQLite's timeout, well after the window opened, and what it could not read is
// said in the window then, not only on the error stream.
TEST (SavesAcrossPrograms, AStartWhileAnotherProgramHoldsTheLibrarySaysInTheWindowWhatItCouldNotRead)
{
    tessel::test::isolateHome();
    tessel::test::library::writePatch (userFolder(), tessel::test::library::makePatch ("Keep", "User"), "Keep.xml");
    namesListedAtAStart();

    const auto folder = tessel::test::isolatedRoot().getChildFile ("holder");
    folder.createDirectory();
    const auto ready = folder.getChildFile ("ready"), go = folder.getChildFile ("go"), released = folder.getChildFile ("released");
    const auto log = folder.getChildFile ("holder.log");
    const auto holder = programs::startProgram ("SavesAcrossPrograms.DISABLED_HoldsTheLibrarysDatabase", log,
                                                { { "ZEN_TEST_READY", ready.getFullPathName().toStdString() },
                                                  { "ZEN_TEST_GO", go.getFullPathName().toStdString() },
                                                  { "ZEN_TEST_RELEASED", released.getFullPathName().toStdString() },
                                                  { "ZEN_TEST_HOLD_MS", "60000" } });
    ASSERT_TRUE (programs::waitForFile (ready)) << log.loadFileAsString();

    {
        // The window opens at once, as the program's does, while the library is still read.
        auto instance = tessel::test::createProcessor();
        InstanceEditor editor (*instance);
        editor.showBrowser (true);
        ASSERT_TRUE (instance->patchManager.library->isLoading()) << "the library was read before the window opened";
        auto& alerts = editor.browser().getAlertManager();
        const auto said = [&]
        {
            for (auto* alert : alerts.getAlerts())
                if (alert->message.contains ("could not be read (another program kept the patch library busy)"))
                    return true;
            return false;
        };
        EXPECT_TRUE (tessel::test::pumpUntil (said, 45000)) << tessel::test::browser::alertText (alerts);
        EXPECT_FALSE (released.exists()) << "the window said it only once the other program had let go";
    }

    ASSERT_TRUE (go.create());
    const auto ended = holder->waitForExit (tessel::test::patienceMs);
    ASSERT_TRUE (ended.has_value() && *ended == 0) << log.loadFileAsString();
}

//==============================================================================
namespace
{
juce::File libraryFile() { return dataFolder().getChildFile ("UPB_md_lib.tessel"); }

juce::StringArray userNamesIn (const juce::ValueTree& library)
{
    juce::StringArray names;
    for (const auto& entry : library)
        if (juce::File (entry[ids::path].toString()).isAChildOf (userFolder()))
            names.add (entry[ids::name].toString());
    names.sort (false);
    return names;
}

// Three patches listed, then two saved whose acts are in the database alone: the library
// file is as it was written before them (a close does not write it).
void libraryWithSavesInTheDatabaseAlone()
{
    tessel::test::isolateHome();
    for (const auto* name : { "One", "Two", "Three" })
        tessel::test::library::writePatch (userFolder(), tessel::test::library::makePatch (name, "User"), juce::String (name) + ".xml");
    namesListedAtAStart();
    juce::MemoryBlock before;
    ASSERT_TRUE (libraryFile().loadFileAsData (before));
    {
        const auto instance = startInstance();
        auto& manager = instance->patchManager;
        for (const auto* name : { "Four", "Five" })
        {
            const juce::ValueTree form (ids::metadata, { { ids::name, name }, { ids::collection, "User" } });
            ASSERT_TRUE (manager.savePatch (form, manager.getUserPatchFolder().getFullPathName(), false)) << name;
        }
    }
    ASSERT_TRUE (tessel::platform::replaceFileWithData (libraryFile(), before.getData(), before.getSize()));
    ASSERT_GT (storedActsSequence (libraryFile(), tessel::treeLimits::library), 0);
}

bool isRegularFile (const juce::File& file)
{
    struct stat found {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &found) == 0 && S_ISREG (found.st_mode);
}
}

// The database as a start may find it beside a library file that was written beside one:
// emptied, gone, or something that is not a file in its place (which is never opened).
// The library is made again from the patch folders, so every patch file is listed; what
// was there is set aside; and the window says so once, naming what was found. A library
// file of an earlier release (no sequence) beside no database is taken as it is.
TEST (SavesAcrossPrograms, ADatabaseThatIsNotWhatItWasIsSetAsideAndTheLibraryMadeAgain)
{
    // Outside the data folder, in the home of the case.
    const auto elsewhere = [] { return tessel::test::isolatedRoot().getChildFile ("elsewhere"); };
    const auto linkTo = [] (const juce::File& target)
    {
        return ::symlink (target.getFullPathName().toRawUTF8(), databaseFile().getFullPathName().toRawUTF8()) == 0;
    };
    struct Case
    {
        const char* name;
        std::function<bool()> make;   // what replaces the database
        juce::String said;            // what the window says ("ELSEWHERE" for that folder); empty: nothing
        bool setAsideWhole;           // moved aside as "UPB_md_lib (refused).acts"
    };
    const std::vector<Case> cases {
        { "empty", [] { return databaseFile().create().wasOk(); }, "\" was empty, though the library file was written beside it", false },
        { "missing", [] { return true; }, "\" was missing, though the library file was written beside it", false },
        { "a FIFO", [] { return tessel::test::makeFifo (databaseFile()); }, "\" is not a regular file but a FIFO; it was set aside", true },
        { "a link to /dev/zero", [&] { return linkTo (juce::File ("/dev/zero")); },
          "\" is not a regular file but a link to /dev/zero (a device); it was set aside", true },
        { "a link to a folder", [&] { return elsewhere().createDirectory().wasOk() && linkTo (elsewhere()); },
          "\" is not a regular file but a link to ELSEWHERE (a folder); it was set aside", true },
        { "a link to nothing", [&] { return linkTo (elsewhere().getChildFile ("gone.acts")); },
          "\" is not a regular file but a link to ELSEWHERE/gone.acts, which is not there; it was set aside", true },
        { "damaged", [] { juce::MemoryBlock noise (8192); juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
                          return databaseFile().replaceWithData (noise.getData(), noise.getSize()); },
          "\" is damaged; it was set aside", true },
        { "an earlier release's library", []
          {
              auto library = tessel::loadGzippedValueTree (libraryFile(), tessel::treeLimits::library);
              library.removeProperty (actsSequenceProperty, nullptr);
              return tessel::saveGzippedValueTree (library, libraryFile(), tessel::treeLimits::library);
          }, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        libraryWithSavesInTheDatabaseAlone();
        if (HasFatalFailure())
            return;
        for (const auto* suffix : { "", "-wal", "-shm" })
            ASSERT_TRUE (dataFolder().getChildFile (juce::String ("UPB_md_lib.acts") + suffix).deleteFile());
        ASSERT_TRUE (c.make());
        MDL_Manager::takeNotices();

        const tessel::test::FifoWatchdog watchdog ({ databaseFile() }, std::chrono::seconds (20));
        const auto instance = startInstance();
        const auto every = juce::StringArray ({ "Five", "Four", "One", "Three", "Two" });
        EXPECT_EQ (userNamesIn (instance->patchManager.library->getLibraryTree()).joinIntoString (", "),
                   (c.said.isEmpty() ? juce::StringArray ({ "One", "Three", "Two" }) : every).joinIntoString (", "));
        EXPECT_TRUE (isRegularFile (databaseFile())) << "a database made anew";
        const auto aside = dataFolder().getChildFile ("UPB_md_lib (refused).acts");
        EXPECT_EQ (aside.exists() || aside.isSymbolicLink(), c.setAsideWhole);

        if (c.said.isEmpty())
        {
            EXPECT_TRUE (MDL_Manager::takeNotices().isEmpty()) << MDL_Manager::takeNotices().joinIntoString ("\n");
        }
        else
        {
            InstanceEditor editor (*instance);
            auto& alerts = editor.browser().getAlertManager();
            if (! tessel::test::pumpUntil ([&] { return tessel::test::browser::newestAlert (alerts) != nullptr; }, 10000))
            {
                ADD_FAILURE() << "nothing said";
                continue;
            }
            const auto text = tessel::test::browser::alertText (alerts);
            EXPECT_EQ (alerts.getAlerts().size(), 1) << text;
            EXPECT_TRUE (text.startsWith ("WARNING|The patch library's record of changes \"" + databaseFile().getFullPathName()
                                          + c.said.replace ("ELSEWHERE", elsewhere().getFullPathName()))) << text;
            EXPECT_TRUE (text.endsWith (" the library is made again from the patch folders.")) << text;
            EXPECT_EQ (text.indexOf ("record of changes"), text.lastIndexOf ("record of changes")) << "said once: " << text;
            EXPECT_TRUE (MDL_Manager::takeNotices().isEmpty()) << "said once";
        }
        EXPECT_FALSE (watchdog.hadToFreeAReader()) << "the FIFO was opened";
    }
}
