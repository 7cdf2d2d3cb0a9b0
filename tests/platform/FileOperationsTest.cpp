/*
 * Runs the file operations of the platform layer against real files, folders, child processes and
 * threads, all under the isolated test root apart from paths that are meant to fail. The atomic
 * write tests check that a target ends with either its whole new content or its old one, with no
 * temporary file beside it, also on a full disk or when another process makes the same folders.
 * The trash tests read back the moved or copied item and its info record. The opener tests use
 * small shell scripts as programs and pump the message loop until they answer. Tests that change
 * the environment or install the folder hook put it back before they check the result.
 */
#include "platform/FileOperations.h"
#include "platform/Folders.h"
#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tessel::platform;

namespace
{
// A name already in use gets a number, so tests that count entries start from an empty folder.
juce::File scratch (const juce::String& name)
{
    auto folder = tessel::test::isolatedRoot().getChildFile ("scratch").getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

// Worked out at each call instead of being stored, so it follows the data folder in force at that
// moment.
juce::File trashFolder() { return commonDataFolder().getChildFile ("Trash"); }
}

TEST (AtomicWrite, CreatesParentsAndReplacesContent)
{
    // None of the folders a, b and c exists yet; the write has to make all three.
    const auto target = scratch ("atomic").getChildFile ("a/b/c/file.txt");
    // The first content is 5000 characters and the second 5, so remains of the longer one would
    // show if the file were just overwritten in place.
    ASSERT_TRUE (replaceFileWithText (target, juce::String::repeatedString ("long ", 1000)));
    ASSERT_TRUE (replaceFileWithText (target, "short"));
    EXPECT_EQ (target.loadFileAsString(), "short");
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary sibling may remain";
}

TEST (AtomicWrite, AbandonedOrImpossibleWritesLeaveTheOldFile)
{
    const auto folder = scratch ("atomic-fail");
    const auto target = folder.getChildFile ("keep.txt");
    ASSERT_TRUE (target.replaceWithText ("original"));

    // The callback has written bytes by the time it returns false. Its answer decides, so those
    // bytes must never reach the target.
    EXPECT_FALSE (replaceFileAtomically (target, [] (juce::OutputStream& out) { out << "partial"; return false; }));
    EXPECT_EQ (target.loadFileAsString(), "original");
    EXPECT_FALSE (replaceFileWithText (folder, "a folder is not a file"));
    // The proc file system does not let a folder be made there, not even by root, so this fails
    // for any user running the tests.
    EXPECT_FALSE (replaceFileWithText (juce::File ("/proc/zen-cannot-write/file"), "x"));
    // Hidden entries are counted too, so an abandoned temporary file would make this 2.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (Trash, RoundTripWithInfoRecord)
{
    trashFolder().deleteRecursively();   // created on demand
    const auto folder = scratch ("trash me");
    // Spaces and both kinds of quotes are chosen because the info record has to escape them.
    const auto file = folder.getChildFile ("My \"Patch\" 'one'.xml");
    ASSERT_TRUE (file.replaceWithText ("<patch/>"));

    juce::String reason;
    ASSERT_TRUE (moveToTrash (file, &reason)) << reason;
    EXPECT_FALSE (file.exists());

    // The item and its record lie in two folders and belong together by name: "files/X" goes with
    // "info/X.trashinfo".
    const auto trashed = trashFolder().getChildFile ("files").getChildFile (file.getFileName());
    EXPECT_EQ (trashed.loadFileAsString(), "<patch/>");

    const auto info = trashFolder().getChildFile ("info").getChildFile (file.getFileName() + ".trashinfo");
    juce::StringArray lines;
    info.readLines (lines);
    // At least three, since the line end after the last entry may be read as one more empty line.
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0], "[Trash Info]");
    // The path is percent encoded: a space becomes %20, a double quote %22 and a single quote %27,
    // while the slashes stay. The folder part has spaces alone to encode, so a plain replace is
    // enough for it.
    EXPECT_EQ (lines[1], "Path=" + folder.getFullPathName().replace (" ", "%20")
                             + "/My%20%22Patch%22%20%27one%27.xml");
    EXPECT_TRUE (lines[2].startsWith ("DeletionDate="));
    // The time of deletion differs at each run, so the length is compared: a date and a time of 19
    // characters after the equals sign.
    EXPECT_EQ (lines[2].length(), juce::String ("DeletionDate=2026-01-01T00:00:00").length());
}

