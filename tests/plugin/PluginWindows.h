#pragma once

// The plug-in's own window inside a host's editor window on the virtual display: the
// window it draws its editor into. The framework's host embeds it in a window of its own
// inside the editor's, so it lies two levels below the host's window.
//
// Include it last: the X11 headers define macros that other headers must not see.

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <optional>

namespace tessel::test
{
// A window mapped `depth` levels below `top`, or 0.
inline Window mappedWindowBelow (Display* display, Window top, int depth)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree (display, top, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            found = depth == 1 ? children[i] : mappedWindowBelow (display, children[i], depth - 1);
        }
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

// The host's window of an editor shown on the desktop.
inline Window hostWindowOf (juce::Component& editor)
{
    auto* peer = editor.getPeer();
    return peer != nullptr ? (Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

// The plug-in's window in the host's window of the editor, or 0 while it has none.
inline Window pluginWindowIn (Display* display, juce::Component& editor)
{
    const auto top = hostWindowOf (editor);
    return top != 0 ? mappedWindowBelow (display, top, 2) : 0;
}

// The window's parent (for the plug-in's window, the one the host embeds it in), or 0.
inline Window parentOf (Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    return parent;
}

// The size the server gives the window now (after every request sent to it so far), or
// nothing when the window is gone.
inline std::optional<juce::Point<int>> sizeOnTheServer (Display* display, Window window)
{
    XSync (display, False);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};
    return juce::Point<int> { attributes.width, attributes.height };
}
}
