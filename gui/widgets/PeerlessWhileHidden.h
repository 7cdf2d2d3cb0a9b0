#pragma once

// Keeps a top-level window that is hidden but kept (a dialog whose close button only hides
// it) off the desktop: the framework keeps a hidden window's native peer, and with it the
// peer's frame tick, which wakes the message thread up to a hundred times a second for a
// window nobody sees. Once the window has been hidden, its peer goes on the next message
// (never from inside the peer's own close or key handling); the window object itself stays
// as its owner expects, and showing it again puts it back on the desktop.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
class PeerlessWhileHidden : private juce::ComponentListener
{
public:
    PeerlessWhileHidden() = default;
    ~PeerlessWhileHidden() override { watch (nullptr); }

    // Follows this window from now on (none: stops following).
    void watch (juce::TopLevelWindow* window);

private:
    void componentVisibilityChanged (juce::Component&) override;

    juce::Component::SafePointer<juce::TopLevelWindow> watched;

    JUCE_DECLARE_NON_COPYABLE (PeerlessWhileHidden)
};
}