TEST (Trash, SameNameTwiceKeepsBoth)
{
    const auto folder = scratch ("twice");
    // The second round creates the file again under the same path, so the trash meets a name it
    // already holds.
    for (const auto* content : { "first", "second" })
    {
        const auto file = folder.getChildFile ("same.xml");
        ASSERT_TRUE (file.replaceWithText (content));
        ASSERT_TRUE (moveToTrash (file));
    }
    const auto files = trashFolder().getChildFile ("files");
    EXPECT_EQ (files.getChildFile ("same.xml").loadFileAsString(), "first");
    // The number goes before the extension and starts at 2, so the file keeps its type. The record
    // takes the same new name, which keeps the pair together.
    EXPECT_EQ (files.getChildFile ("same.2.xml").loadFileAsString(), "second");
    EXPECT_TRUE (trashFolder().getChildFile ("info/same.2.xml.trashinfo").existsAsFile());
}

TEST (Trash, FoldersMoveWhole)
{
    const auto folder = scratch ("collection");
    // create also makes the missing folder "inner".
    ASSERT_TRUE (folder.getChildFile ("inner/patch.xml").create().wasOk());
    ASSERT_TRUE (moveToTrash (folder));
    EXPECT_FALSE (folder.exists());
    // The name is taken from the folder, because scratch may have added a number to it.
    EXPECT_TRUE (trashFolder().getChildFile ("files").getChildFile (folder.getFileName())
                     .getChildFile ("inner/patch.xml").existsAsFile());
}

TEST (Trash, FailuresAreReported)
{
    juce::String reason;
    // The folder exists but the file does not, so the failure comes from the missing item itself.
    EXPECT_FALSE (moveToTrash (scratch ("missing").getChildFile ("nothing.xml"), &reason));
    EXPECT_TRUE (reason.isNotEmpty());

    // A trash that cannot be created (its parent is a file): the file stays where it was.
    const auto file = scratch ("stays").getChildFile ("stays.xml");
    ASSERT_TRUE (file.replaceWithText ("x"));
    // With a plain file as the data home, no trash folder can be made below it.
    const auto blocker = scratch ("blocker").getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // The old value is kept so that it can go back right after the move and before the checks;
    // later tests would otherwise look for their trash under the blocker.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    ::setenv ("XDG_DATA_HOME", blocker.getFullPathName().toRawUTF8(), 1);
    reason = {};
    // The answer is stored rather than checked here, since the variable has to be restored first.
    const bool moved = moveToTrash (file, &reason);
    ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
    EXPECT_FALSE (moved);
    EXPECT_TRUE (reason.contains ("trash"));
    EXPECT_TRUE (file.existsAsFile());
}

TEST (Reveal, StartsTheOpenerWithTheFolderAsOneArgument)
{
    // A shell would split this name at the spaces, stop at the quotes or run the part in brackets.
    // It arrives unchanged only if the opener is started without a shell in between.
    const auto folder = scratch ("it's a \"folder\" with spaces; $(rm -rf x)");
    const auto log = scratch ("log").getChildFile ("args.txt");
    const auto opener = scratch ("opener").getChildFile ("fake-opener");
    // The script writes the number of its arguments and then each argument, with a bar after each.
    // It writes to a temporary name and renames it at the end, so once the log exists its content
    // is complete.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + log.getFullPathName() + ".tmp'\n"
                                         "mv '" + log.getFullPathName() + ".tmp' '" + log.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    const auto file = folder.getChildFile ("patch.xml");
    ASSERT_TRUE (file.replaceWithText ("x"));
    ASSERT_TRUE (revealInFileManager (file, opener.getFullPathName()));
    // The opener runs on its own after the call returns, so the test has to wait for its log.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return log.existsAsFile(); }));
    // One argument, and it is the folder that holds the file, not the file itself.
    EXPECT_EQ (log.loadFileAsString(), "1|" + folder.getFullPathName() + "|");

    EXPECT_FALSE (revealInFileManager (file, "/nonexistent/opener"));
    EXPECT_FALSE (revealInFileManager (folder.getChildFile ("no/such/folder/file.xml"), opener.getFullPathName()));

    // A document goes to the opener itself, as one argument; a missing one never does.
    ASSERT_TRUE (log.deleteFile());
    ASSERT_TRUE (openDocument (file, opener.getFullPathName()));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return log.existsAsFile(); }));
    EXPECT_EQ (log.loadFileAsString(), "1|" + file.getFullPathName() + "|");
    EXPECT_FALSE (openDocument (folder.getChildFile ("missing.md"), opener.getFullPathName()));
    // The folder exists, but a folder is not a document.
    EXPECT_FALSE (openDocument (folder, opener.getFullPathName()));
}

