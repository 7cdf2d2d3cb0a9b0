#pragma once

// A thread that runs one library job (the start's rebuild, the check of the entries'
// files) and hands it the thread's stop request as a ScanProgress; and the way a worker
// has the message thread run a job on its owner.

#include "patches/library/ScanProgress.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace tessel::upb
{
class LibraryJobThread : public juce::Thread
{
public:
    LibraryJobThread (const juce::String& name, std::function<void (ScanProgress&)> jobToRun)
        : juce::Thread (name), job (std::move (jobToRun)) {}

    void run() override
    {
        ScanProgress progress (*this);
        job (progress);
    }

private:
    std::function<void (ScanProgress&)> job;
};

// Runs the job on the owner on the message thread. Without a worker (no progress) the
// caller owns the library for the whole call (a construction, which a host may run on any
// thread), so the job runs right here. Otherwise it is posted and waited for, but the wait
// ends when the worker is asked to stop: whoever asks may be the message thread itself,
// blocked until this worker ends. The posted job still runs later, and does nothing once
// the owner has cleared its token. False when the wait was given up.
template <typename Owner>
bool runOnMessageThreadFor (Owner& owner, const std::shared_ptr<Owner*>& token, std::function<void (Owner&)> job,
                            ScanProgress* progress)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (progress == nullptr || messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        job (owner);
        return true;
    }

    auto done = std::make_shared<juce::WaitableEvent> (true);
    juce::MessageManager::callAsync ([token, job = std::move (job), done]
    {
        if (auto* live = *token)
            job (*live);
        done->signal();
    });

    while (! done->wait (10))
        if (progress->shouldStop())
            return false;
    return true;
}
}
