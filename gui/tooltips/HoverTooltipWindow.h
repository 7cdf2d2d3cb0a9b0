#pragma once

// The framework's tooltip window for the plain text tips of a window's widgets, alive only
// while the mouse is on a widget that has such a tip.
//
// A framework tooltip window polls from the moment it exists: its own timer every 123 ms
// and, through the global mouse listener it installs, the desktop's poll of the pointer
// (a round trip to the window system ten times a second). Most of the instrument's face
// has no plain tip (the knobs show value tips instead), so a pointer resting there, or
// outside the window, needs neither poll. This watches the mouse in the owner's whole
// top-level window (a nested mouse listener: nothing while the mouse is still) and keeps
// the tooltip window only while the component under the mouse has a tip to show:
// - entering a widget with a tip creates the window, which starts as one that has seen the
//   mouse arrive, so the tip still waits its delay once the mouse comes to rest;
// - moving off tipped widgets keeps the window a little longer than the framework's grace
//   of half a second after a tip hides, within which the next widget's tip shows at once;
//   then it goes;
// - leaving the window destroys it (the tip goes with it, as the window would hide it).
// It follows the owner into another top-level window. Message thread only.

#include "gui/Timer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessel::gui
{
class HoverTooltipWindow : private juce::MouseListener,
                           private juce::ComponentListener
{
public:
    // How long the window outlives the last tipped widget under the mouse.
    static constexpr int retireAfterMs = 600;

    // The tooltip window becomes a child of owner, with the given delay before a tip shows.
    HoverTooltipWindow (juce::Component& owner, int millisecondsBeforeTipAppears);
    ~HoverTooltipWindow() override;

    // The framework tooltip window while the mouse is on (or just left) a widget with a
    // tip inside the owner's window, else null.
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

    // Whether the component's own plain tip is not empty (the framework shows no other).
    static bool hasTip (juce::Component*);

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void componentParentHierarchyChanged (juce::Component&) override;

    void watchTopLevel();
    void update (const juce::MouseInputSource&);
    bool isInsideWatched (const juce::Component*) const;
    bool retire();

    juce::Component& owner;
    const int delayMs;
    juce::Component::SafePointer<juce::Component> watched;
    std::unique_ptr<juce::TooltipWindow> window;
    tessel::Timer retireTimer { [this] { return retire(); } };

    JUCE_DECLARE_NON_COPYABLE (HoverTooltipWindow)
};
}
