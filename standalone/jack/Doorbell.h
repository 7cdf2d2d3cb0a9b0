#pragma once

// Wakes an object on the message thread from any thread, for as long as that object wants
// to hear it: what the JACK library's threads and the JACK thread hold is a doorbell shared
// with the object, never the object itself. Ringing is what a signal handler could do: a
// spin over a flag that only the object's own departure contends, and the message-thread
// poller's lock-free request; no lock, no allocation, no message posted.

#include "model/MessageThreadPoller.h"

#include <atomic>

namespace tessel::jack
{
class Doorbell
{
public:
    // Any thread.
    void ring() noexcept
    {
        while (busy.test_and_set (std::memory_order_acquire)) {}
        if (listener != nullptr)
            listener->requestMessageThreadWork();
        busy.clear (std::memory_order_release);
    }

    // The object that hears it; null when it goes (after which no ring reaches it).
    void setListener (tessel::MessageThreadPoller::Client* newListener) noexcept
    {
        while (busy.test_and_set (std::memory_order_acquire)) {}
        listener = newListener;
        busy.clear (std::memory_order_release);
    }

private:
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    tessel::MessageThreadPoller::Client* listener = nullptr;
};
}
