// The built program, end to end: under the test's X display, against a JACK server on its
// dummy driver, it opens its window, plays a key of its on-screen keyboard pressed with the
// pointer into JACK, where a meter of the test's own listens, and, when its window is
// closed as a window manager closes it or when it gets Ctrl-C, shuts down cleanly with
// every key in its settings file.
//
// jackd must be installed (scripts/setup installs it): without it these tests fail.

#include "standalone/StandaloneSettings.h"
#include "tests/standalone/JackPeakMeter.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <memory>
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

// The output of a short command. A JACK client can hang for good while another one joins
// the graph: one that has not finished within 5 s is ended and counts as no answer (the
// callers ask again).
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (! child.start (command))
        return {};
    if (! child.waitForProcessToFinish (5000))
    {
        child.kill();
        return {};
    }
    return child.readAllProcessOutput();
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

// Presses (or releases) the left button at a point of the window, as the pointer does. The
// events go to the window itself, so another test's window over it cannot take them.
void sendButton (Display* display, Window window, int x, int y, bool press)
{
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);

    XEvent motion {};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.window = window;
    motion.xmotion.root = DefaultRootWindow (display);
    motion.xmotion.time = CurrentTime;
    motion.xmotion.x = x;
    motion.xmotion.y = y;
    motion.xmotion.x_root = rootX;
    motion.xmotion.y_root = rootY;
    motion.xmotion.state = press ? 0 : Button1Mask;
    motion.xmotion.same_screen = True;
    XSendEvent (display, window, False, PointerMotionMask, &motion);

    XEvent event {};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow (display);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.x_root = rootX;
    event.xbutton.y_root = rootY;
    event.xbutton.state = press ? 0 : Button1Mask;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    XSendEvent (display, window, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
    XFlush (display);
}

// Where middle C of the on-screen keyboard lies in the program's window, from the editor's
// layout: the editor is drawn in a 2600 x 1313 design scaled to its width; its keyboard
// spans x 432 to 2075 with 29 white keys from C3, and y 906 to 1267, 46 above the design's
// bottom edge, with black keys over the upper two thirds. The point is in the lower part
// of the C4 key (the eighth white key), 100 design units above the bottom; the window's
// frame adds at most a few pixels at the sides and the bottom, well within the key.
struct WindowPoint
{
    int x = 0, y = 0;
};

WindowPoint middleCKey (int windowWidth, int windowHeight)
{
    const auto scale = windowWidth / 2600.0;
    const auto keyWidth = 1643.0 / 29.0;
    return { juce::roundToInt ((432.0 + 7.5 * keyWidth) * scale), juce::roundToInt (windowHeight - 100.0 * scale) };
}

// A JACK server on the dummy driver and the program playing on it, with its window on the
// test's display. Every test starts from an empty home.
class StandaloneProgram : public testing::Test
{
protected:
    // The device choice in the settings file at the first start, as a musician saved it.
    virtual juce::String savedDeviceSetup() const
    {
        return R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system" )"
               R"(audioDeviceRate="48000.0"/>)";
    }

    void SetUp() override
    {
        tessel::test::isolateHome();
        ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();
        const auto jackd = run ({ "sh", "-c", "command -v jackd" }).trim();
        ASSERT_TRUE (jackd.isNotEmpty()) << "jackd is not installed (scripts/setup installs the jackd2 package)";
        ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "needs an X display";

        logs = tessel::test::isolatedRoot().getChildFile ("program-test");
        ASSERT_TRUE (logs.createDirectory());

        // A server of our own, so parallel runs and a user's server are left alone.
        const auto serverName = "zen-test-" + juce::String (getpid());
        setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        server = std::make_unique<Process> (std::vector<std::string> { jackd.toStdString(), "-n", serverName.toStdString(),
                                                                       "--no-realtime", "-d", "dummy", "-r", "48000",
                                                                       "-p", "256" },
                                            logs.getChildFile ("jackd.log"));
        ASSERT_TRUE (waitFor ([&] { return listPorts().contains ("system:playback_1"); }, 10000))
            << logs.getChildFile ("jackd.log").loadFileAsString();

        juce::PropertiesFile settings (tessel::standaloneSettingsOptions());
        settings.setValue ("audioSetup", savedDeviceSetup());
        ASSERT_TRUE (settings.save());

        startProgram();
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
        app = nullptr;
        if (server != nullptr)
        {
            server->signal (SIGTERM);
            server->waitForExit (5000);
        }
        unsetenv ("JACK_DEFAULT_SERVER");
    }

    // Starts the program on the settings file as it is, and waits until its outputs appear
    // in the JACK graph, wired to the server's playback ports, and its window is shown.
    void startProgram()
    {
        ++starts;
        app = std::make_unique<Process> (std::vector<std::string> { program.getFullPathName().toStdString() },
                                         logs.getChildFile ("program.log"));

        ASSERT_TRUE (waitFor ([&] { return listPorts().contains ("Zentrova3:out_1"); }, 30000))
            << "start " << starts << ": the program opened no JACK ports\n" << programLog();
        EXPECT_TRUE (listPorts().contains ("Zentrova3:out_2"));
        juce::String connections;
        EXPECT_TRUE (waitFor ([&] { return (connections = run ({ "jack_lsp", "-c", "Zentrova3:out_1" })).contains ("system:playback_1"); },
                              10000))
            << connections;
        EXPECT_TRUE (app->isRunning());

        if (display == nullptr)
            display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        window = 0;
        waitFor ([&] { return (window = findWindowNamed (display, DefaultRootWindow (display), "Zentrova3", app->processId())) != 0; },
                 10000);
        ASSERT_NE (window, 0u) << "the program's window did not appear";
    }

