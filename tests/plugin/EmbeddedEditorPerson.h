#pragma once

// A musician at the display of an embedding host (tests/plugin/EmbeddingHost.h): clicks and
// keys go through the X server's own input (XTest), as a person's do, and what a text field
// holds is copied with Ctrl+A and Ctrl+C and read back from the display's clipboard.
//
// Include it last, after EmbeddingHost.h: the X11 headers define macros that other headers
// must not see.

#include "tests/plugin/PluginWindows.h"
#include "tests/support/TestEnvironment.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tessel::test
{
// Where the editor lays out what the tests click, in its design of 2600 x 1313 units,
// scaled to the view's width: the header's Browse and Save buttons, the browser's search
// field, and the save form's name field.
namespace editorDesign
{
const juce::Point<double> browseButton { 878, 37 }, saveButton { 1745, 37 }, searchField { 2160, 397 }, nameField { 2052, 537 };
}

class EmbeddedEditorPerson
{
public:
    explicit EmbeddedEditorPerson (Display* d) : display (d), activeWindow (XInternAtom (d, "_NET_ACTIVE_WINDOW", False))
    {
        // The desktop's requests reach the root window's listeners.
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    }

    // Moves the pointer to a point of the window and clicks there (or only presses, and
    // holds the button down).
    void clickAt (Window window, juce::Point<int> at, bool pressOnly = false) const
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), at.x, at.y, &x, &y, &child);
        XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        if (! pressOnly)
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }

    // A click at a point of the editor's design in the view; it waits until the plug-in has
    // handled the click (the framework asks the desktop to activate the window it handles a
    // click in, and hands the click out before the test runs again), then until the plug-in
    // has the input focus for its window, as it takes it for every click it handles. With a
    // window given, the input focus goes there first, as a window manager that gives the
    // host's window the focus at every click does.
    bool clickInEditor (Window view, juce::Point<double> design, Window focusFirst = 0) const
    {
        return pressInEditor (view, design, focusFirst, false);
    }

    // The same, with the button held down after the press.
    bool holdInEditor (Window view, juce::Point<double> design) const
    {
        return pressInEditor (view, design, 0, true);
    }

    // Waits until the input focus is in the window (the window itself or one inside it).
    bool focusIsIn (Window window) const
    {
        return pumpUntil ([this, window] { return focusInside (window); });
    }

    // Waits until the input focus is no longer in the window: with another window, or with
    // none (the keys go to the window under the pointer).
    bool focusLeaves (Window window) const
    {
        return pumpUntil ([this, window] { return ! focusInside (window); });
    }

    // Whether the input focus is now in the window or one inside it.
    bool focusInside (Window window) const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        for (; focus != 0 && focus != PointerRoot && focus != DefaultRootWindow (display); focus = parentOf (focus))
            if (focus == window)
                return true;
        return false;
    }

    // Types the text over whatever the field holds (Ctrl+A first).
    void typeOver (const std::string& text) const
    {
        key (XK_a, true);
        type (text);
    }

    void type (const std::string& text) const
    {
        for (const auto c : text)
            key (c == ' ' ? XK_space : (KeySym) c);
    }

    // What the focused field holds, copied to the clipboard with Ctrl+A and Ctrl+C and asked
    // for by a window of the host's (empty when nothing was copied).
    juce::String copiedText (Window host) const
    {
        const auto clipboard = XInternAtom (display, "CLIPBOARD", False);
        XSetSelectionOwner (display, clipboard, host, CurrentTime);
        key (XK_a, true);
        key (XK_c, true);
        if (! pumpUntil ([&] { return XGetSelectionOwner (display, clipboard) != host; }))
            return {};

        const auto into = XInternAtom (display, "ZEN_COPIED", False);
        XConvertSelection (display, clipboard, XInternAtom (display, "UTF8_STRING", False), into, host, CurrentTime);
        XFlush (display);
        XEvent reply {};
        if (! pumpUntil ([&] { return XCheckTypedWindowEvent (display, host, SelectionNotify, &reply) == True; })
            || reply.xselection.property == None)
            return {};

        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        juce::String text;
        if (XGetWindowProperty (display, host, into, 0, 4096, True, AnyPropertyType, &type, &format, &count, &remaining, &data) == Success
            && data != nullptr)
        {
            text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);
            XFree (data);
        }
        return text;
    }

    void key (KeySym symbol, bool withControl = false) const
    {
        const auto control = XKeysymToKeycode (display, XK_Control_L);
        const auto code = XKeysymToKeycode (display, symbol);
        if (withControl)
            XTestFakeKeyEvent (display, control, True, CurrentTime);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        if (withControl)
            XTestFakeKeyEvent (display, control, False, CurrentTime);
        XFlush (display);
    }

private:
    bool pressInEditor (Window view, juce::Point<double> design, Window focusFirst, bool pressOnly) const
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, view, &attributes);
        const auto scale = attributes.width / 2600.0;
        if (focusFirst != 0)
            XSetInputFocus (display, focusFirst, RevertToParent, CurrentTime);
        XSync (display, False);
        XEvent event {};
        while (XCheckTypedEvent (display, ClientMessage, &event) == True)
        {
        }
        clickAt (view, { juce::roundToInt (design.x * scale), juce::roundToInt (design.y * scale) }, pressOnly);
        const auto handled = pumpUntil ([&]
        {
            while (XCheckTypedEvent (display, ClientMessage, &event) == True)
                if (event.xclient.message_type == activeWindow && event.xclient.window == view)
                    return true;
            return false;
        });
        return handled && focusIsIn (view);
    }

    Window parentOf (Window window) const { return test::parentOf (display, window); }

    Display* display;
    const Atom activeWindow;
};
}
