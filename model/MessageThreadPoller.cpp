#include "model/MessageThreadPoller.h"

#include "model/MessageThreadTurn.h"

#include <algorithm>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace tessel
{
MessageThreadPoller::Client::Client()
{
    poller->add (*this);
}

MessageThreadPoller::Client::~Client()
{
    poller->remove (*this);
}

void MessageThreadPoller::Client::requestMessageThreadWork() noexcept
{
    // The client's flag first, then the poller's, so a poll that sees its own flag sees ours.
    pending.raise();
    poller->requestPoll();
}

MessageThreadPoller::Waker::~Waker()
{
    ::close (descriptor);
}

MessageThreadPoller::MessageThreadPoller()
{
    // The counter is watched by the message loop, which exists once the message manager does.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

    if (wakeFd >= 0)
    {
        waker = std::make_shared<Waker> (wakeFd);
        waker->poller.store (this);
        juce::LinuxEventLoop::registerFdCallback (wakeFd, [w = waker] (int fd)
        {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read (fd, &count, sizeof (count));
            if (auto* poller = w->poller.load())
                poller->wakeUp();
        });
    }

    startTimer (pollIntervalMs);
}

MessageThreadPoller::~MessageThreadPoller()
{
    // On the message thread or holding it, so no callback of ours runs meanwhile; a copy of
    // the descriptor's callback that the loop gathered before may still run, and finds no
    // poller.
    jassert (juce::MessageManager::getInstanceWithoutCreating() == nullptr
             || juce::MessageManager::existsAndIsLockedByCurrentThread());
    if (waker != nullptr)
    {
        waker->poller.store (nullptr);
        juce::LinuxEventLoop::unregisterFdCallback (wakeFd);
    }
    stopTimer();
}

void MessageThreadPoller::add (Client& client)
{
    const juce::ScopedLock lock (registryLock);
    registered.push_back (&client);
}

void MessageThreadPoller::remove (Client& client)
{
    const juce::ScopedLock lock (registryLock);
    registered.erase (std::remove (registered.begin(), registered.end(), &client), registered.end());

    // A client that goes while the batch is being served (work may destroy things) is skipped.
    std::replace (batch.begin(), batch.end(), &client, static_cast<Client*> (nullptr));
}

void MessageThreadPoller::requestPoll() noexcept
{
    anyPending.store (true);
    if (wakeFd >= 0 && ! awake.exchange (true))
    {
        // An eventfd counter: the write neither blocks nor fails short of overflow, which
        // one write per sleep never reaches.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
    }
}

void MessageThreadPoller::wakeUp()
{
    idlePolls = 0;
    if (! isTimerRunning())
        startTimer (pollIntervalMs);
    serve();
}

void MessageThreadPoller::goToSleep()
{
    stopTimer();
    awake.store (false);

    // A request that came while going to sleep saw the poller awake and wrote nothing.
    if (anyPending.load() && ! awake.exchange (true))
        wakeUp();
}

void MessageThreadPoller::timerCallback()
{
    if (serve())
        idlePolls = 0;
    else if (wakeFd >= 0 && ++idlePolls >= idlePollsBeforeSleep)
        goToSleep();
}

void MessageThreadPoller::serveRequestsNow()
{
    jassert (juce::MessageManager::existsAndIsLockedByCurrentThread() || MessageThreadTurn::isHeldByThisThread());
    serve();
}

bool MessageThreadPoller::serve()
{
    // A host's thread that asked for its turn has it before the next round of work (and
    // serves that round itself).
    if (! serving && juce::MessageManager::existsAndIsCurrentThread())
        MessageThreadTurn::giveWayIfAsked();

    // Work that asks for the poller's service again (a host's call inside a client's work)
    // leaves its requests for the next round.
    if (serving || ! anyPending.exchange (false))
        return false;
    const juce::ScopedValueSetter<bool> inService (serving, true);

    {
        const juce::ScopedLock lock (registryLock);
        batch.clear();
        for (auto* client : registered)
            if (client->pending.take())
                batch.push_back (client);
    }

    // Outside the lock: the work notifies listeners, which may add or remove clients.
    for (std::size_t i = 0; i < batch.size(); ++i)
        if (auto* client = batch[i])
            client->handlePendingWork();

    batch.clear();
    return true;
}
}
