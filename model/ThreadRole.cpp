#include "model/ThreadRole.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace tessel::ThreadRole
{
namespace
{
    struct ThreadFacts
    {
        bool runsAudio = false;
        bool isMessage = false;
    };

    // Initial-exec: the plug-in is loaded at run time, and a dynamically allocated TLS
    // block would be allocated on the audio thread at its first access.
    thread_local ThreadFacts facts __attribute__ ((tls_model ("initial-exec")));

    std::atomic<juce::Thread::ThreadID> lastMessageThread { nullptr };

    bool askFramework() noexcept
    {
        // The framework's exact answer takes the message manager's mutex. Its lock-free
        // answer is "the message thread, or a thread holding the message manager's lock":
        // a "no" there is final, so a thread that is neither (a host's audio thread
        // automating before its first block) never reaches the mutex.
        if (! juce::MessageManager::existsAndIsLockedByCurrentThread())
            return false;

        if (! juce::MessageManager::existsAndIsCurrentThread())
            return false;

        lastMessageThread.store (juce::Thread::getCurrentThreadId());
        return true;
    }
}

void noteAudioThread() noexcept
{
    if (facts.runsAudio)
        return;

    // Only the thread last confirmed as the message thread can be it; before any thread was
    // confirmed, the framework is asked once.
    const auto confirmed = lastMessageThread.load();
    facts.isMessage = (confirmed == nullptr || confirmed == juce::Thread::getCurrentThreadId()) && askFramework();
    facts.runsAudio = true;
}

bool runsAudio() noexcept
{
    return facts.runsAudio;
}

bool isMessageThread() noexcept
{
    if (facts.runsAudio)
        return facts.isMessage;

    return askFramework();
}

bool isOwnMessageThread() noexcept
{
    // A host's threads and the standalone program's main thread are no threads of this
    // module's framework.
    return isMessageThread() && juce::Thread::getCurrentThread() != nullptr;
}
}
