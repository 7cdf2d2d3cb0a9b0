#pragma once

// A popup menu is a window of its own above the editor. When it closes, a window system
// without a compositor or window manager leaves the menu's last picture on the windows
// below, and the expose event that should redraw them can wait unread until the mouse
// next moves. So the windows under a menu repaint the screen area the menu covered as
// soon as the menu hides, moves off it or is destroyed; the repaint is an ordinary
// asynchronous one, coalesced with any other.
//
// Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
// Watches a menu window for as long as it exists (one watcher per window: the
// look-and-feels call this from preparePopupMenuWindow).
void repaintBehindWhenClosed (juce::Component& menuWindow);

// Repaints the part of the screen area that each showing desktop window other than
// `except` covers.
void repaintWindowsUnder (juce::Rectangle<int> screenArea, const juce::Component* except);
}
