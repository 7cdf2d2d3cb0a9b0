#pragma once

// A fresh test home for a tool run as a program: the user settings file holds a known
// text, the tool's temporary folder (TMPDIR) lies inside the home while it runs, and the
// home's files can be listed before and after, so a test sees anything the tool left or
// rewrote there.

#include "model/settings/Settings.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessel::test
{
class WatchedHome
{
public:
    WatchedHome()
    {
        EXPECT_TRUE (settings.isAChildOf (root));
        EXPECT_TRUE (settings.getParentDirectory().createDirectory());
        EXPECT_TRUE (settings.replaceWithText (settingsText));
        EXPECT_TRUE (temporary.createDirectory());
    }

    // Every file and folder below the home, by relative path, sorted.
    juce::StringArray filesBelow() const
    {
        juce::StringArray paths;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
            paths.add (entry.getFile().getRelativePathFrom (root));
        paths.sort (false);
        return paths;
    }

    // Runs `run` with TMPDIR inside the home, and gives back what it returns.
    template <typename Run>
    auto withTemporaryFolder (Run&& run) const
    {
        const juce::String saved = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
        ::setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);
        auto result = run();
        if (saved.isEmpty())
            ::unsetenv ("TMPDIR");
        else
            ::setenv ("TMPDIR", saved.toRawUTF8(), 1);
        return result;
    }

    bool settingsAsTheUserLeftThem() const { return settings.loadFileAsString() == settingsText; }

private:
    // First, so the home below is the fresh one (not the last test's, with whatever links
    // it left there).
    struct FreshHome
    {
        FreshHome() { isolateHome(); }
    } freshHome;

public:
    const juce::File root { isolatedRoot() };
    const juce::File settings { tessel::settings::getUserSettingsFile() };
    const juce::File temporary { root.getChildFile ("tmp") };

private:
    static constexpr const char* settingsText = "the user's own settings";
};
}
