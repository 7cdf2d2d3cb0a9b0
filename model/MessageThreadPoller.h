#pragma once

// MessageThreadPoller: carries work from any thread to the message thread without posting
// a message.
//
// A change that arrives on the audio thread (host automation, a mapped controller) often
// has a message-thread consequence: a parameter's display fields follow a dependants rule,
// a widget's value must be redrawn. Posting a message from the audio thread takes the
// message queue's lock and may allocate, so the audio thread only raises the client's own
// atomic flag and the poller's; a message-thread timer takes the poller's flag and lets
// every flagged client do its work. Raising the flags allocates nothing and takes no lock.
//
// Idle costs nothing: after a tenth of a second without work the timer stops and the
// poller sleeps. The first request after that wakes it through an event counter that the
// message loop watches (one non-blocking write of eight bytes: no lock, no allocation, no
// message), and the message thread serves that request at once and polls again until the
// work stops. Only the request that finds the poller asleep writes; the others only raise
// the flags. Without a message loop to watch the counter, the timer never stops.
//
// One poller serves the whole process (clients share it through
// juce::SharedResourcePointer). Clients register at construction and leave at destruction,
// both on the message thread or on a thread that holds it; the registry's lock is taken
// only there and by the timer, never on the audio thread. A plug-in host builds and
// removes the instrument on a thread of its own while the plug-in's message thread runs
// (on Linux the framework's wrapper runs it on a thread of the plug-in's own until a
// host's loop comes with an editor), and holds nothing: the processor takes the message
// thread itself while it is built, restored and taken apart. The rest of a host's
// teardown (its edit controller leaving the processor) comes earlier and holds nothing,
// so client work that tells the processor's listeners goes through the instance's
// HostLink (model/parameters/HostLink.h).
//
// The poller may go while a wake-up is on its way: the message loop gathers the callbacks
// of every ready descriptor, then calls them one by one, so a message that ends the last
// client can come first in the same round. The descriptor's callback therefore reaches the
// poller only through a small shared waker, which forgets the poller when it goes and keeps
// the descriptor open until the loop has dropped its last copy of the callback (a closed
// descriptor's number may already belong to someone else).

#include "model/RealtimeHandoff.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tessel
{
class MessageThreadPoller : private juce::Timer
{
public:
    // How often the message thread looks for pending work while there is some.
    static constexpr int pollIntervalMs = 10;
    // Polls without work after which the poller sleeps until the next request.
    static constexpr int idlePollsBeforeSleep = 10;

    class Client
    {
    public:
        Client();
        virtual ~Client();

        // Any thread, allocation- and lock-free: handlePendingWork will run on the
        // message thread within a poll interval; requests made meanwhile are coalesced.
        void requestMessageThreadWork() noexcept;

        // Drops a request that has not been served yet (message thread).
        void cancelMessageThreadWork() noexcept { pending.take(); }

        // Whether a request waits (any thread).
        bool isMessageThreadWorkRequested() const noexcept { return pending.isRaised(); }

    protected:
        // Message thread.
        virtual void handlePendingWork() = 0;

    private:
        friend class MessageThreadPoller;
        tessel::AtomicFlag pending;
        juce::SharedResourcePointer<MessageThreadPoller> poller;
    };

    MessageThreadPoller();
    ~MessageThreadPoller() override;

    // Whether the message thread is polling (false while the poller sleeps). Message thread.
    bool isPolling() const noexcept { return isTimerRunning(); }

    // Whether any client's request waits (any thread).
    bool isAnyRequestWaiting() const noexcept { return anyPending.load(); }

    // The message thread, or a thread that holds it or has its turn (a host's thread in its
    // save or activation): serves every request waiting now, ahead of the timer. Not from
    // inside a client's work.
    void serveRequestsNow();

    // Any thread: a host's thread asks for its turn (MessageThreadTurn); the message thread
    // gives way at its next poll, before it serves anything.
    void wakeToGiveWay() noexcept { requestPoll(); }

private:
    void add (Client& client);
    void remove (Client& client);
    void timerCallback() override;

    // Any thread: raises the poller's flag and wakes a sleeping poller.
    void requestPoll() noexcept;
    // Message thread: serves every flagged client; false when nothing was pending.
    bool serve();
    void wakeUp();
    void goToSleep();

    juce::CriticalSection registryLock;
    std::vector<Client*> registered;   // guarded by registryLock
    std::vector<Client*> batch;        // message thread; entries of destroyed clients become null

    // Sequentially consistent on purpose: a request stores anyPending, then reads awake; the
    // poller going to sleep stores awake, then reads anyPending. One of them sees the other.
    std::atomic<bool> anyPending { false };
    std::atomic<bool> awake { true };
    int wakeFd = -1;   // the event counter; -1 when the poller never sleeps
    int idlePolls = 0;
    bool serving = false;   // whoever holds the message thread

    // Owns the event counter; shared with the message loop's copies of its callback.
    struct Waker
    {
        explicit Waker (int fd) : descriptor (fd) {}
        ~Waker();
        const int descriptor;
        std::atomic<MessageThreadPoller*> poller { nullptr };   // null once the poller is gone
    };
    std::shared_ptr<Waker> waker;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadPoller)
};
}