TEST (Reveal, ADocumentsOpenerReportsHowItEndedOnTheMessageThread)
{
    // xdg-open starts, then exits non-zero when no program is set for the file's kind.
    struct Case { const char* what; const char* script; bool opened; };
    // Success means ending by itself with code 0. In the last case the script kills its own shell,
    // so it ends by a signal and has no exit code of its own; that counts as a failure too.
    const Case cases[] = {
        { "exits 0", "exit 0", true },
        { "exits 3", "exit 3", false },
        { "is killed", "kill -KILL $$", false },
    };

    const auto folder = scratch ("opener ends");
    const auto document = folder.getChildFile ("README.md");
    ASSERT_TRUE (document.replaceWithText ("# Manual\n"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each opener stays (as a viewer that keeps it open would) until it is released.
        const auto opener = folder.getNonexistentChildFile ("opener", {}, false);
        const auto release = opener.getSiblingFile (opener.getFileName() + ".release");
        // The loop ends after 1000 waits of 0.01 seconds, about ten seconds, so a script that is
        // never released does not run on for good.
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nn=0\nwhile [ ! -e '" + release.getFullPathName() + "' ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done\n"
                                             + c.script + "\n", false, false, "\n"));
        ASSERT_TRUE (opener.setExecutePermission (true));

        // A list and not a single flag, so that a second answer to the same call would be seen.
        juce::Array<bool> answers;
        bool onMessageThread = false;
        ASSERT_TRUE (openDocument (document, opener.getFullPathName(), [&] (bool opened)
        {
            answers.add (opened);
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        }));
        // Messages are handled during this time, so an answer given too early would arrive and be
        // caught by the next check.
        tessel::test::pumpFor (50);
        EXPECT_TRUE (answers.isEmpty()) << "no answer while the opener runs";
        ASSERT_TRUE (release.create().wasOk());
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! answers.isEmpty(); }));
        // A further wait after the first answer gives a repeated one the chance to show up.
        tessel::test::pumpFor (50);
        EXPECT_EQ (answers, juce::Array<bool> { c.opened });
        EXPECT_TRUE (onMessageThread);
    }

    // An opener that cannot be started is reported by the return value alone.
    bool called = false;
    EXPECT_FALSE (openDocument (document, "/nonexistent/opener", [&called] (bool) { called = true; }));
    tessel::test::pumpFor (100);
    EXPECT_FALSE (called);
}

// A plug-in can be unloaded while a viewer keeps its opener running: no thread of ours may
// be left waiting for it then, to run the plug-in's code once the opener ends.
TEST (Reveal, NoThreadWaitsForAnOpener)
{
    // Linux keeps one folder per thread of the process here, so counting folders counts threads.
    const auto threads = []
    {
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
    };
    // The framework's timer thread is there before the count (it starts with the first timer).
    bool warmed = false;
    juce::Timer::callAfterDelay (1, [&warmed] { warmed = true; });
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return warmed; }));

    const auto folder = scratch ("opener waits");
    const auto document = folder.getChildFile ("README.md");
    ASSERT_TRUE (document.replaceWithText ("# Manual\n"));
    const auto opener = folder.getChildFile ("opener");
    const auto release = folder.getChildFile ("release");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nwhile [ ! -e '" + release.getFullPathName() + "' ]; do sleep 0.01; done\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    // Counted after the timer thread has started and before any opener has, so a difference can
    // come from the two calls below alone.
    const auto before = threads();
    bool ended = false;
    ASSERT_TRUE (openDocument (document, opener.getFullPathName(), [&ended] (bool) { ended = true; }));
    // The same script serves as the file manager, so both ways of starting a program are covered
    // by one count.
    ASSERT_TRUE (revealInFileManager (document, opener.getFullPathName()));
    // Both scripts are still running here, as the release file does not exist yet. A thread
    // waiting for either would raise the count.
    EXPECT_EQ (threads(), before);

    ASSERT_TRUE (release.create().wasOk());
    // The answer still has to arrive once the opener ends, although no thread waited for it.
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ended; }));
}

