/*
 * Pauses the message thread for a host thread by a numbered handshake. The constructor raises
 * asked, nudges the message thread through the poller and a posted message, and sleeps until
 * granted reaches its number. giveWayIfAsked grants it, then sleeps until the destructor sets
 * ended to it. In a first turn asked, granted and ended go from 0 to 1 in that order.
 */
#include "model/MessageThreadTurn.h"

#include "model/MessageThreadPoller.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tessel
{
namespace
{
    // One per module: its message thread is one.
    struct Rendezvous
    {
        std::mutex takers;   // held by the host's thread for the whole of its turn
        std::mutex lock;     // guards the numbers below
        std::condition_variable changed;
        unsigned long long asked = 0, granted = 0, ended = 0;
        std::atomic<bool> anyAsked { false };
    };

    Rendezvous& rendezvous()
    {
        static Rendezvous shared;
        return shared;
    }

    thread_local int turnsHeld = 0;

    // Reaches the message thread through its queue, should no point of its own work come
    // sooner.
    struct GiveWayMessage : juce::CallbackMessage
    {
        void messageCallback() override { MessageThreadTurn::giveWayIfAsked(); }
    };
}

MessageThreadTurn::MessageThreadTurn()
{
    // Counted before the early returns because the destructor takes one off in every case; a
    // nested turn keeps generation 0 and releases nothing.
    if (turnsHeld++ > 0)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
        return;

    auto& r = rendezvous();
    r.takers.lock();
    {
        const std::lock_guard<std::mutex> guard (r.lock);
        generation = ++r.asked;
    }
    r.anyAsked.store (true);

    {
        const juce::SharedResourcePointer<MessageThreadPoller> poller;
        poller->wakeToGiveWay();
    }
    (new GiveWayMessage())->post();

    std::unique_lock<std::mutex> guard (r.lock);
    r.changed.wait (guard, [&] { return r.granted >= generation; });
}

MessageThreadTurn::~MessageThreadTurn()
{
    --turnsHeld;
    if (generation == 0)
        return;

    auto& r = rendezvous();
    {
        const std::lock_guard<std::mutex> guard (r.lock);
        r.ended = generation;
    }
    r.changed.notify_all();
    // Unlocked last, so the next host thread numbers its request only once this turn's end is
    // recorded.
    r.takers.unlock();
}

void MessageThreadTurn::giveWayIfAsked() noexcept
{
    auto& r = rendezvous();
    if (! r.anyAsked.load())
        return;

    std::unique_lock<std::mutex> guard (r.lock);
    if (r.granted >= r.asked)
        return;

    const auto turn = r.asked;
    r.granted = turn;
    // Cleared before the wait, while the holder still keeps takers locked, so no later request is
    // wiped out.
    r.anyAsked.store (false);
    r.changed.notify_all();
    r.changed.wait (guard, [&] { return r.ended >= turn; });
}

bool MessageThreadTurn::isHeldByThisThread() noexcept
{
    return turnsHeld > 0;
}
}
