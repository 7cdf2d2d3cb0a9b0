#pragma once

// Mouse events for driving components: built on the desktop's main mouse source and
// delivered by calling the component's handlers directly, or, for a component on the
// desktop, handed to its window's peer as the window system hands the pointer over.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::test
{
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {},
                                 juce::Point<float> downAt = { -1.0f, -1.0f }, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             downAt.x < 0.0f ? position : downAt, now, clicks, false);
}

// The pointer at a point of the peer's window with those buttons held: the framework
// hit-tests, counts clicks and moves the keyboard as it does for a user's pointer.
inline void pointerThroughWindow (juce::ComponentPeer& peer, juce::Point<float> at, juce::ModifierKeys buttons = {})
{
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                           juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
}

// Renders a component into an image of its size.
inline juce::Image snapshotOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}
}