TEST (AtomicWrite, AShortWriteIsAFailureAndKeepsTheOldFile)
{
    // A 100 kB file on a disk with 4 kB left: the kernel writes 4 kB, then refuses.
    const auto folder = scratch ("short-write");
    const auto target = folder.getChildFile ("UPB_md_lib.tessel");
    ASSERT_TRUE (target.replaceWithText ("original"));
    {
        // The limit holds until the end of this block, so it is lifted before the results are
        // read.
        tessel::test::FileSizeLimit fullDisk (4096);
        EXPECT_FALSE (replaceFileWithText (target, juce::String::repeatedString ("x", 100000)));
        // One byte over the limit: 4096 bytes fit and the last one is refused. A writer that looks
        // only at whether some bytes were written would call this a success.
        const std::string justOverTheLimit (4097, 'y');
        EXPECT_FALSE (replaceFileWithData (target, justOverTheLimit.data(), justOverTheLimit.size()));
    }
    EXPECT_EQ (target.loadFileAsString(), "original");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary sibling may remain";
}

TEST (AtomicWrite, AFullFileSystemIsAFailure)
{
    // The same on a real, tiny file system, where this machine lets us mount one.
    const auto mountPoint = scratch ("tiny-tmpfs");
    // Mounting usually needs root. Where it is refused the test is skipped and not failed, and the
    // skip also leaves the function.
    if (::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a 64 kB tmpfs here (" << std::strerror (errno)
                     << "); the short write is covered by AShortWriteIsAFailureAndKeepsTheOldFile";

    const auto target = mountPoint.getChildFile ("data.tessel");
    // The results are gathered in variables first, because the content cannot be read after the
    // unmount, and a check that ended the test early would leave the file system mounted.
    const bool wroteSmall = replaceFileWithText (target, "original");
    // 200000 characters cannot fit into 64 kB, which is 65536 bytes.
    const bool wroteHuge = replaceFileWithText (target, juce::String::repeatedString ("x", 200000));
    const auto content = target.loadFileAsString();
    const auto entries = mountPoint.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
    ::umount (mountPoint.getFullPathName().toRawUTF8());

    EXPECT_TRUE (wroteSmall);
    EXPECT_FALSE (wroteHuge);
    EXPECT_EQ (content, "original");
    // Just the target is left: the failed write has removed its temporary file.
    EXPECT_EQ (entries, 1);
}

TEST (Trash, ACopyGoesToTheTrashAndTheFileStays)
{
    const auto file = scratch ("copy to trash").getChildFile ("Kept.xml");
    ASSERT_TRUE (file.replaceWithText ("<old/>"));
    juce::String reason;
    ASSERT_TRUE (copyToTrash (file, &reason)) << reason;
    // Unlike moveToTrash, the original stays in place with its content.
    EXPECT_EQ (file.loadFileAsString(), "<old/>");

    const auto trashed = trashFolder().getChildFile ("files").getChildFile ("Kept.xml");
    EXPECT_EQ (trashed.loadFileAsString(), "<old/>");
    juce::StringArray lines;
    trashFolder().getChildFile ("info").getChildFile ("Kept.xml.trashinfo").readLines (lines);
    // The record names the place of the original. The folder of this test has spaces in its name,
    // so the encoding matters here as well.
    EXPECT_TRUE (lines.contains ("Path=" + file.getFullPathName().replace (" ", "%20")));
}

namespace
{
// The level that "another process" makes just before our own mkdir of it.
juce::File levelMadeMeanwhile;

// The hook is called with a level before it is made, and gets nothing but that level, so the
// chosen one is handed over in the variable above. Other levels pass through untouched; for the
// chosen one, our own mkdir then meets a folder that already exists.
void makeItFirst (const juce::File& level)
{
    if (level == levelMadeMeanwhile)
        ::mkdir (level.getFullPathName().toRawUTF8(), 0777);
}
}

// Instances that start together on a fresh home make the same folders: a folder, or one of
// its parents, that another process makes between our look and our own mkdir is no failure,
// for every writer of files and for the trash.
TEST (AtomicWrite, AFolderAnotherProcessMakesMeanwhileIsNoFailure)
{
    // Each way of writing is wrapped in the same signature, so that one loop can put all of them
    // through the same race.
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File& file)> write;
    };
    // The cache writer takes its data with a length, and 7 is the length of "content". The last
    // case makes the folder first and writes only if that worked, since replaceWithText is given a
    // folder that has to exist.
    const Case cases[] = {
        { "an atomic write", [] (const juce::File& f) { return replaceFileWithText (f, "content"); } },
        { "a cache file", [] (const juce::File& f) { return replaceCacheFile (f, "content", 7); } },
        { "a folder the program writes into", [] (const juce::File& f) {
              return createFolderIfMissing (f.getParentDirectory()).wasOk() && f.replaceWithText ("content"); } },
    };
    for (const auto& c : cases)
    {
        // With 0 the other process makes the file's own folder "a/b/c"; with 2 it makes "a", and b
        // and c are still to be made below it.
        for (const int levelsUp : { 0, 2 })
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + juce::String (levelsUp) + " levels above the file's folder");
            const auto file = scratch ("race").getChildFile ("a/b/c/file.txt");
            levelMadeMeanwhile = file.getParentDirectory();
            for (int i = 0; i < levelsUp; ++i)
                levelMadeMeanwhile = levelMadeMeanwhile.getParentDirectory();

            // The hook is set around the write alone and cleared before the checks, so it cannot
            // affect the scratch folders of the next round or another test.
            setBeforeMakingFolderLevel (makeItFirst);
            const bool written = c.write (file);
            setBeforeMakingFolderLevel (nullptr);
            EXPECT_TRUE (written);
            EXPECT_EQ (file.loadFileAsString(), "content");
        }
    }

    // The trash's own folders, made at the first deletion.
    trashFolder().deleteRecursively();
    const auto item = scratch ("race-trash").getChildFile ("Gone.xml");
    ASSERT_TRUE (item.replaceWithText ("<patch/>"));
    // The hook acts on the trash's "files" folder, which has to be made again because the whole
    // trash was deleted just above.
    levelMadeMeanwhile = trashFolder().getChildFile ("files");
    setBeforeMakingFolderLevel (makeItFirst);
    juce::String reason;
    const bool trashed = moveToTrash (item, &reason);
    setBeforeMakingFolderLevel (nullptr);
    EXPECT_TRUE (trashed) << reason;
    EXPECT_TRUE (trashFolder().getChildFile ("files/Gone.xml").existsAsFile());
}

