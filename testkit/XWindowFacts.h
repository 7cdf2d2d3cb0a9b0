#pragma once

// Small facts about and nudges to windows of a virtual display, shared by the tests and
// the benchmarks that watch the built program's windows.
//
// Include it last: the X11 headers define macros that other headers must not see.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tessel::testkit
{
    // The process that made a window (its _NET_WM_PID), or -1: other programs sharing the
    // display open windows of the same name.
    inline long windowProcess (Display* display, Window window)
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

    // Moves the pointer over the window, as a user's hand does after a click. The framework
    // reads a client message when its connection becomes readable; one that came while it
    // waited for a reply of its own waits for the next X traffic, which this brings.
    inline void movePointerOver (Display* display, Window window)
    {
        XEvent motion {};
        motion.xmotion.type = MotionNotify;
        motion.xmotion.window = window;
        motion.xmotion.root = DefaultRootWindow (display);
        motion.xmotion.time = CurrentTime;
        motion.xmotion.x = 5;
        motion.xmotion.y = 5;
        motion.xmotion.same_screen = True;
        XSendEvent (display, window, False, PointerMotionMask, &motion);
        XFlush (display);
    }

    // Asks the window to close, as a window manager's close button does.
    inline void sendDeleteWindow (Display* display, Window window)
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
}
