// The built program, end to end: under the test's X display, against a JACK server on its
// dummy driver, it opens its window, plays into JACK and, when its window is closed as a
// window manager closes it, shuts down cleanly with every key in its settings file.
//
// jackd must be installed (scripts/setup installs it): without it this test fails.

#include "standalone/StandaloneSettings.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A process started with an argument vector (no shell), killed if still running at the end.
class Process
{
public:
    Process (std::vector<std::string> arguments, const juce::File& log)
    {
        pid = fork();
        if (pid == 0)
        {
            const auto out = log.getFullPathName().toStdString();
            if (auto* f = std::freopen (out.c_str(), "w", stdout))
                juce::ignoreUnused (f);
            dup2 (fileno (stdout), fileno (stderr));
            std::vector<char*> argv;
            for (auto& a : arguments)
                argv.push_back (a.data());
            argv.push_back (nullptr);
            execvp (argv[0], argv.data());
            _exit (127);
        }
    }

    ~Process()
    {
        if (pid > 0 && ! finished)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    void signal (int sig) const { kill (pid, sig); }
    long processId() const { return (long) pid; }

    // The exit status once the process ended within the time, else nothing.
    std::optional<int> waitForExit (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                finished = true;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            juce::Thread::sleep (20);
        }
        return {};
    }

    bool isRunning()
    {
        return ! finished && ! waitForExit (0).has_value();
    }

private:
    pid_t pid = -1;
    bool finished = false;
};

// The top-level X window whose name is the given text, or 0.
// The process that made a window, or -1: other tests sharing the display open windows of
// the same name.
long windowProcess (Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                            &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (format == 32 && count == 1)
            pid = (long) *reinterpret_cast<unsigned long*> (data);
        XFree (data);
    }
    return pid;
}

Window findWindowNamed (Display* display, Window parent, const char* name, long pid)
{
    XTextProperty property {};
    if (XGetWMName (display, parent, &property) != 0 && property.value != nullptr)
    {
        const bool match = std::strncmp (reinterpret_cast<const char*> (property.value), name, property.nitems) == 0
                           && std::strlen (name) == property.nitems;
        XFree (property.value);
        if (match && windowProcess (display, parent) == pid)
            return parent;
    }

    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findWindowNamed (display, children[i], name, pid);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

// Asks the window to close, as a window manager's close button does.
void sendDeleteWindow (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (! child.start (command))
        return {};
    auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (5000);
    return output;
}

bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (condition())
            return true;
        juce::Thread::sleep (50);
    }
    return condition();
}

TEST (StandaloneProgram, RunsOnAJackServerAndQuitsCleanlyWritingItsSettings)
{
    const juce::File program (ZEN_STANDALONE_PROGRAM);
    ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();
    const auto jackd = run ({ "sh", "-c", "command -v jackd" }).trim();
    ASSERT_TRUE (jackd.isNotEmpty()) << "jackd is not installed (scripts/setup installs the jackd2 package)";
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "needs an X display";

    const auto logs = zen::test::isolatedRoot().getChildFile ("program-test");
    ASSERT_TRUE (logs.createDirectory());

    // A server of our own, so parallel runs and a user's server are left alone.
    const auto serverName = "zen-test-" + juce::String (getpid());
    setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    Process server ({ jackd.toStdString(), "-n", serverName.toStdString(), "--no-realtime", "-d", "dummy", "-r",
                      "48000", "-p", "256" },
                    logs.getChildFile ("jackd.log"));
    const auto listPorts = [] { return run ({ "jack_lsp" }); };
    ASSERT_TRUE (waitFor ([&] { return listPorts().contains ("system:playback_1"); }, 10000))
        << logs.getChildFile ("jackd.log").loadFileAsString();

    // The program is told to use JACK, as a musician's saved choice would.
    juce::PropertiesFile settings (tessel::standaloneSettingsOptions());
    settings.setValue ("audioSetup", juce::String (R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" )"
                                                   R"(audioInputDeviceName="system" audioDeviceRate="48000.0"/>)"));
    ASSERT_TRUE (settings.save());

    Process app ({ program.getFullPathName().toStdString() }, logs.getChildFile ("program.log"));
    const auto programLog = [&] { return logs.getChildFile ("program.log").loadFileAsString(); };

    // Its outputs appear in the JACK graph, wired to the server's playback ports.
    ASSERT_TRUE (waitFor ([&] { return listPorts().contains ("Zentrova3:out_1"); }, 30000)) << programLog();
    EXPECT_TRUE (listPorts().contains ("Zentrova3:out_2"));
    const auto connections = run ({ "jack_lsp", "-c", "Zentrova3:out_1" });
    EXPECT_TRUE (connections.contains ("system:playback_1")) << connections;
    EXPECT_TRUE (app.isRunning());

    // Its window is on the screen; closing it ends the program.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    Window window = 0;
    waitFor ([&] { return (window = findWindowNamed (display, DefaultRootWindow (display), "Zentrova3", app.processId())) != 0; }, 10000);
    ASSERT_NE (window, 0u) << "the program's window did not appear";
    sendDeleteWindow (display, window);
    XCloseDisplay (display);

    const auto status = app.waitForExit (20000);
    ASSERT_TRUE (status.has_value()) << "the program did not quit\n" << programLog();
    EXPECT_EQ (*status, 0) << programLog();

    juce::PropertiesFile written (tessel::standaloneSettingsOptions());
    for (const auto* key : { "audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY" })
        EXPECT_TRUE (written.containsKey (key)) << key;
    auto setup = juce::parseXML (written.getValue ("audioSetup"));
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");

    server.signal (SIGTERM);
    server.waitForExit (5000);
    unsetenv ("JACK_DEFAULT_SERVER");
}
}
