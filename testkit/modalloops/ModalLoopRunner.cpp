// The framework's message-loop runner for the test builds of its widgets. The event
// module is compiled once, without modal loops, because the shipped binaries must not
// have them; the test builds of the widgets (which allow modal loops so tests can wait
// for alerts and menus) need this one function, so it is defined here, doing what the
// framework's own definition does.

#include <juce_events/juce_events.h>

#if JUCE_MODAL_LOOPS_PERMITTED
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

bool MessageManager::runDispatchLoopUntil (int millisecondsToRunFor)
{
    jassert (isThisTheMessageThread());
    const auto endTime = Time::currentTimeMillis() + millisecondsToRunFor;

    while (! hasStopMessageBeenSent())
    {
        if (! dispatchNextMessageOnSystemQueue (millisecondsToRunFor >= 0))
            Thread::sleep (1);

        if (millisecondsToRunFor >= 0 && Time::currentTimeMillis() >= endTime)
            break;
    }

    return ! hasStopMessageBeenSent();
}
}
#endif
