/*
 * Runs the cptpack executable as a child process and judges it by exit code, printed listing and
 * the files it leaves. One source folder is packed plain and enciphered, and both archives must
 * list identically. A table of bad command lines must then fail without creating the output
 * archive.
 */
#include "patches/archive/CPTFile.h"
#include "tests/patches/archive/ArchiveTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tessel::test::archive;

namespace
{
const juce::File tool (ZEN_BINARY_DIR "/tools/cptpack/cptpack");

struct Run
{
    // Stays -1 if the process never starts, which no expectation below accepts, so a failed launch
    // cannot pass as success or as a refusal.
    int exitCode = -1;
    juce::String output;
};

Run run (const juce::StringArray& arguments)
{
    juce::StringArray command (tool.getFullPathName());
    command.addArray (arguments);
    juce::ChildProcess process;
    Run result;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return result;
    // Read to the end before waiting: a child blocked on a full pipe would never exit, and the
    // wait would time out.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (tessel::test::patienceMs);
    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}
}

TEST (CptPackTool, PacksAndListsAFolder)
{
    ASSERT_TRUE (tool.existsAsFile()) << "cptpack is not built: " << tool.getFullPathName();

    const auto folder = scratchFolder();
    const auto source = folder.getChildFile ("skin");
    ASSERT_TRUE (source.getChildFile ("3D/knobs").createDirectory());
    ASSERT_TRUE (source.getChildFile ("3D/knobs/knob.png").replaceWithText ("12345"));
    ASSERT_TRUE (source.getChildFile ("3D/keys").createDirectory());
    ASSERT_TRUE (source.getChildFile ("readme").create());

    const auto plain = folder.getChildFile ("plain.cpt5");
    const auto enciphered = folder.getChildFile ("enciphered.cpt5");
    EXPECT_EQ (run ({ "pack", source.getFullPathName(), plain.getFullPathName() }).exitCode, 0);
    // 4294967295 is 2^32 - 1, the largest unsigned 32-bit value; the failures below try one more
    // than that, and -1.
    EXPECT_EQ (run ({ "pack", source.getFullPathName(), enciphered.getFullPathName(), "--encipher", "4294967295" }).exitCode, 0);

    for (const auto& archive : { plain, enciphered })
    {
        const auto listing = run ({ "list", archive.getFullPathName() });
        EXPECT_EQ (listing.exitCode, 0);
        // Sorted by path, so keys precedes knobs although it was created later. The size 5 is the
        // length of "12345"; readme is empty too, so only the last column tells it from a folder.
        EXPECT_EQ (listing.output, "3D\t0\tfolder\n3D/keys\t0\tfolder\n3D/knobs\t0\tfolder\n"
                                   "3D/knobs/knob.png\t5\tfile\nreadme\t0\tfile\n");
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (enciphered.loadFileAsData (bytes));
    // The listings are the same for both archives, so the first byte is what shows that this one
    // was written differently.
    EXPECT_EQ (bytes[0], 1);

    // Every kind of misuse fails with exit code 1 and leaves no archive behind.
    const auto nothing = folder.getChildFile ("nothing.cpt5");
    const juce::StringArray failures[] = {
        {},
        { "unpack", source.getFullPathName(), nothing.getFullPathName() },
        { "pack", folder.getChildFile ("missing").getFullPathName(), nothing.getFullPathName() },
        { "pack", source.getFullPathName(), nothing.getFullPathName(), "--encipher", "4294967296" },
        { "pack", source.getFullPathName(), nothing.getFullPathName(), "--encipher", "-1" },
        { "pack", source.getFullPathName(), nothing.getFullPathName(), "--seed", "1" },
        { "list", source.getChildFile ("readme").getFullPathName() },
        { "list", nothing.getFullPathName() },
    };
    for (const auto& arguments : failures)
        EXPECT_EQ (run (arguments).exitCode, 1) << arguments.joinIntoString (" ");
    EXPECT_FALSE (nothing.exists());
}
