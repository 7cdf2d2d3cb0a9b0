/*
 * Serves waiting clients on one thread that sleeps on an eventfd until it is written. A wake marks
 * its client and bumps the counter; the loop empties the counter, then serves the marked clients
 * under the list's lock.
 */
#include "model/parameters/HostRelayThread.h"

#include <algorithm>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tessel
{
HostRelayThread::HostRelayThread()
    : juce::Thread ("Zentrova3 host relay"),
      wakeFd (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

HostRelayThread::~HostRelayThread()
{
    signalThreadShouldExit();
    // The loop polls without a timeout, so the exit flag alone would not be seen: this write wakes
    // it to check the flag.
    writeCounter();
    // Each client's work is a few stores into the wrappers: the thread ends at once.
    stopThread (10000);
    if (wakeFd >= 0)
        ::close (wakeFd);
}

void HostRelayThread::add (Client& client)
{
    const juce::ScopedLock lock (clientsLock);
    clients.push_back (&client);
}

void HostRelayThread::remove (Client& client)
{
    const juce::ScopedLock lock (clientsLock);
    clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());
}

void HostRelayThread::start()
{
    if (wakeFd >= 0 && ! isThreadRunning())
        startThread();
}

void HostRelayThread::wake (Client& client) noexcept
{
    client.wanted.store (true);
    writeCounter();
}

void HostRelayThread::writeCounter() noexcept
{
    // An event counter: the write neither blocks nor fails short of overflow.
    const std::uint64_t one = 1;
    if (wakeFd >= 0)
    {
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
    }
}

void HostRelayThread::run()
{
    while (! threadShouldExit())
    {
        pollfd descriptor { wakeFd, POLLIN, 0 };
        if (::poll (&descriptor, 1, -1) <= 0)
            continue;

        std::uint64_t count = 0;
        // Reading resets the counter before the flags are taken. A wake that lands after this read
        // raises the counter again, so its client is served on the next pass, not lost.
        [[maybe_unused]] const auto got = ::read (wakeFd, &count, sizeof (count));

        const juce::ScopedLock lock (clientsLock);
        for (auto* client : clients)
            if (client->wanted.exchange (false))
                client->relay();
    }
}
}
