#pragma once

// Keyboard focus for content whose window a host embeds in a window of its own (a plug-in's
// editor on Linux, inside the host's plug-in window).
//
// The framework takes the X input focus for its window when a click lands there, but it
// learns that the window has the focus only from the focus-in event that the X server sends
// back, which it reads after the click. When the window had lost the focus before (to the
// host's window, to another program), the clicked text field takes the keyboard focus
// first, and the focus-in then hands the keyboard focus back to the component that had it
// when the window lost the focus, without telling the field: every key goes there. A
// window manager gives the input focus to the host's window at the click that activates
// it, and some do so at every click (before the click reaches the plug-in's window): there
// a text field of the plug-in never got a key.
//
// When the framework brings the content's window to the front for a click (it has then
// taken the input focus), it is told at once that the window has the focus, as the focus-in
// event would tell it: it restores its remembered focus before the click is handed out, the
// click's own focus change follows, and the focus-in that comes after finds the window
// focused and changes nothing. The framework's own check stands: while the window lacks the
// input focus nothing changes. Without an X display nothing happens at all.
//
// What moves the focus after that click, a window manager late on a window mapped or closed
// before it, or the musician's click on the host's own window where no window manager gives
// the host its keys back, is the watch's (EmbeddedFocusWatch.h), made for the window the
// content is shown in.
//
// From the content's first window on, the framework's connection keeps its X errors from
// the host's handler: it asks about the host's windows, which may be gone by then
// (OwnXConnectionErrors.h).
//
// Message thread only.

#include "gui/widgets/EmbeddedFocusWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
class EmbeddedWindowFocus : private juce::ComponentListener
{
public:
    // Follows the window of the content's top-level component, wherever the content is put.
    explicit EmbeddedWindowFocus (juce::Component& content);
    ~EmbeddedWindowFocus() override;

private:
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBroughtToFront (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    void followTopLevel();
    // Watches the window of the top-level component (a new one when it changed).
    void followWindow();
    // Tells the framework that the window has the input focus, when the X server says so.
    static void windowHasTheInputFocus (juce::ComponentPeer&);

    juce::Component& content;
    juce::Component::SafePointer<juce::Component> topLevel;
    std::unique_ptr<EmbeddedFocusWatch> watch;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedWindowFocus)
};
}
