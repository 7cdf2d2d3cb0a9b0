/*
 * The tests hold three ways of opening a file, into a memory block, as a stream and as a stdio
 * file, to one rule: a regular file no larger than the cap opens, and anything else is refused
 * without waiting. A table of cases runs through all three, so they cannot drift apart. Further
 * tests cover a file that grows while a stream is open, and a trash copy that meets a FIFO. The
 * FIFO tests need a watchdog in place before the call under test, since opening a FIFO for reading
 * normally blocks until a writer comes.
 */
#include "platform/FileOperations.h"
#include "platform/RegularFileReader.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tessel::platform;

namespace
{
juce::File readerScratch (const juce::String& name)
{
    // An unused name is picked each time, so files left by an earlier run cannot affect the
    // result.
    auto folder = tessel::test::isolatedRoot().getChildFile ("scratch").getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}
}

TEST (RegularFileReader, ReadsRegularFilesWithinTheCapAndRefusesEverythingElseAtOnce)
{
    const auto folder = readerScratch ("kinds");
    const auto text = folder.getChildFile ("ten.txt");
    ASSERT_TRUE (text.replaceWithText ("0123456789"));
    ASSERT_TRUE (text.createSymbolicLink (folder.getChildFile ("link.txt"), true));
    const auto fifo = folder.getChildFile ("x.xml");
    ASSERT_TRUE (tessel::test::makeFifo (fifo));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.xml"), true));

    // An empty reason marks a case that must succeed; otherwise it is the exact message expected.
    struct Case { juce::File file; juce::int64 cap; const char* reason; };
    // The cap is inclusive: the ten-byte file passes with a cap of 10 and fails with 9. Links are
    // judged by their target, so link.txt is read while zero.xml is refused as a device.
    const Case cases[] = {
        { text, 10, "" },
        { folder.getChildFile ("link.txt"), 10, "" },
        { text, 9, "larger than 9 bytes" },
        { folder, 10, "a folder, not a file" },
        { folder.getChildFile ("missing"), 10, "No such file or directory" },
        { fifo, 10, "not a regular file" },
        { juce::File ("/dev/zero"), 10, "not a regular file" },
        { juce::File ("/dev/urandom"), 10, "not a regular file" },
        { folder.getChildFile ("zero.xml"), 10, "not a regular file" },
    };

    const tessel::test::FifoWatchdog watchdog ({ fifo }, std::chrono::seconds (10));
    for (const auto& c : cases)
    {
        juce::MemoryBlock content;
        juce::String reason;
        const bool read = readRegularFile (c.file, c.cap, content, &reason);
        EXPECT_EQ (read, juce::String (c.reason).isEmpty()) << c.file.getFullPathName();
        EXPECT_EQ (reason, c.reason) << c.file.getFullPathName();
        // A refused read must leave the block empty.
        EXPECT_EQ (content.toString(), read ? "0123456789" : "") << c.file.getFullPathName();

        const RegularFileInputStream stream (c.file, c.cap);
        EXPECT_EQ (stream.openedOk(), read) << c.file.getFullPathName();

        auto* stdio = openRegularStdioFile (c.file, c.cap);
        EXPECT_EQ (stdio != nullptr, read) << c.file.getFullPathName();
        if (stdio != nullptr)
            std::fclose (stdio);
    }
    EXPECT_FALSE (watchdog.hadToFreeAReader()) << "a FIFO was opened and waited on";
}

TEST (RegularFileReader, StreamEndsAtTheSizeTheFileHadWhenOpened)
{
    const auto file = readerScratch ("growing").getChildFile ("log.txt");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    // The cap of 1000 exceeds even the grown file's 30 bytes, so the stop at 10 can only come from
    // the size at opening.
    RegularFileInputStream stream (file, 1000);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (file.appendText ("more that came later"));

    char buffer[64] {};
    EXPECT_EQ (stream.read (buffer, sizeof (buffer)), 10);
    EXPECT_TRUE (stream.isExhausted());
    EXPECT_EQ (stream.getTotalLength(), 10);

    EXPECT_TRUE (stream.setPosition (4));
    // Ten bytes less the four skipped leaves six, although the buffer has room for 64.
    EXPECT_EQ (stream.read (buffer, sizeof (buffer)), 6);
    EXPECT_EQ (juce::String (buffer, 6), "456789");
    EXPECT_TRUE (stream.setPosition (1000));
    // Seeking beyond the end succeeds but is clamped to the length of 10.
    EXPECT_EQ (stream.getPosition(), 10);
}

TEST (RegularFileReader, CopyToTrashRefusesAFifoInsteadOfWaitingOnIt)
{
    const auto fifo = readerScratch ("trash").getChildFile ("Lead.xml");
    ASSERT_TRUE (tessel::test::makeFifo (fifo));

    const tessel::test::FifoWatchdog watchdog ({ fifo }, std::chrono::seconds (10));
    juce::String reason;
    EXPECT_FALSE (copyToTrash (fifo, &reason));
    EXPECT_TRUE (reason.endsWith ("not a regular file")) << reason;
    EXPECT_FALSE (watchdog.hadToFreeAReader());
}
