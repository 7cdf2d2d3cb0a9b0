#include "testkit/WindowAtoms.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include <X11/Xlib.h>
#include <pthread.h>

namespace tessel::testkit
{
namespace
{
    // A server that resets (a virtual one does when its last set-up client leaves) drops the
    // connections it has accepted but not set up: in a parallel run, those of a process that
    // starts just as the others end. Xlib then fails to open the display, or, when the drop
    // comes between its check that it may write and its first write, raises SIGPIPE, which
    // ends the process before anything ran. So the signal is held back on this thread while
    // connecting (a dropped connection only fails), and a failed connection is tried again:
    // the next one meets the server after its reset.
    constexpr int connectionAttempts = 10;
    constexpr long pauseBetweenAttemptsMs = 50;

    Display* openDisplayThroughResets()
    {
        const char* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == '\0')
            return nullptr;

        sigset_t pipeSignal;
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);
        sigset_t previous;
        pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous);

        Display* display = nullptr;
        for (int attempt = 0; attempt < connectionAttempts && display == nullptr; ++attempt)
        {
            if (attempt > 0)
            {
                const timespec pause { 0, pauseBetweenAttemptsMs * 1000000L };
                nanosleep (&pause, nullptr);
            }
            display = XOpenDisplay (nullptr);
        }

        // A SIGPIPE raised meanwhile belongs to a dropped connection: taken, never delivered.
        if (! sigismember (&previous, SIGPIPE))
        {
            const timespec none {};
            for (;;)
            {
                const int taken = sigtimedwait (&pipeSignal, nullptr, &none);
                if (taken != SIGPIPE && ! (taken < 0 && errno == EINTR))
                    break;
            }
        }
        pthread_sigmask (SIG_SETMASK, &previous, nullptr);
        return display;
    }
}

void internWindowManagerAtoms()
{
    auto* display = openDisplayThroughResets();
    if (display == nullptr)
        return;
    for (const char* name : { "KWM_WIN_DECORATION", "WM_CHANGE_STATE", "WM_DELETE_WINDOW", "WM_PROTOCOLS", "WM_STATE",
                              "WM_TAKE_FOCUS", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS",
                              "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_COMBO",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WORKAREA", "_WIN_HINTS" })
        XInternAtom (display, name, False);
    // Deliberately left open; see above. While it is open the server does not reset.
}

void ignoreXErrorsAsTheProgramDoes()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
}