// The same race for real: writers on many threads into one fresh folder tree.
TEST (AtomicWrite, ManyWritersMakeOneFreshFolderTogether)
{
    constexpr int numWriters = 8;
    // Whether threads collide depends on timing, so the race is repeated, each round with a folder
    // tree that does not exist yet.
    for (int round = 0; round < 40; ++round)
    {
        const auto folder = scratch ("together").getChildFile ("a/b/c");
        std::atomic<int> waiting { numWriters }, written { 0 };
        std::vector<std::thread> writers;
        for (int i = 0; i < numWriters; ++i)
            writers.emplace_back ([&, i] {
                // A starting line: each thread lowers the counter and then yields until it reaches
                // 0. With 8 writers none goes on before the eighth has arrived, so they all begin
                // to make the folders at nearly the same time.
                for (--waiting; waiting.load() > 0;)
                    std::this_thread::yield();
                // Each thread writes a file of its own, so the folders are the one thing they
                // compete for.
                if (replaceFileWithText (folder.getChildFile (juce::String (i) + ".txt"), "content"))
                    ++written;
            });
        // The threads use the counters and the folder by reference, so they must all end before
        // the count is read and before the round's variables go away.
        for (auto& writer : writers)
            writer.join();
        ASSERT_EQ (written.load(), numWriters) << "round " << round;
    }
}

// A folder that cannot be made is a failure whose line on the error stream says why.
TEST (AtomicWrite, AFolderThatCannotBeMadeIsNamedWithItsReason)
{
    const auto blocker = scratch ("blocked").getChildFile ("in the way");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    // The missing folder "sub" would have to be made inside a plain file, which cannot work.
    const auto target = blocker.getChildFile ("sub/file.txt");

    // The capture has to exist before the write, as it is the write that prints the line.
    const tessel::test::library::ErrorStreamCapture errors;
    EXPECT_FALSE (replaceFileWithText (target, "content"));
    // The line names the target, the folder that was wanted and the file that blocks it, in that
    // order, so a user can see which of the three to change.
    EXPECT_TRUE (errors.text().contains ("could not write " + target.getFullPathName() + ": Could not create the folder "
                                         + target.getParentDirectory().getFullPathName() + ": A file is in the way at "
                                         + blocker.getFullPathName() + "\n"))
        << errors.text();

    // Called directly, the same failure comes back as a result. Its message is the inner part of
    // the line above, without the "could not write" in front and without the line end.
    const auto made = createFolderIfMissing (blocker.getChildFile ("sub"));
    EXPECT_EQ (made.getErrorMessage(), "Could not create the folder " + blocker.getChildFile ("sub").getFullPathName()
                                           + ": A file is in the way at " + blocker.getFullPathName());
}
