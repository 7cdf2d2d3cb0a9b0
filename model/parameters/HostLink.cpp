#include "model/parameters/HostLink.h"

#include "model/ThreadRole.h"

#include <chrono>

namespace tessel
{
HostLink::HostLink() = default;

HostLink::~HostLink()
{
    detach();
    cancelMessageThreadWork();
}

void HostLink::attach (juce::AudioProcessor& owner)
{
    detach();
    processor = &owner;
    const auto& list = owner.getParameters();
    parameters.assign (list.begin(), list.end());
    held.reset (new std::atomic<bool>[parameters.size()]);
    toRelay.reset (new std::atomic<bool>[parameters.size()]);
    relayed.reset (new std::atomic<bool>[parameters.size()]);
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        held[i].store (false);
        toRelay[i].store (false);
        relayed[i].store (false);
    }

    // The framework's own list of the processor, bypassing the processor's addListener
    // (which leads here).
    owner.juce::AudioProcessor::addListener (this);
    relayThread->add (*this);
    relaying = true;

    // The message thread says whose it is.
    requestMessageThreadWork();
}

void HostLink::detach()
{
    if (relaying)
    {
        relayThread->remove (*this);
        relaying = false;
    }
    if (processor != nullptr)
        processor->juce::AudioProcessor::removeListener (this);
    processor = nullptr;

    const juce::ScopedLock scope (lock);
    for (auto& slot : hostListeners)
        slot.store (nullptr);
    anyHostListener.store (false);
}

void HostLink::addHostListener (juce::AudioProcessorListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock scope (lock);
    for (const auto& slot : hostListeners)
        if (slot.load() == listener)
            return;

    for (auto& slot : hostListeners)
    {
        if (slot.load() == nullptr)
        {
            slot.store (listener);
            anyHostListener.store (true);
            return;
        }
    }
    jassertfalse;   // more hosts' listeners than any wrapper adds
}

void HostLink::removeHostListener (juce::AudioProcessorListener* listener)
{
    const juce::ScopedLock scope (lock);
    bool any = false;
    for (auto& slot : hostListeners)
    {
        if (slot.load() == listener)
            slot.store (nullptr);
        any = any || slot.load() != nullptr;
    }
    anyHostListener.store (any);
}

template <typename Call>
void HostLink::tellHosts (Call&& call)
{
    // Read slot by slot, without a lock (the audio thread passes the host's own values
    // through here): a listener added or removed meanwhile on another thread is heard or
    // missed whole, as the framework's own list does it.
    for (auto& slot : hostListeners)
        if (auto* listener = slot.load())
            call (*listener);
}

//==============================================================================
void HostLink::audioProcessorParameterChanged (juce::AudioProcessor* source, int index, float value)
{
    if (ThreadRole::isOwnMessageThread())
    {
        hold (index);
        return;
    }

    tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChanged (source, index, value); });
}

void HostLink::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* source, int index)
{
    // On the plug-in's own thread the value is held, and told later inside a gesture of
    // its own.
    if (! ThreadRole::isOwnMessageThread())
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChangeGestureBegin (source, index); });
}

void HostLink::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* source, int index)
{
    if (! ThreadRole::isOwnMessageThread())
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChangeGestureEnd (source, index); });
}

void HostLink::audioProcessorChanged (juce::AudioProcessor* source, const ChangeDetails& details)
{
    tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorChanged (source, details); });
}

void HostLink::hold (int index) noexcept
{
    messageThreadIsOwn.store (true);
    if (! anyHostListener.load() || index < 0 || static_cast<std::size_t> (index) >= parameters.size())
        return;

    held[static_cast<std::size_t> (index)].store (true);
    anyHeld.store (true);
    toRelay[static_cast<std::size_t> (index)].store (true);
    anyToRelay.store (true);
    relayThread->start();
}

void HostLink::blockStarting() noexcept
{
    if (anyToRelay.load (std::memory_order_relaxed))
        relayThread->wake (*this);
}

