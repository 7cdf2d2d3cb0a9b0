#pragma once

// X servers and displays of a test's own: a virtual screen of a chosen size, and a display
// watched for the windows a program it started maps there (the built program, a host).

#include "tests/support/ChildProcess.h"
#include "tests/support/XPointer.h"
#include "testkit/XWindowFacts.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <poll.h>

namespace tessel::test
{
// How long a test waits for a server to start or a window to show: many times what a
// program takes to start on a loaded machine.
inline constexpr int displayPatienceMs = 120000;

// An X display the test watches: it hears every top-level window being mapped, so it can
// wait for the program's window rather than look for it now and then.
class WatchedDisplay
{
public:
    explicit WatchedDisplay (const char* name = nullptr) : display (XOpenDisplay (name))
    {
        if (display == nullptr)
            return;

        // The framework only looks up the window manager's protocol names when a program
        // starts; on a fresh X server without a window manager nobody has made them yet,
        // and a window of a program started then never hears its close message. Every
        // desktop has them: the test makes them before it starts a program.
        for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                                  "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        XSync (display, False);
    }

    ~WatchedDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* get() const noexcept { return display; }

    // Waits until a top-level window of the process with the name is mapped; 0 when none
    // came within the patience, or when the process (if given) ended first. Watch the
    // display before starting the process.
    Window waitForMappedWindow (const char* name, long pid, ChildProcess* process = nullptr, int patienceMs = displayPatienceMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) patienceMs;
        for (;;)
        {
            if (const auto window = findMapped (DefaultRootWindow (display), name, pid))
                return window;
            if (process != nullptr && ! process->isRunning())
                return 0;

            // Block until the server sends something (a map, a window made or gone).
            while (XPending (display) == 0)
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (now >= deadline)
                    return 0;
                pollfd connection { ConnectionNumber (display), POLLIN, 0 };
                ::poll (&connection, 1, (int) std::min<juce::uint32> (deadline - now, 1000));
            }
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
        }
    }

    // Where the window lies on the screen, frame included.
    juce::Rectangle<int> boundsOf (Window window) const
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width + 2 * attributes.border_width, attributes.height + 2 * attributes.border_width };
    }

    // The screen's user area: the work area a window manager announces, else the screen.
    juce::Rectangle<int> userArea() const
    {
        juce::Rectangle<int> area (0, 0, DisplayWidth (display, DefaultScreen (display)),
                                   DisplayHeight (display, DefaultScreen (display)));
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        const auto workArea = XInternAtom (display, "_NET_WORKAREA", True);
        if (workArea != None
            && XGetWindowProperty (display, DefaultRootWindow (display), workArea, 0, 4, False, XA_CARDINAL, &type,
                                   &format, &count, &remaining, &data)
                   == Success
            && data != nullptr)
        {
            if (format == 32 && count >= 4)
            {
                const auto* values = reinterpret_cast<const long*> (data);
                area = { (int) values[0], (int) values[1], (int) values[2], (int) values[3] };
            }
            XFree (data);
        }
        return area;
    }

private:

    Window findMapped (Window parent, const char* name, long pid) const
    {
        return tessel::test::xpointer::findBelow (display, parent, [&] (Window window)
        {
            XTextProperty property {};
            if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
                return false;
            const bool match = std::strlen (name) == property.nitems
                               && std::strncmp (reinterpret_cast<const char*> (property.value), name, property.nitems) == 0;
            XFree (property.value);
            XWindowAttributes attributes {};
            return match && testkit::windowProcess (display, window) == pid && XGetWindowAttributes (display, window, &attributes) != 0
                   && attributes.map_state == IsViewable;
        });
    }

    Display* display = nullptr;
};

// An X server of the test's own with one screen of the given size; its display number is
// read from the server itself once it accepts clients.
class SmallScreen
{
public:
    SmallScreen (int width, int height, const juce::File& log)
    {
        int fds[2] = { -1, -1 };
        if (::pipe (fds) != 0)
            return;
        ChildProcess::Options options;
        options.passedDescriptor = fds[1];
        server = std::make_unique<ChildProcess> (
            std::vector<std::string> { "Xvfb", "-displayfd", std::to_string (fds[1]), "-nolisten", "tcp", "-screen", "0",
                                       std::to_string (width) + "x" + std::to_string (height) + "x24" },
            log, options);
        ::close (fds[1]);

        // Xvfb writes the number once it is ready for clients.
        std::string number;
        pollfd pipeEnd { fds[0], POLLIN, 0 };
        char c = 0;
        while (::poll (&pipeEnd, 1, displayPatienceMs) > 0 && ::read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close (fds[0]);
        if (! number.empty())
            name = ":" + number;
    }

    const std::string& getName() const noexcept { return name; }

private:
    std::unique_ptr<ChildProcess> server;
    std::string name;
};

// Waits until a window manager manages the display's screen (it owns the screen's
// selection and says so to the root window).
inline bool waitForWindowManager (const std::string& name, ChildProcess& process)
{
    auto* display = XOpenDisplay (name.c_str());
    if (display == nullptr)
        return false;
    const auto selection = XInternAtom (display, "WM_S0", False);
    XSelectInput (display, DefaultRootWindow (display), StructureNotifyMask);
    XSync (display, False);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) displayPatienceMs;
    bool managed = false;
    while (! (managed = XGetSelectionOwner (display, selection) != None) && process.isRunning()
           && juce::Time::getMillisecondCounter() < deadline)
    {
        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        ::poll (&connection, 1, 1000);
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }
    }
    XCloseDisplay (display);
    return managed;
}

// Stops the window manager as a musician who wants a bare session does, and makes sure the
// root window names a window manager's window that is gone, as openbox leaves it when it
// quits. The server keeps the root window's names while the display given stays open (a
// virtual server resets when its last client leaves). False when the window manager did
// not quit.
inline bool quitWindowManager (Display* display, ChildProcess& windowManager)
{
    windowManager.signal (SIGTERM);
    if (! windowManager.waitForExit (displayPatienceMs).has_value())
        return false;
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    if (XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        if (type == XA_WINDOW && format == 32 && count == 1)
            named = (Window) *reinterpret_cast<const unsigned long*> (data);
        XFree (data);
    }
    XWindowAttributes attributes {};
    const auto previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    const bool gone = named != 0 && XGetWindowAttributes (display, named, &attributes) == 0;
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    if (! gone)
    {
        // A window of a connection that closes at once.
        auto* passing = XOpenDisplay (DisplayString (display));
        if (passing == nullptr)
            return false;
        const auto window = XCreateSimpleWindow (passing, DefaultRootWindow (passing), 0, 0, 1, 1, 0, 0, 0);
        XChangeProperty (passing, DefaultRootWindow (passing), check, XA_WINDOW, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&window), 1);
        XCloseDisplay (passing);
    }
    XSync (display, False);
    return true;
}
}
