/*
 * These tests check how the folder lookups turn environment variables, the user-dirs.dirs file and
 * built-in defaults into paths. Expected paths are built from the isolated root or from HOME, so
 * no real user folder is named. Each lookup is called again after a variable or file changes and
 * must give the new answer, so a result cached across calls would fail here. ScopedVariable undoes
 * environment changes when a test's scope ends, including after a failed ASSERT.
 */
#include "platform/Folders.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
juce::File home() { return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})); }

struct ScopedVariable
{
    // A null value unsets the variable. The old value is copied before the change, because setenv
    // may invalidate the pointer that getenv returned.
    ScopedVariable (const char* n, const char* value) : name (n)
    {
        if (const char* old = std::getenv (n)) { hadValue = true; previous = old; }
        if (value != nullptr) ::setenv (n, value, 1); else ::unsetenv (n);
    }
    ~ScopedVariable() { if (hadValue) ::setenv (name, previous.c_str(), 1); else ::unsetenv (name); }
    const char* name;
    bool hadValue = false;
    std::string previous;
};
}

TEST (Folders, FollowTheXdgVariables)
{
    using namespace tessel::platform;
    const auto root = tessel::test::isolatedRoot();
    EXPECT_EQ (userDataFolder(), root.getChildFile ("home/.config"));
    EXPECT_EQ (commonDataFolder(), root.getChildFile ("home/.local/share"));
    EXPECT_EQ (productUserDataFolder(), root.getChildFile ("home/.config/Tessel/Zentrova3"));
    EXPECT_EQ (productCommonDataFolder(), root.getChildFile ("home/.local/share/Tessel/Zentrova3"));
    EXPECT_EQ (productDocumentsFolder(), home().getChildFile ("Documents/Tessel/Zentrova3"));
    EXPECT_EQ (desktopFolder(), home().getChildFile ("Desktop"));
}

TEST (Folders, DefaultsBelowHomeWhenVariablesAreUnsetOrRelative)
{
    using namespace tessel::platform;
    ScopedVariable config ("XDG_CONFIG_HOME", nullptr);
    // A relative XDG path counts as unset, so the data folder falls back to .local/share below
    // HOME.
    ScopedVariable data ("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ (userDataFolder(), home().getChildFile (".config"));
    EXPECT_EQ (commonDataFolder(), home().getChildFile (".local/share"));
}

TEST (Folders, DocumentsAndDesktopFromUserDirs)
{
    using namespace tessel::platform;
    const auto config = userDataFolder().getChildFile ("user-dirs.dirs");
    ASSERT_TRUE (config.replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_DESKTOP_DIR=\"/srv/desk\"\n"));
    // $HOME inside the quotes is expanded, while an absolute path such as /srv/desk is taken as it
    // stands.
    EXPECT_EQ (documentsFolder(), home().getChildFile ("Papers"));
    EXPECT_EQ (desktopFolder(), juce::File ("/srv/desk"));
    config.deleteFile();

    // A FIFO in its place used to block every folder lookup; it counts as no file.
    ASSERT_TRUE (tessel::test::makeFifo (config));
    const tessel::test::FifoWatchdog watchdog ({ config }, std::chrono::seconds (10));
    EXPECT_EQ (documentsFolder(), home().getChildFile ("Documents"));
    EXPECT_FALSE (watchdog.hadToFreeAReader());
    // The next lookup would read whatever is left at this path, so it is removed again.
    config.deleteFile();
}

TEST (Folders, PrivateTemporaryFolder)
{
    using namespace tessel::platform;
    const auto runtime = tessel::test::isolatedRoot().getChildFile ("run");
    auto folder = privateTempFolder();
    EXPECT_EQ (folder, runtime.getChildFile ("Zentrova3"));
    struct stat info {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits: a folder's 040700 becomes 0700, access for the owner
    // alone.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // Without a usable runtime folder it falls back below the cache folder.
    ScopedVariable noRuntime ("XDG_RUNTIME_DIR", "/nonexistent/runtime");
    folder = privateTempFolder();
    EXPECT_EQ (folder, tessel::test::isolatedRoot().getChildFile ("home/.cache/Tessel/Zentrova3/tmp"));
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}
