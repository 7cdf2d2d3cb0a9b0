#pragma once

// ParameterDisplayPoller: brings parameter display fields up to date on the message thread
// after a change that arrived on another thread.
//
// A parameter whose range, unit, format or widest text must follow a change made on the
// audio thread (host automation that runs a dependants rule) cannot post a message from
// there: posting takes the message queue's lock and may allocate. Instead it raises its
// own atomic flag and the poller's; a message-thread timer takes the poller's flag and
// lets every flagged parameter apply its display change. Raising the flags allocates
// nothing and takes no lock.
//
// One poller serves the whole process (shared by every parameter through
// juce::SharedResourcePointer). Parameters register at construction and leave at
// destruction; the registry's lock is taken only there and by the timer, never on the
// audio thread. Parameters are destroyed on the message thread, as their processor is.

#include "processor/model/RealtimeHandoff.h"

#include <juce_events/juce_events.h>

#include <vector>

class ZentrovaParameter;

class ParameterDisplayPoller : private juce::Timer
{
public:
    // How often the message thread looks for pending display changes.
    static constexpr int pollIntervalMs = 10;

    ParameterDisplayPoller();
    ~ParameterDisplayPoller() override;

    // Construction and destruction of a parameter (not the audio thread).
    void add (ZentrovaParameter& parameter);
    void remove (ZentrovaParameter& parameter);

    // Any thread, allocation- and lock-free: some parameter has raised its own flag.
    void requestRefresh() noexcept { anyPending.raise(); }

private:
    void timerCallback() override;

    juce::CriticalSection registryLock;
    std::vector<ZentrovaParameter*> registered;   // guarded by registryLock
    std::vector<ZentrovaParameter*> batch;        // message thread; entries of destroyed parameters become null
    tessel::AtomicFlag anyPending;

    JUCE_DECLARE_NON_COPYABLE (ParameterDisplayPoller)
};
