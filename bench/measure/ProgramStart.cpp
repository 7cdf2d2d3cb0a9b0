/*
 * Starts programs as child processes and uses X events to time one from launch to its mapped
 * window, and from its close request to its end. Starting, waiting for and killing a child are
 * small functions on which both the private X server and the timing run are built. The timing run
 * selects its events before the launch, then alternates between reading them and checking whether
 * the child has ended. Once a wait has returned a child's status, that pid is spent and must not
 * be signalled or waited for again.
 */
#include "bench/measure/ProgramStart.h"
#include "testkit/XWindowFacts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessel::measure
{
namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

bool isProgramWindow (Display* display, Window window, pid_t pid)
{
    XTextProperty property {};
    if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
        return false;
    // The title is compared by its counted length, so both tests are needed: a title "Zen" (3
    // items) passes strncmp but fails the length test.
    const bool named = std::strncmp (reinterpret_cast<const char*> (property.value), "Zentrova3", property.nitems) == 0
                       && property.nitems == std::strlen ("Zentrova3");
    XFree (property.value);
    return named && testkit::windowProcess (display, window) == pid;
}

// A window that is gone by the time an event reaches it is no fault of the measurement.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

}

// Only the parent returns, with the child's pid, or -1 when fork fails. The child either becomes
// the new program or exits with 127.
pid_t startProcess (const std::vector<std::string>& arguments, const juce::File& log, int keptDescriptor,
                    const std::vector<std::pair<std::string, std::string>>& environment)
{
    const auto logPath = log.getFullPathName().toStdString();
    const auto pid = fork();
    if (pid != 0)
        return pid;

    const auto out = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0)
    {
        dup2 (out, STDOUT_FILENO);
        dup2 (out, STDERR_FILENO);
    }
    // Runs after dup2, so the log stays open as descriptors 1 and 2 while its first descriptor is
    // closed here. Passing -1 as the kept descriptor spares none.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keptDescriptor)
            ::close (fd);
    for (const auto& [name, value] : environment)
        setenv (name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    execvp (argv[0], argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit (127);
}

// The child is checked before the clock, so a timeout of 0 means one check without sleeping.
std::optional<int> waitForEnd (pid_t pid, int timeoutMs)
{
    const auto start = Clock::now();
    for (;;)
    {
        int status = 0;
        // A normal exit gives its own code, and death by a signal gives 128 plus its number:
        // SIGKILL (9) gives 137.
        if (waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        if (secondsSince (start) * 1000.0 >= timeoutMs)
            return {};
        usleep (2000);
    }
}

void endProcess (pid_t pid)
{
    ::kill (pid, SIGKILL);
    // Collects the killed child, which would otherwise remain as a zombie.
    waitpid (pid, nullptr, 0);
}

OwnDisplay::OwnDisplay()
{
    int fds[2] = { -1, -1 };
    if (::pipe (fds) != 0)
        return;
    pid = startProcess ({ "Xvfb", "-displayfd", std::to_string (fds[1]), "-nolisten", "tcp", "-screen", "0",
                          "1920x1080x24" },
                        juce::File ("/dev/null"), fds[1], {});
    ::close (fds[1]);

    // Xvfb writes its number once it takes clients.
    std::string number;
    // The parent's write end is closed by now, so if Xvfb dies early, read returns 0 and the loop
    // ends instead of waiting out the time. The 30 s limit applies to each byte. "99" and a
    // newline give the name ":99".
    pollfd end { fds[0], POLLIN, 0 };
    char c = 0;
    while (::poll (&end, 1, 30000) > 0 && ::read (fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close (fds[0]);
    if (! number.empty())
        displayName = ":" + number;
}

bool OwnDisplay::isRunning()
{
    // A successful wait collects the server, so the result is kept in ended; the destructor then
    // leaves alone a pid the system may have reused.
    if (pid > 0 && ! ended && waitForEnd (pid, 0))
        ended = true;
    return pid > 0 && ! ended;
}

OwnDisplay::~OwnDisplay()
{
    // SIGTERM comes first so that Xvfb can remove its lock file and socket; it is killed only if
    // it is still there after 5 s.
    if (pid > 0 && ! ended)
    {
        ::kill (pid, SIGTERM);
        if (! waitForEnd (pid, 5000))
            endProcess (pid);
    }
}

double processCpuSeconds (int pid)
{
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/%d/stat", pid);
    auto* file = std::fopen (path, "r");
    if (file == nullptr)
        return -1.0;
    char line[2048] = {};
    const auto got = std::fread (line, 1, sizeof (line) - 1, file);
    std::fclose (file);
    line[got] = '\0';

    // After the name in parentheses (which may hold anything): state, then fields 4 on;
    // utime and stime are fields 14 and 15.
    const char* rest = std::strrchr (line, ')');
    if (rest == nullptr)
        return -1.0;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf (rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1.0;
    // The counts are in clock ticks: at 100 ticks a second, 150 user and 50 system ticks give 2.0
    // s.
    return static_cast<double> (utime + stime) / static_cast<double> (::sysconf (_SC_CLK_TCK));
}

StartFigures timeProgramStart (const juce::File& program, const std::string& displayName, const juce::File& log, int patienceMs)
{
    StartFigures figures;
    auto* display = XOpenDisplay (displayName.c_str());
    if (display == nullptr)
    {
        figures.failure = "the X display " + juce::String (displayName) + " cannot be opened";
        return figures;
    }

    // Xlib's default handler would end this whole process on such an error. The handler is
    // process-wide and stays set after the return.
    XSetErrorHandler (ignoreXErrors);

    // A desktop's window manager has made these names; a program started on a bare X
    // server before anyone made them would never hear its close message.
    for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                              "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);
    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    // Waits until the server has handled the event selection, so the map event cannot come before
    // anyone listens for it.
    XSync (display, False);

    // No sound server is started for it, nor waited for.
    const auto start = Clock::now();
    const auto pid = startProcess ({ program.getFullPathName().toStdString() }, log, -1,
                                   { { "DISPLAY", displayName }, { "JACK_NO_START_SERVER", "1" },
                                     { "JACK_DEFAULT_SERVER", "zen-measure-none-" + std::to_string (getpid()) } });

    Window window = 0;
    while (window == 0)
    {
        // The status has been collected here, so this path must not call endProcess.
        if (const auto status = waitForEnd (pid, 0))
        {
            figures.failure = "the program ended with status " + juce::String (*status) + " before its window showed:\n"
                              + log.loadFileAsString().trimEnd();
            XCloseDisplay (display);
            return figures;
        }
        if (secondsSince (start) * 1000.0 > patienceMs)
        {
            figures.failure = "no window within " + juce::String (patienceMs / 1000) + " s";
            endProcess (pid);
            XCloseDisplay (display);
            return figures;
        }

        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        // Polls only when Xlib's own queue is empty, since events already read from the socket
        // would not wake poll. The 20 ms limit keeps the checks for exit and patience running.
        if (XPending (display) == 0)
            ::poll (&connection, 1, 20);
        while (window == 0 && XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == MapNotify && isProgramWindow (display, event.xmap.window, pid))
            {
                figures.windowWall = secondsSince (start);
                figures.windowCpu = processCpuSeconds (pid);
                window = event.xmap.window;
            }
        }
    }

    // The close button, at once.
    const auto closing = Clock::now();
    testkit::sendDeleteWindow (display, window);
    std::optional<int> status;
    // The wait of up to 20 ms also paces the loop, so windowGone is only about that fine, while
    // the process's end is checked every 2 ms.
    while (! (status = waitForEnd (pid, 20)) && secondsSince (closing) * 1000.0 < patienceMs)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            // Unmapping and destroying can both be reported for one window; the first to be read
            // sets the time.
            if ((event.type == UnmapNotify && event.xunmap.window == window)
                || (event.type == DestroyNotify && event.xdestroywindow.window == window))
                if (! figures.windowGone)
                    figures.windowGone = secondsSince (closing);
        }
        if (! figures.windowGone)
            testkit::movePointerOver (display, window);
    }
    // Tests whether a status was obtained, not its value, so an exit with status 0 counts as an
    // end too.
    if (status)
        figures.closeWall = secondsSince (closing);
    else
    {
        figures.failure = "the close button did not end the program within " + juce::String (patienceMs / 1000) + " s";
        endProcess (pid);
    }
    XCloseDisplay (display);
    return figures;
}
}
