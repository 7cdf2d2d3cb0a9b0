#pragma once

// Real mouse clicks for interface tests: press and release through the window's peer, as
// the windowing system delivers them, so focus, double-clicks and drags behave as for a
// user. The component must be showing in a window on the desktop (run under Xvfb).

#include <juce_gui_basics/juce_gui_basics.h>

namespace zen::test
{
// A desktop window for a component under test; removed from the desktop when it goes.
class TestWindow : public juce::Component
{
public:
    explicit TestWindow (juce::Component& content, int width = 400, int height = 300)
    {
        setSize (width, height);
        addAndMakeVisible (content);
        setOpaque (true);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }
    ~TestWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

namespace mouse
{
    // Time of the next synthetic event; advanced by every event so clicks stay ordered.
    inline juce::int64& clock()
    {
        static juce::int64 time = juce::Time::currentTimeMillis();
        return time;
    }

    inline void send (juce::Component& target, juce::Point<int> local, bool down, juce::int64 time)
    {
        auto* peer = target.getPeer();
        jassert (peer != nullptr);
        const auto inPeer = peer->getComponent().getLocalPoint (&target, local).toFloat();
        const auto modifiers = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, modifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }
}

// Presses and releases the left button at the point (local to the component), once or
// twice in quick succession.
inline void click (juce::Component& target, juce::Point<int> local, int clicks = 1)
{
    auto& time = mouse::clock();
    time += 1000;   // far from any earlier click, so it never joins it
    for (int i = 0; i < clicks; ++i)
    {
        mouse::send (target, local, true, time += 20);
        mouse::send (target, local, false, time += 20);
    }
}

inline void doubleClick (juce::Component& target, juce::Point<int> local) { click (target, local, 2); }

// Presses at one point, moves to the other in even steps with the button held, releases.
inline void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps = 8)
{
    auto& time = mouse::clock();
    time += 1000;
    mouse::send (target, from, true, time += 20);
    for (int i = 1; i <= steps; ++i)
        mouse::send (target, from + (to - from) * i / steps, true, time += 20);
    mouse::send (target, to, false, time += 20);
}
}
