#include "model/parameters/HostLink.h"

#include "model/ThreadRole.h"
#include "model/parameters/ParameterAnnouncements.h"
#include "model/parameters/ProcessorParameterBase.h"

#include <cstring>

namespace tessel
{
namespace
{
    std::atomic<HostLink::EditTeller> editTeller { nullptr };

    // Initial-exec, as the thread roles: the audio thread reads them in the host's setters,
    // and the plug-in is loaded at run time.
    thread_local int hostCallDepth __attribute__ ((tls_model ("initial-exec"))) = 0;
    thread_local bool inOwnBlock __attribute__ ((tls_model ("initial-exec"))) = false;

    std::uint32_t bitsOf (float value) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    juce::AudioProcessorListener::ChangeDetails merged (const juce::AudioProcessorListener::ChangeDetails& a,
                                                        const juce::AudioProcessorListener::ChangeDetails& b)
    {
        return juce::AudioProcessorListener::ChangeDetails()
            .withLatencyChanged (a.latencyChanged || b.latencyChanged)
            .withParameterInfoChanged (a.parameterInfoChanged || b.parameterInfoChanged)
            .withProgramChanged (a.programChanged || b.programChanged)
            .withNonParameterStateChanged (a.nonParameterStateChanged || b.nonParameterStateChanged);
    }
}

void HostLink::setEditTeller (EditTeller teller) noexcept
{
    editTeller.store (teller);
}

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

    const auto count = parameters.size();
    held.reset (new std::atomic<bool>[count]);
    toRelay.reset (new std::atomic<bool>[count]);
    relayed.reset (new std::atomic<bool>[count]);
    armed.reset (new std::atomic<bool>[count]);
    lastTold.reset (new std::atomic<std::uint32_t>[count]);
    staleTold.reset (new std::atomic<std::uint32_t>[count]);
    armedUntil.reset (new std::atomic<std::uint32_t>[count]);
    for (std::size_t i = 0; i < count; ++i)
    {
        held[i].store (false);
        toRelay[i].store (false);
        relayed[i].store (false);
        armed[i].store (false);
        lastTold[i].store (bitsOf (parameters[i]->getValue()));
        staleTold[i].store (0);
        armedUntil[i].store (0);
    }

    for (auto* parameter : parameters)
        if (auto* own = dynamic_cast<ProcessorParameterBase*> (parameter))
            own->hostLink.store (this, std::memory_order_release);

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
    for (auto* parameter : parameters)
        if (auto* own = dynamic_cast<ProcessorParameterBase*> (parameter))
            own->hostLink.store (nullptr, std::memory_order_release);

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
bool HostLink::holdsOnThisThread() const noexcept
{
    return hostCallDepth > 0 || ThreadRole::isOwnMessageThread();
}

void HostLink::audioProcessorParameterChanged (juce::AudioProcessor* source, int index, float value)
{
    if (holdsOnThisThread())
    {
        hold (index);
        return;
    }

    if (validIndex (index))
        told (static_cast<std::size_t> (index), value);
    tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChanged (source, index, value); });
}

void HostLink::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* source, int index)
{
    // Where the value is held, it is told later inside a gesture of its own.
    if (! holdsOnThisThread())
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChangeGestureBegin (source, index); });
}

void HostLink::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* source, int index)
{
    if (! holdsOnThisThread())
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChangeGestureEnd (source, index); });
}

void HostLink::audioProcessorChanged (juce::AudioProcessor* source, const ChangeDetails& details)
{
    // The wrapper answers it from the message thread (now, or later through a message):
    // that must be a host's loop.
    const bool hostsLoop = ThreadRole::isMessageThread() ? ! ThreadRole::isOwnMessageThread() : ! ownMessageThread.load();
    if (! hostsLoop)
    {
        {
            const juce::SpinLock::ScopedLockType scope (heldChangeLock);
            heldChange = merged (heldChange, details);
        }
        changeHeld.store (true);
        requestMessageThreadWork();
        return;
    }

    tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorChanged (source, details); });
}

void HostLink::hold (int index) noexcept
{
    if (ThreadRole::isOwnMessageThread())
        ownMessageThread.store (true);
    if (! anyHostListener.load() || ! validIndex (index))
        return;

    const auto i = static_cast<std::size_t> (index);
    held[i].store (true);
    anyHeld.store (true);
    toRelay[i].store (true);
    anyToRelay.store (true);
    relayThread->start();

    // A host's loop that drives the message thread meanwhile tells it there.
    if (hostCallDepth == 0)
        requestMessageThreadWork();
}

void HostLink::told (std::size_t index, float value) noexcept
{
    lastTold[index].store (bitsOf (value), std::memory_order_release);
    // The host may pass back the stale value for a while yet, and this one after it.
    if (armed[index].load (std::memory_order_acquire))
        armedUntil[index].store ((juce::Time::getMillisecondCounter() + echoWindowMs) | 1u, std::memory_order_release);
}

