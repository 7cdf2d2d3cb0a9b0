// The test main's first connection to a shared virtual display (testkit/WindowAtoms.h).
// A virtual server resets when its last set-up client leaves, and then drops the
// connections it has accepted but not set up yet: in a parallel run that is a test process
// that starts just as the others end. Each test runs this binary against a display and
// holds every connection its main makes between connecting and Xlib's first write, by
// giving it an authority file that is a FIFO (Xlib reads it right there).

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/VirtualDisplays.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    using tessel::test::ChildProcess;

    // The socket that Xlib reaches a local display ":number" through (the abstract one).
    sockaddr_un displaySocket (int number, socklen_t& length)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
        std::memcpy (address.sun_path + 1, path.data(), path.size());
        length = static_cast<socklen_t> (offsetof (sockaddr_un, sun_path) + 1 + path.size());
        return address;
    }

    int connectToDisplay (const std::string& name)
    {
        socklen_t length = 0;
        const auto address = displaySocket (std::stoi (name.substr (1)), length);
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect (fd, reinterpret_cast<const sockaddr*> (&address), length) != 0)
        {
            ::close (fd);
            return -1;
        }
        return fd;
    }

    // A display of the test's own that stops reading every connection it accepts, without
    // closing it: what a client finds when a server dropped its connection between the
    // client's check that it may write and its write.
    class DeafDisplay
    {
    public:
        DeafDisplay()
        {
            for (int number = 700; number < 1000 && listener < 0; ++number)
            {
                socklen_t length = 0;
                const auto address = displaySocket (number, length);
                const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0 && ::listen (fd, 16) == 0)
                {
                    listener = fd;
                    name = ":" + std::to_string (number);
                }
                else
                {
                    ::close (fd);
                }
            }
        }

        ~DeafDisplay()
        {
            for (const int fd : accepted)
                ::close (fd);
            if (listener >= 0)
                ::close (listener);
        }

        void stopReadingWaitingConnections()
        {
            for (int fd; (fd = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            {
                ::shutdown (fd, SHUT_RD);
                accepted.push_back (fd);
            }
        }

        std::string name;

    private:
        int listener = -1;
        std::vector<int> accepted;
    };

    struct Run
    {
        std::optional<int> status;
        juce::String output;
    };

    // Runs this binary with the arguments on the display. Each time a connection of the
    // child waits between connecting and writing, `whileHeld` runs, then the child goes on.
    Run runOnDisplay (const std::string& display, std::vector<std::string> arguments, const std::function<void()>& whileHeld)
    {
        const auto folder = tessel::test::isolatedRoot().getChildFile ("main-display");
        EXPECT_TRUE (folder.createDirectory().wasOk());
        const auto authority = folder.getChildFile ("authority").getFullPathName().toStdString();
        ::unlink (authority.c_str());
        EXPECT_EQ (::mkfifo (authority.c_str(), 0600), 0);

        ChildProcess::Options options;
        options.environment = { { "DISPLAY", display }, { "XAUTHORITY", authority } };
        arguments.insert (arguments.begin(), juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString());
        const auto log = folder.getChildFile ("main.log");
        ChildProcess child (std::move (arguments), log, options);

        Run run;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tessel::test::patienceMs;
        while (! (run.status = child.waitForExit (0)) && juce::Time::getMillisecondCounter() < end)
        {
            // Opens once the child reads the file, which it does after connecting.
            const int writer = ::open (authority.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer < 0)
            {
                juce::Thread::sleep (2);
                continue;
            }
            whileHeld();
            ::close (writer);   // the child reads an empty file and writes
        }
        run.output = log.loadFileAsString();
        return run;
    }
}

// Before the main's first write, the server stops reading its connection: the main goes on
// and runs the tests (Xlib's write would raise SIGPIPE, ending the process silently).
TEST (TestMainDisplay, ConnectionDroppedBeforeTheFirstWrite)
{
    DeafDisplay display;
    ASSERT_FALSE (display.name.empty());

    const auto run = runOnDisplay (display.name, { "--gtest_list_tests", "--gtest_filter=TestMainDisplay.*" },
                                   [&] { display.stopReadingWaitingConnections(); });

    ASSERT_TRUE (run.status.has_value()) << run.output;
    EXPECT_EQ (*run.status, 0) << "(141: SIGPIPE)\n" << run.output;
    EXPECT_TRUE (run.output.contains ("ConnectionDroppedBeforeTheFirstWrite")) << run.output;
}

// The server resets while the main's connection waits to be set up: the main connects
// again and its atoms are on the display after the reset.
TEST (TestMainDisplay, ServerResetsWhileTheMainConnects)
{
    const auto logs = tessel::test::isolatedRoot().getChildFile ("main-display-server");
    ASSERT_TRUE (logs.createDirectory().wasOk());
    tessel::test::SmallScreen screen (320, 240, logs.getChildFile ("xvfb.log"));
    ASSERT_FALSE (screen.getName().empty()) << logs.getChildFile ("xvfb.log").loadFileAsString();

    // The server's one set-up client until it leaves.
    Display* holder = XOpenDisplay (screen.getName().c_str());
    ASSERT_NE (holder, nullptr);

    bool dropped = false;
    const auto run = runOnDisplay (screen.getName(),
                                   { "--gtest_also_run_disabled_tests", "--gtest_filter=TestMainDisplay.DISABLED_WindowManagerAtomsAreThere" },
                                   [&] {
        if (holder == nullptr)
            return;
        // A connection like the child's, to see the server drop them.
        const int witness = connectToDisplay (screen.getName());
        for (int i = 0; i < 3; ++i)
            XSync (holder, False);   // the server has accepted both
        XCloseDisplay (holder);
        holder = nullptr;
        pollfd end { witness, POLLIN, 0 };
        char byte = 0;
        dropped = witness >= 0 && ::poll (&end, 1, tessel::test::patienceMs) == 1 && ::read (witness, &byte, 1) <= 0;
        ::close (witness);
    });

    if (holder != nullptr)
        XCloseDisplay (holder);
    EXPECT_TRUE (dropped) << "the server did not reset: the test shows nothing";
    ASSERT_TRUE (run.status.has_value()) << run.output;
    EXPECT_EQ (*run.status, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;
}

// Run by the test above in a process of its own.
TEST (TestMainDisplay, DISABLED_WindowManagerAtomsAreThere)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    for (const char* name : { "_NET_WM_PING", "_MOTIF_WM_HINTS", "KWM_WIN_DECORATION" })
        EXPECT_NE (XInternAtom (display, name, True), static_cast<Atom> (None)) << name;
    XCloseDisplay (display);
}
