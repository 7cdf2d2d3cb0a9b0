#include "model/MessageThreadPoller.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
struct CountingClient : tessel::MessageThreadPoller::Client
{
    void handlePendingWork() override
    {
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        served.fetch_add (1);
    }

    std::atomic<int> served { 0 };
    bool onMessageThread = true;
};
}

TEST (MessageThreadPoller, SleepsWhileIdleAndARequestFromAnyThreadWakesItWithoutAllocating)
{
    juce::SharedResourcePointer<tessel::MessageThreadPoller> poller;
    CountingClient client;

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! poller->isPolling(); })) << "an idle poller runs no timer";

    long allocations = -1;
    std::thread ([&]
    {
        tessel::test::AllocationCounter counter;
        client.requestMessageThreadWork();
        client.requestMessageThreadWork();   // coalesced with the first
        allocations = counter.count();
    }).join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (client.served.load(), 0) << "the work waits for the message thread";

    // The wake-up is served as soon as the message loop looks, not a poll interval later.
    tessel::test::pumpFor (1);
    EXPECT_EQ (client.served.load(), 1);
    EXPECT_TRUE (client.onMessageThread);
    EXPECT_TRUE (poller->isPolling()) << "polls again while work may follow";

    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! poller->isPolling(); }));
    EXPECT_EQ (client.served.load(), 1);
}

// Requests that land just as the poller decides to sleep must not be lost: a producer keeps
// asking at gaps around the sleep threshold and waits for each request to be served.
TEST (MessageThreadPoller, NoRequestIsLostAroundGoingToSleep)
{
    CountingClient client;
    constexpr int rounds = 16;
    std::atomic<int> lost { 0 };
    std::atomic<bool> done { false };

    std::thread producer ([&]
    {
        const auto threshold = tessel::MessageThreadPoller::idlePollsBeforeSleep * tessel::MessageThreadPoller::pollIntervalMs;
        for (int i = 0; i < rounds; ++i)
        {
            const auto before = client.served.load();
            client.requestMessageThreadWork();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
            while (client.served.load() == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            if (client.served.load() == before)
                lost.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (threshold - 12 + 2 * i));
        }
        done = true;
    });

    tessel::test::pumpUntil ([&] { return done.load(); }, 20000);
    producer.join();
    EXPECT_EQ (lost.load(), 0);
    EXPECT_EQ (client.served.load(), rounds);
}

// The message loop gathers the callbacks of every descriptor that is ready, then calls them
// one by one. A message that ends the poller's last client (a host unloading the instrument)
// can thus come in the same round as the wake-up of a request made just before: the wake-up
// must find nothing to wake, not a poller that is gone (it restarted the dead poller's
// timer, and the timer's next call was a pure virtual one).
TEST (MessageThreadPoller, AWakeUpInTheRoundThatEndsThePollerReachesNothing)
{
    auto client = std::make_unique<CountingClient>();
    {
        juce::SharedResourcePointer<tessel::MessageThreadPoller> poller;
        ASSERT_EQ (poller.getReferenceCount(), 2) << "the client alone must hold the poller";
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! poller->isPolling(); }));
    }

    // The request finds the poller asleep and wakes it through its descriptor; the message
    // that ends the client is already queued, on the older descriptor, which is called first.
    juce::MessageManager::callAsync ([&client] { client.reset(); });
    client->requestMessageThreadWork();

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return client == nullptr; }));
    // A timer restarted on the dead poller would be called within a few poll intervals.
    tessel::test::pumpFor (20 * tessel::MessageThreadPoller::pollIntervalMs);
    juce::SharedResourcePointer<tessel::MessageThreadPoller> next;
    EXPECT_EQ (next.getReferenceCount(), 1) << "the poller went with its last client";
}
