// zen-audition, run as a program: it plays the patches it is given and leaves the home
// it runs in as it found it.

#include "tests/support/FactoryData.h"
#include "tests/support/Programs.h"
#include "tests/tools/WatchedHome.h"

#include <gtest/gtest.h>

namespace
{
    const juce::File auditionTool (ZEN_BINARY_DIR "/tools/zen-render/zen-audition");
}

// Every instrument the tool builds would make the user patch folder and rewrite the shared
// settings and library files; it plays in a folder of its own, gone when it ends.
TEST (ZenAudition, LeavesTheHomeAsItWas)
{
    ASSERT_TRUE (auditionTool.existsAsFile()) << "zen-audition is built with the tests";
    const tessel::test::WatchedHome home;

    const auto patches = home.root.getChildFile ("to-play");
    ASSERT_TRUE (patches.createDirectory());
    for (const char* name : { "Analog Kick.xml", "Round Bass.xml" })
        ASSERT_TRUE (tessel::test::shippedFactoryPatchFolder().getChildFile (name).copyFileTo (patches.getChildFile (name)));
    const auto before = home.filesBelow();

    const auto run = home.withTemporaryFolder ([&]
    {
        return tessel::test::runProgram (auditionTool, { patches.getFullPathName(), "2" }, juce::ChildProcess::wantStdOut);
    });

    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto lines = juce::StringArray::fromLines (run.output);
    ASSERT_EQ (lines.size(), 3) << run.output;
    EXPECT_TRUE (lines[0].startsWith ("Analog Kick\tPercussion\t")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("Round Bass\tBass\t")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("loudness ")) << lines[2];

    EXPECT_EQ (home.filesBelow(), before);
    EXPECT_TRUE (home.settingsAsTheUserLeftThem());
}
