// zen-audition, run as a program: it plays the patches it is given and leaves the home
// it runs in as it found it.

#include "model/settings/Settings.h"
#include "tests/support/FactoryData.h"
#include "tests/support/Programs.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    const juce::File auditionTool (ZEN_BINARY_DIR "/tools/zen-render/zen-audition");

    // Every file and folder below root, one a line.
    juce::String filesBelow (const juce::File& root)
    {
        juce::StringArray paths;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
            paths.add (entry.getFile().getRelativePathFrom (root));
        paths.sort (false);
        return paths.joinIntoString ("\n");
    }
}

// Every instrument the tool builds would make the user patch folder and rewrite the shared
// settings and library files; it plays in a folder of its own, gone when it ends.
TEST (ZenAudition, LeavesTheHomeAsItWas)
{
    ASSERT_TRUE (auditionTool.existsAsFile()) << "zen-audition is built with the tests";
    tessel::test::isolateHome();
    const auto root = tessel::test::isolatedRoot();
    const juce::File settings (tessel::settings::getUserSettingsFile());
    ASSERT_TRUE (settings.isAChildOf (root));
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("the user's own settings"));

    const auto patches = root.getChildFile ("to-play");
    ASSERT_TRUE (patches.createDirectory());
    for (const char* name : { "Analog Kick.xml", "Round Bass.xml" })
        ASSERT_TRUE (tessel::test::shippedFactoryPatchFolder().getChildFile (name).copyFileTo (patches.getChildFile (name)));
    const auto temporary = root.getChildFile ("tmp");
    ASSERT_TRUE (temporary.createDirectory());
    const auto before = filesBelow (root);

    const juce::String savedTemporary = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    ::setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);
    const auto run = tessel::test::runProgram (auditionTool, { patches.getFullPathName(), "2" }, juce::ChildProcess::wantStdOut);
    if (savedTemporary.isEmpty())
        ::unsetenv ("TMPDIR");
    else
        ::setenv ("TMPDIR", savedTemporary.toRawUTF8(), 1);

    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto lines = juce::StringArray::fromLines (run.output);
    ASSERT_EQ (lines.size(), 3) << run.output;
    EXPECT_TRUE (lines[0].startsWith ("Analog Kick\tPercussion\t")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("Round Bass\tBass\t")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("loudness ")) << lines[2];

    EXPECT_EQ (filesBelow (root), before);
    EXPECT_EQ (settings.loadFileAsString(), "the user's own settings");
}
