#pragma once

// Window events that the X library has already read, handed on to the windows.
//
// The framework handles X events when the connection to the X server becomes readable: it
// then hands on every event in the X library's queue. But a reply that the message thread
// waits for elsewhere (a timer asking where the pointer is, a property read) makes the
// library read whatever events came before that reply into its queue as well; the
// connection is then no longer readable, and those events wait for the next X traffic.
// On a busy machine, where the X server is slow to answer, a click or a key often comes
// in such a moment, and on a quiet window (no sound, no animation) nothing else comes
// after it: the click acted only once the pointer moved, and a released key would hold
// its note until then.
//
// A short timer on the message thread looks at the queue's length (a field of the
// connection, no traffic) and, when events wait there, runs the framework's own handler
// for the connection, as if it had become readable. An event read that way waits at most
// one tick.

#include <juce_events/juce_events.h>

namespace tessel
{
class QueuedWindowEvents : private juce::Timer
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

    static constexpr int intervalMs = 20;

private:
    void timerCallback() override;
};
}