void HostLink::relay()
{
    const juce::ScopedLock scope (lock);
    anyToRelay.store (false);
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (! toRelay[i].exchange (false))
            continue;
        relayed[i].store (true);
        anyRelayed.store (true);
        const int index = static_cast<int> (i);
        const float value = parameters[i]->getValue();
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChanged (processor, index, value); });
    }
}

void HostLink::tellHeld()
{
    if (! anyHeld.load())
        return;

    const juce::ScopedLock scope (lock);
    if (! anyHeld.exchange (false))
        return;

    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (! held[i].exchange (false))
            continue;

        toRelay[i].store (false);
        const int index = static_cast<int> (i);
        const float value = parameters[i]->getValue();
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChangeGestureBegin (processor, index); });
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChanged (processor, index, value); });
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChangeGestureEnd (processor, index); });
    }
}

//==============================================================================
void HostLink::activated()
{
    catchUp();

    // A value given to the wrapper just before the host stopped the blocks would leave with
    // the first block now, over what the host set meanwhile: it is given again as it is.
    // Told here, on the host's thread, it takes the wrapper's road for blocks.
    if (! anyRelayed.load() || ThreadRole::isMessageThread())
        return;

    const juce::ScopedLock scope (lock);
    anyRelayed.store (false);
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (! relayed[i].exchange (false))
            continue;
        const int index = static_cast<int> (i);
        const float value = parameters[i]->getValue();
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChanged (processor, index, value); });
    }
}

void HostLink::catchUp()
{
    // Called there, nobody waits: it stays held.
    if (ThreadRole::isOwnMessageThread())
        return;

    if (ThreadRole::isMessageThread())
    {
        tellHeld();
        return;
    }

    // A host's loop drives the message thread (or none was seen yet): the host hears what
    // is held there, on its own thread, without anyone waiting.
    if (! messageThreadIsOwn.load())
    {
        if (anyHeld.load())
            requestMessageThreadWork();
        return;
    }

    const std::lock_guard<std::mutex> oneCaller (catchUpCallers);
    std::unique_lock<std::mutex> state (catchUpMutex);
    catchUpState = CatchUp::asked;
    ++catchUpCall;
    requestMessageThreadWork();

    const auto told = [this] { return catchUpState == CatchUp::told; };
    const auto patience = std::chrono::milliseconds (catchUpWaitMs);
    if (! catchUpDone.wait_for (state, patience, told))
    {
        // Not started in time: the plug-in's thread leaves it for the next call. Once
        // started, the telling is a bounded piece of work: it is waited for.
        if (catchUpState == CatchUp::asked || catchUpState == CatchUp::settling)
        {
            catchUpState = CatchUp::idle;
            return;
        }
        catchUpDone.wait_for (state, patience, told);
    }
    catchUpState = CatchUp::idle;
}

void HostLink::handlePendingWork()
{
    const bool own = ThreadRole::isOwnMessageThread();
    messageThreadIsOwn.store (own);

    std::unique_lock<std::mutex> state (catchUpMutex);
    switch (catchUpState)
    {
        case CatchUp::asked:
            // Whatever was asked of this thread before the host's call (a program change's
            // load) is served in this round or the next: tell after it.
            catchUpState = CatchUp::settling;
            state.unlock();
            requestMessageThreadWork();
            return;

        case CatchUp::settling:
        {
            catchUpState = CatchUp::telling;
            const auto call = catchUpCall;
            state.unlock();
            tellHeld();
            state.lock();
            // A call that gave up waiting may have been followed by another meanwhile.
            if (catchUpCall == call)
                catchUpState = CatchUp::told;
            state.unlock();
            catchUpDone.notify_all();
            return;
        }

        case CatchUp::idle:
        case CatchUp::telling:
        case CatchUp::told:
            break;
    }
    state.unlock();

    // The host's own loop drives this thread: it hears what was held at once.
    if (! own)
        tellHeld();
}
}
