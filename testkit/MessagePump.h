#pragma once

// Runs the message loop for a while from a test or a console tool. The shipped binaries
// are built without modal loops, so the framework's own "run the loop until" is not
// there; this dispatches the system queue directly, which is what that call does.

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace tessel::testkit
{
inline void runMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, milliseconds));
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

// Runs the message loop for a while as an application's own loop does: asleep until a
// message, a timer or a window event is due, so the loop itself costs nothing measurable
// (runMessagesFor wakes every millisecond to poll).
inline void runMessageLoopFor (int milliseconds)
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::Timer::callAfterDelay (juce::jmax (0, milliseconds), [done] { done->store (true); });
    while (! done->load())
        juce::dispatchNextMessageOnSystemQueue (false);
}
}
