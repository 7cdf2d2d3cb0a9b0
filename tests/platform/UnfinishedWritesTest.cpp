// The temporaries of writes that a crash cut short: removed at the next start from the
// record the writes kept, and nothing else, wherever it lies.

#include "platform/UnfinishedWrites.h"
#include "tests/support/CrashedWrites.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST (UnfinishedWrites, OnlyTheRecordedTemporariesOfEndedProcessesGo)
{
    using namespace tessel::platform;
    tessel::test::isolateHome();
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const auto patches = home.getChildFile ("Music/Patches");
    ASSERT_TRUE (patches.getChildFile ("deep/er").createDirectory());
    const auto lead = patches.getChildFile ("Lead.xml");
    ASSERT_TRUE (lead.replaceWithText ("<patch/>"));

    // A crash while overwriting a patch: the old file is whole, the sibling stays.
    const auto crash = tessel::test::crashDuringAtomicWrite (lead);
    ASSERT_TRUE (crash.temporary.existsAsFile());
    ASSERT_EQ (crash.temporary.getParentDirectory(), patches);
    EXPECT_EQ (lead.loadFileAsString(), "<patch/>");

    const juce::String dead (crash.process), alive (static_cast<int> (::getpid()));
    const auto other = juce::String (tessel::test::idOfAnEndedProcess());
    const auto userFile = patches.getChildFile ("notes.txt");
    ASSERT_TRUE (userFile.replaceWithText ("mine"));
    const auto link = patches.getChildFile (".Link.xml." + other + ".0.tmp");
    ASSERT_TRUE (userFile.createSymbolicLink (link, true));

    struct Item
    {
        const char* what;
        juce::File file;
        bool listedBy;   // listed in the record of `other` (crash.process lists its own)
        bool stays;
    };
    const Item items[] = {
        { "a look-alike nobody recorded", patches.getChildFile (".Pad.xml." + dead + ".3.tmp"), false, true },
        { "a look-alike deep in the tree", patches.getChildFile ("deep/er/.Bass.xml." + other + ".1.tmp"), false, true },
        { "a listed user file", userFile, true, true },
        { "a listed sibling of another process", patches.getChildFile (".Keys.xml." + alive + ".2.tmp"), true, true },
        { "a listed link", link, true, true },
    };
    juce::String otherRecord;
    for (const auto& item : items)
    {
        if (! item.file.exists())
        {
            ASSERT_TRUE (item.file.replaceWithText ("x"));
        }
        if (item.listedBy)
            otherRecord << item.file.getFullPathName() << "\n";
    }
    const auto records = unfinishedWritesFolder();
    ASSERT_TRUE (records.getChildFile (other + ".list").replaceWithText (otherRecord));

    // A write of a process that still runs is never touched.
    const auto running = patches.getChildFile (".Running.xml." + alive + ".0.tmp");
    ASSERT_TRUE (running.replaceWithText ("x"));
    recordTemporaryFile (running);

    EXPECT_EQ (removeTemporariesOfEndedWrites(), 1);
    EXPECT_FALSE (crash.temporary.exists());
    for (const auto& item : items)
        EXPECT_EQ (item.file.exists(), item.stays) << item.what;
    EXPECT_TRUE (userFile.existsAsFile());
    EXPECT_TRUE (running.existsAsFile());
    EXPECT_FALSE (records.getChildFile (dead + ".list").exists());
    EXPECT_FALSE (records.getChildFile (other + ".list").exists());
    EXPECT_TRUE (records.getChildFile (alive + ".list").existsAsFile());
}

// A FIFO where a record should be is passed over at once and goes like a record would.
TEST (UnfinishedWrites, AFifoInPlaceOfARecordDoesNotHoldUpTheStart)
{
    using namespace tessel::platform;
    tessel::test::isolateHome();
    const auto records = unfinishedWritesFolder();
    ASSERT_TRUE (records.createDirectory());
    const auto fifo = records.getChildFile (juce::String (tessel::test::idOfAnEndedProcess()) + ".list");
    ASSERT_TRUE (tessel::test::makeFifo (fifo));

    const tessel::test::FifoWatchdog watchdog ({ fifo }, std::chrono::seconds (10));
    EXPECT_EQ (removeTemporariesOfEndedWrites(), 0);
    EXPECT_FALSE (watchdog.hadToFreeAReader()) << "the start waited on a FIFO";
    EXPECT_FALSE (fifo.exists());
}
