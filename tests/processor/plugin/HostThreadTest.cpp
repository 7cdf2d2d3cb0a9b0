// A host builds the plug-in on a thread of its own while the plug-in's message thread runs,
// and right after that sets up its own list of the parameters on the same thread (a VST3
// host's edit controller): anything the message thread announced then would meet a list
// half built. So what construction changed in the parameters' displays is told while the
// host waits, and nothing is left for the message thread to announce afterwards.

#include "tests/processor/plugin/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Counts the announcements that reach the processor's listeners on the message thread.
struct MessageThreadAnnouncements : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            count.fetch_add (1);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::atomic<int> count { 0 };
};

// Runs the work on a host thread while the message loop goes on (the processor holds the
// message thread while a host builds it or restores its state).
template <typename Work>
void onHostThread (Work work)
{
    std::atomic<bool> done { false };
    std::thread host ([&] { work(); done.store (true); });
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return done.load(); }));
    host.join();
}

// Several of the message thread's poll intervals: what was left for it would be told by now.
void letTheMessageThreadPoll() { tessel::test::pumpFor (20 * tessel::MessageThreadPoller::pollIntervalMs); }
}

TEST (ProcessorOnAHostThread, LeavesNoDisplayChangeForTheMessageThreadToAnnounce)
{
    std::unique_ptr<Zentrova3AudioProcessor> processor;
    onHostThread ([&] { processor = tessel::test::createProcessor(); });
    ASSERT_NE (processor, nullptr);

    MessageThreadAnnouncements heard;
    processor->addListener (&heard);
    letTheMessageThreadPoll();
    EXPECT_EQ (heard.count.load(), 0) << "construction left display changes for the message thread";

    processor->removeListener (&heard);
}
