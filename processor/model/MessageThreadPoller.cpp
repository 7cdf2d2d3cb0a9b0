#include "processor/model/MessageThreadPoller.h"

#include <algorithm>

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
    poller->anyPending.raise();
}

MessageThreadPoller::MessageThreadPoller()
{
    startTimer (pollIntervalMs);
}

MessageThreadPoller::~MessageThreadPoller()
{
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

void MessageThreadPoller::timerCallback()
{
    if (! anyPending.take())
        return;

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
}
}