bool HostLink::isHostsOwnWrite() const noexcept
{
    // The musician's own edits come on the message thread; so does a host's loop, which
    // hears every change there as an edit at once. A block's values and a load's are the
    // instrument's.
    return ! inOwnBlock && ! ParameterAnnouncements::isHeld() && hostCallDepth == 0 && ! ThreadRole::isMessageThread();
}

bool HostLink::isStaleEcho (int index, float value) const noexcept
{
    if (! validIndex (index))
        return false;

    const auto i = static_cast<std::size_t> (index);
    if (! armed[i].load (std::memory_order_acquire) || bitsOf (value) != staleTold[i].load (std::memory_order_acquire)
        || parameters[i]->getValue() == value)
        return false;

    const auto until = armedUntil[i].load (std::memory_order_acquire);
    if (until != 0 && static_cast<std::int32_t> (juce::Time::getMillisecondCounter() - until) >= 0)
        return false;

    return isHostsOwnWrite();
}

void HostLink::valueStored (int index) noexcept
{
    if (! validIndex (index) || ! anyHostListener.load (std::memory_order_relaxed))
        return;

    const auto i = static_cast<std::size_t> (index);
    if (holdsOnThisThread())
    {
        // Marked as the value is stored, not when it is announced: a load announces its
        // outcome only once every parameter is set, and the host may pass a value back
        // meanwhile. A change made before the last one was told keeps the older stale value.
        if (! armed[i].load (std::memory_order_acquire) || armedUntil[i].load (std::memory_order_acquire) != 0)
            staleTold[i].store (lastTold[i].load (std::memory_order_acquire), std::memory_order_release);
        armedUntil[i].store (0, std::memory_order_release);
        armed[i].store (true, std::memory_order_release);
        return;
    }

    // The host set a value of its own: what it passes back from now on is newer.
    if (armed[i].load (std::memory_order_acquire) && isHostsOwnWrite())
        armed[i].store (false, std::memory_order_release);
}

//==============================================================================
void HostLink::blockStarting() noexcept
{
    inOwnBlock = true;
    if (anyToRelay.load (std::memory_order_relaxed))
        relayThread->wake (*this);
}

void HostLink::blockEnded() noexcept
{
    inOwnBlock = false;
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
        told (i, value);
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChanged (processor, index, value); });
    }
}

void HostLink::tellHeld()
{
    if (! anyHeld.exchange (false))
        return;

    const auto teller = editTeller.load();
    const bool onMessageThread = ThreadRole::isMessageThread();
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (! held[i].exchange (false))
            continue;

        toRelay[i].store (false);
        const int index = static_cast<int> (i);
        const float value = parameters[i]->getValue();
        told (i, value);
        tellHosts ([&] (juce::AudioProcessorListener& l)
        {
            // The framework makes an edit of what it hears on its message thread; elsewhere
            // the edit goes to the host's controller directly, where one can be reached.
            if (! onMessageThread && teller != nullptr && teller (l, index, value))
                return;
            l.audioProcessorParameterChangeGestureBegin (processor, index);
            l.audioProcessorParameterChanged (processor, index, value);
            l.audioProcessorParameterChangeGestureEnd (processor, index);
        });
    }
}

//==============================================================================
HostLink::HostCall::HostCall (HostLink& owner)
    : link (owner), outermost (hostCallDepth++ == 0)
{
}

HostLink::HostCall::~HostCall()
{
    if (--hostCallDepth > 0 || ! outermost)
        return;

    // On the host's thread, inside its call: no relay thread tells meanwhile (its lock is
    // not taken here, so the host's callbacks never run inside it).
    link.tellHeld();
}

void HostLink::activated()
{
    // A value given to the wrapper just before the host stopped the blocks would leave with
    // the first block now, over what the host set meanwhile: it is given again as it is.
    // Told here, on the host's thread, it takes the wrapper's road for blocks.
    if (! anyRelayed.load() || ThreadRole::isMessageThread())
        return;

    anyRelayed.store (false);
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (! relayed[i].exchange (false))
            continue;
        const int index = static_cast<int> (i);
        const float value = parameters[i]->getValue();
        told (i, value);
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChanged (processor, index, value); });
    }
}

void HostLink::handlePendingWork()
{
    // A host's thread that holds the message thread serves its requests ahead of it: this
    // one is the message thread's own to answer.
    if (hostCallDepth > 0)
    {
        requestMessageThreadWork();
        return;
    }

    const bool own = ThreadRole::isOwnMessageThread();
    ownMessageThread.store (own);
    if (own)
        return;

    // A host's loop drives this thread: it hears what was held at once, as edits.
    tellHeld();

    if (changeHeld.exchange (false))
    {
        ChangeDetails details;
        {
            const juce::SpinLock::ScopedLockType scope (heldChangeLock);
            details = std::exchange (heldChange, ChangeDetails());
        }
        tellHosts ([&] (juce::AudioProcessorListener& l) { l.audioProcessorChanged (processor, details); });
    }
}
}