    static juce::String listPorts() { return run ({ "jack_lsp" }); }
    juce::String programLog() const { return logs.getChildFile ("program.log").loadFileAsString(); }

    // Holds middle C of the on-screen keyboard with the pointer and listens on JACK until it
    // sounds above the idle program's level. The meter stays in the graph until it is
    // destroyed.
    void expectMiddleCSounds (tessel::test::JackPeakMeter& meter)
    {
        ASSERT_TRUE (meter.isRunning()) << meter.error();
        ASSERT_TRUE (meter.listenTo ("Zentrova3:out_1", 1));
        ASSERT_TRUE (meter.listenTo ("Zentrova3:out_2", 2));

        // Before the key: what the idle program puts out (nothing, or next to nothing).
        ASSERT_TRUE (waitFor ([&] { return meter.getCycles() > 20; }, 5000)) << "the meter hears no JACK cycles";
        juce::Thread::sleep (500);
        const auto idlePeak = meter.getPeak();

        // On a busy machine the window can be on the screen before it has its editor's size
        // or before its editor takes clicks: the key is found again on the window as it is
        // now, and a press that finds no keyboard yet is tried again.
        XWindowAttributes attributes {};
        WindowPoint key {};
        meter.resetPeak();
        const auto threshold = std::max (0.001f, 4.0f * idlePeak);
        bool heard = false;
        float heldPeak = 0.0f;
        for (int attempt = 0; attempt < 5 && ! heard; ++attempt)
        {
            waitFor ([&] { return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.width > 400; }, 5000);
            key = middleCKey (attributes.width, attributes.height);
            sendButton (display, window, key.x, key.y, true);
            heard = waitFor ([&] { return meter.getPeak() > threshold; }, 2000);
            heldPeak = meter.getPeak();
            sendButton (display, window, key.x, key.y, false);
        }
        EXPECT_TRUE (heard) << "start " << starts << ", held key at " << key.x << "," << key.y << " of "
                            << attributes.width << "x" << attributes.height << ": peak " << heldPeak << ", idle "
                            << idlePeak << "\n"
                            << programLog();
    }

    // The program ends by itself with status 0 and has written every key of its settings.
    void expectCleanQuitWithEverySetting()
    {
        const auto status = app->waitForExit (20000);
        ASSERT_TRUE (status.has_value()) << "the program did not quit\n" << programLog();
        EXPECT_EQ (*status, 0) << programLog();

        juce::PropertiesFile written (tessel::standaloneSettingsOptions());
        for (const auto* key : { "audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY" })
            EXPECT_TRUE (written.containsKey (key)) << key;
        auto setup = juce::parseXML (written.getValue ("audioSetup"));
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");
    }

    const juce::File program { ZEN_STANDALONE_PROGRAM };
    juce::File logs;
    std::unique_ptr<Process> server, app;
    Display* display = nullptr;
    Window window = 0;
    int starts = 0;
};

TEST_F (StandaloneProgram, PlaysAKeyOfItsOnScreenKeyboardAndQuitsOnItsCloseButtonWritingItsSettings)
{
    tessel::test::JackPeakMeter meter;
    expectMiddleCSounds (meter);

    // Its window is on the screen; closing it ends the program.
    sendDeleteWindow (display, window);
    expectCleanQuitWithEverySetting();
}

TEST_F (StandaloneProgram, CtrlCQuitsAsTheCloseButtonDoesWritingEverySetting)
{
    // Started from an empty home: only the device choice is in the file until the program
    // writes the rest.
    app->signal (SIGINT);
    expectCleanQuitWithEverySetting();
}

// JACK chosen on the settings page while its server was not running yet: the page listed
// no JACK device, so the choice was stored as the type alone.
class StandaloneProgramWithJackChosenWithoutADevice : public StandaloneProgram
{
protected:
    juce::String savedDeviceSetup() const override
    {
        return R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="" audioInputDeviceName=""/>)";
    }
};

TEST_F (StandaloneProgramWithJackChosenWithoutADevice, PlaysOnJackAtEveryStartOnceTheServerRuns)
{
    // The first start opened JACK's default devices (checked in SetUp) and plays.
    {
        tessel::test::JackPeakMeter meter;
        expectMiddleCSounds (meter);
        app->signal (SIGINT);
        expectCleanQuitWithEverySetting();
    }

    // The program that was playing when it quit plays again at the next start.
    startProgram();
    ASSERT_FALSE (HasFatalFailure());
    tessel::test::JackPeakMeter meter;
    expectMiddleCSounds (meter);
    app->signal (SIGINT);
    expectCleanQuitWithEverySetting();
}
}
