#pragma once

// Mouse input for interface tests without a window: events built as the framework builds
// them and handed to the component's own handlers, so sliders drag, buttons click and
// double-clicks arrive as they do for a user.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::test
{
namespace mouse
{
    inline juce::MouseEvent event (juce::Component& target, juce::Point<int> at, juce::Point<int> downAt, bool buttonDown,
                                   int clicks, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto modifiers = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), modifiers,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &target, &target, now, downAt.toFloat(), now, clicks,
                                 dragged);
    }
}

// Presses at one point, moves to the other in even steps with the button held, releases.
inline void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps = 8)
{
    target.mouseDown (mouse::event (target, from, from, true, 1, false));
    for (int i = 1; i <= steps; ++i)
        target.mouseDrag (mouse::event (target, from + (to - from) * i / steps, from, true, 1, true));
    target.mouseUp (mouse::event (target, to, from, false, 1, true));
}

// Two presses and releases at the point, the second one reported as a double-click.
inline void doubleClick (juce::Component& target, juce::Point<int> at)
{
    target.mouseDown (mouse::event (target, at, at, true, 1, false));
    target.mouseUp (mouse::event (target, at, at, false, 1, false));
    target.mouseDown (mouse::event (target, at, at, true, 2, false));
    target.mouseUp (mouse::event (target, at, at, false, 2, false));
    target.mouseDoubleClick (mouse::event (target, at, at, false, 2, false));
}
}
