// What one program does to the patch library, another program on the same home keeps: a
// rename made while the other has its save form open is listed by both and by the next
// start, whether the other then saves or merely takes the rename in. And a save whose
// change the library cannot record (a folder that cannot be written, a full disk) says so
// in the browser, with the reason, and is not listed as though it were kept.

#include "model/CompressedTreeFile.h"
#include "platform/Folders.h"
#include "tests/browser/support/InstanceEditor.h"
#include "tests/browser/support/LibraryHome.h"
#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/support/SharedHomePrograms.h"

#include <gtest/gtest.h>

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
