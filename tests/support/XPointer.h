#pragma once

// The pointer of a virtual display, for tests that click into a window they do not own as
// a component (a plug-in's editor inside a host's window). The events go to the window
// itself, so another test's window over it cannot take them.

#include <X11/Xlib.h>

#include <functional>

namespace tessel::test::xpointer
{
// Presses (or releases) the left button at a point of the window, after moving there as
// the pointer does.
inline void sendButton (Display* display, Window window, int x, int y, bool press)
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

// Presses and releases the left button at a point of the window.
inline void click (Display* display, Window window, int x, int y)
{
    sendButton (display, window, x, y, true);
    sendButton (display, window, x, y, false);
}

// The first window below `parent` (depth first, the window itself included) for which
// `matches` holds, or 0.
inline Window findBelow (Display* display, Window parent, const std::function<bool (Window)>& matches)
{
    if (matches (parent))
        return parent;

    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findBelow (display, children[i], matches);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}
}
