// The built program asked to quit while its start still holds it: a library at its file's
// cap is being read (the program opened the library file; the window has not shown yet).
// Ctrl-C, a closed terminal and `kill` each end it within 2 s, and the files it found stay
// whole: the settings of an earlier run with their values, the library, no temporary file
// left beside them. Before, the quit waited for the whole start (tens of seconds).

#include "standalone/StandaloneSettings.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StoredLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>

namespace
{
using tessel::test::ChildProcess;

// Tells when a process opens a file of the folder.
class FileOpens
{
public:
    explicit FileOpens (const juce::File& folder) : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN);
    }

    ~FileOpens()
    {
        if (fd >= 0)
            ::close (fd);
    }

    // Waits until the file named is opened; false when the process ended first or the
    // patience ran out.
    bool waitForOpen (const juce::String& name, ChildProcess& process, int patienceMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) patienceMs;
        while (process.isRunning() && juce::Time::getMillisecondCounter() < deadline)
        {
            pollfd watched { fd, POLLIN, 0 };
            if (::poll (&watched, 1, 100) <= 0)
                continue;
            alignas (inotify_event) char buffer[4096];
            const auto got = ::read (fd, buffer, sizeof (buffer));
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                if (event->len > 0 && juce::String::fromUTF8 (event->name) == name)
                    return true;
                at += static_cast<ssize_t> (sizeof (inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int fd;
};

TEST (StandaloneProgramQuitDuringStart, EachQuitSignalEndsItWithinTwoSecondsAndLeavesItsFilesWhole)
{
    tessel::test::isolateHome();
    ASSERT_GT (tessel::test::writeLibraryAtItsCap(), 100000);
    const auto library = tessel::test::storedLibraryFile();

    // The settings of an earlier run.
    {
        juce::PropertiesFile earlier (tessel::standaloneSettingsOptions());
        earlier.setValue ("windowX", 123);
        earlier.setValue ("windowY", 45);
        ASSERT_TRUE (earlier.save());
    }
    const auto settings = tessel::standaloneSettingsOptions().getDefaultFile();

    const auto logs = tessel::test::isolatedRoot().getChildFile ("quit-during-start");
    logs.createDirectory();

    for (const auto sig : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (::strsignal (sig));
        const auto log = logs.getChildFile ("program-" + juce::String (sig) + ".log");
        FileOpens opens (library.getParentDirectory());
        ChildProcess::Options withoutSound;
        withoutSound.environment.emplace_back ("JACK_DEFAULT_SERVER", "zen-test-none-" + std::to_string (getpid()));
        ChildProcess app ({ juce::File (ZEN_STANDALONE_PROGRAM).getFullPathName().toStdString() }, log, withoutSound);

        ASSERT_TRUE (opens.waitForOpen (library.getFileName(), app, tessel::test::patienceMs))
            << "the program never read its library\n" << log.loadFileAsString();
        app.signal (sig);
        const auto status = app.waitForExit (2000);
        ASSERT_TRUE (status.has_value()) << "still running 2 s after the signal\n" << log.loadFileAsString();
        EXPECT_EQ (*status, 0) << log.loadFileAsString();
        EXPECT_TRUE (log.loadFileAsString().contains ("Zentrova3: quitting: signal")) << log.loadFileAsString();

        const juce::PropertiesFile after (tessel::standaloneSettingsOptions());
        EXPECT_EQ (after.getIntValue ("windowX"), 123) << settings.loadFileAsString();
        EXPECT_EQ (after.getIntValue ("windowY"), 45) << settings.loadFileAsString();
        EXPECT_TRUE (tessel::loadGzippedValueTree (library, tessel::treeLimits::library).isValid());
        for (const auto& folder : { settings.getParentDirectory(), library.getParentDirectory() })
            EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty())
                << "a temporary file was left in " << folder.getFullPathName();
    }
}
}
