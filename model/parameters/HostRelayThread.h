#pragma once

// HostRelayThread: one thread of the process that hands parameter values to the hosts'
// sides of the instances while they play, away from the plug-in's own message thread.
//
// A VST3 host learns of a change the plug-in makes by itself in one of two ways: as an
// edit the plug-in performs on the host's thread, or among the output parameter changes
// of a block it processes. The framework's wrapper picks the way by the thread it hears
// the change on: on its message thread it performs an edit there, anywhere else it keeps
// the value and hands it out with the next block. The instance's HostLink keeps the first
// way away from the plug-in's own message thread (which the host knows nothing of); for
// hosts that follow the blocks it takes the second way through this thread.
//
// The wrapper hands out the value it was last given whenever that next block comes, and
// the host then takes it over whatever it set meanwhile. So a value is given to it only
// while blocks come: the audio thread wakes this thread as a block starts (when one of its
// instance's parameters waits for it), and the value given is the parameter's value at
// that moment, after the host's own changes for that block. It leaves with that block or
// the next.
//
// Wake-ups: an event counter (eventfd) that the audio thread writes without a lock or an
// allocation, read here. Clients (one per instance) register at construction and leave at
// destruction; leaving returns once the thread is not serving that client.
//
// Threads: add, remove and start on any thread but this one (start allocates: never the
// audio thread); wake on any thread, the audio thread included. Clients' work runs here,
// inside the lock that remove takes.

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace tessel
{
class HostRelayThread : private juce::Thread
{
public:
    class Client
    {
    public:
        virtual ~Client() = default;

    protected:
        // Relay thread: the client's work, once per wake-up or fewer (they coalesce).
        virtual void relay() = 0;

    private:
        friend class HostRelayThread;
        std::atomic<bool> wanted { false };
    };

    HostRelayThread();
    ~HostRelayThread() override;

    void add (Client& client);
    // Returns once the client's work is not running; none runs after.
    void remove (Client& client);

    // Starts the thread if it is not running yet.
    void start();

    // Any thread, lock- and allocation-free: the client's work will run on this thread.
    void wake (Client& client) noexcept;

private:
    void run() override;
    void writeCounter() noexcept;

    int wakeFd = -1;
    juce::CriticalSection clientsLock;
    std::vector<Client*> clients;

    JUCE_DECLARE_NON_COPYABLE (HostRelayThread)
};
}
