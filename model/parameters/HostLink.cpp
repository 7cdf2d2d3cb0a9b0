#include "model/parameters/HostLink.h"

#include "model/ThreadRole.h"
#include "model/parameters/ParameterAnnouncements.h"
#include "model/parameters/ProcessorParameterBase.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace tessel
{
namespace
{
    std::atomic<HostLink::EditTeller> editTeller { nullptr };
    std::atomic<HostLink::ViewReader> viewReader { nullptr };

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

void HostLink::setViewReader (ViewReader reader) noexcept
{
    viewReader.store (reader);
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
    shownChanged.reset (new std::atomic<bool>[count]);
    toRelay.reset (new std::atomic<bool>[count]);
    relayed.reset (new std::atomic<bool>[count]);
    hostView.reset (new std::atomic<std::uint32_t>[count]);
    lastGiven.reset (new std::atomic<std::uint32_t>[count]);
    awaited.reset (new std::atomic<bool>[count]);
    awaitedValue.reset (new std::atomic<std::uint32_t>[count]);
    for (std::size_t i = 0; i < count; ++i)
    {
        held[i].store (false);
        shownChanged[i].store (false);
        toRelay[i].store (false);
        relayed[i].store (false);
        hostView[i].store (bitsOf (parameters[i]->getValue()));
        lastGiven[i].store (bitsOf (parameters[i]->getValue()));
        awaited[i].store (false);
        awaitedValue[i].store (0);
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
    noteHostThread();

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

    // A host's own thread hears it as the framework passes it: the host's write it passes
    // back, an edit on a host's loop, a block's output value on its audio thread.
    if (validIndex (index))
    {
        const auto i = static_cast<std::size_t> (index);
        told (i, value, true);
        // A value the host passed that the parameter did not take (its edit controller's
        // while blocks come, or one of a locked group): the host is shown what plays with
        // the next block. Not from an audio thread: it may start the relay thread.
        if (bitsOf (parameters[i]->getValue()) != bitsOf (value) && ! inOwnBlock && ! ThreadRole::runsAudio())
            relayLater (i);
    }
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

void HostLink::relayLater (std::size_t i) noexcept
{
    if (! anyHostListener.load())
        return;
    // Given again, whatever was given last: the host's view has moved off it.
    lastGiven[i].store (bitsOf (std::numeric_limits<float>::quiet_NaN()), std::memory_order_release);
    toRelay[i].store (true);
    anyToRelay.store (true);
    relayThread->start();
}

void HostLink::hold (int index) noexcept
{
    if (ThreadRole::isOwnMessageThread())
        ownMessageThread.store (true);
    if (! anyHostListener.load() || ! validIndex (index))
        return;

    const auto i = static_cast<std::size_t> (index);
    if (ParameterAnnouncements::isAnnouncingShownChange())
        shownChanged[i].store (true);
    held[i].store (true);
    anyHeld.store (true);
    toRelay[i].store (true);
    anyToRelay.store (true);
    relayThread->start();

    // A host's loop that drives the message thread meanwhile tells it there.
    if (hostCallDepth == 0)
        requestMessageThreadWork();
}

void HostLink::told (std::size_t index, float value, bool asEdit) noexcept
{
    (asEdit ? hostView : lastGiven)[index].store (bitsOf (value), std::memory_order_release);
}

bool HostLink::isHostsOwnWrite() const noexcept
{
    // The musician's own edits come on the message thread; so does a host's loop, which
    // hears every change there as an edit at once. A block's values and a load's are the
    // instrument's.
    return ! inOwnBlock && ! ParameterAnnouncements::isHeld() && hostCallDepth == 0 && ! ThreadRole::isMessageThread();
}

bool HostLink::isHostThread() const noexcept
{
    const auto* self = juce::Thread::getCurrentThreadId();
    for (const auto& slot : hostThreads)
        if (slot.load (std::memory_order_acquire) == self)
            return true;
    return false;
}

bool HostLink::blocksCome() const noexcept
{
    // A block's start is noted odd (never 0), up to a millisecond ahead of the counter, and
    // another thread's counter may read a little behind the audio thread's: a start "ahead"
    // of now is a block that just started, not one long ago.
    const auto last = lastBlockStart.load (std::memory_order_acquire);
    if (last == 0)
        return false;
    const auto elapsed = static_cast<std::int32_t> (juce::Time::getMillisecondCounter() - last);
    return elapsed < static_cast<std::int32_t> (blockGapMs);
}

bool HostLink::takesHostWrite (int index, float value) noexcept
{
    const bool takes = [&]
    {
        // On a thread the host never called the instance on outside its blocks, or one that
        // runs its blocks (where block input comes), the answer is yes without asking more.
        if (ThreadRole::runsAudio() || ! isHostThread() || inOwnBlock || ParameterAnnouncements::isHeld() || hostCallDepth > 0)
            return true;
        // The host's loop drives the message thread while the editor is open: the musician's
        // edits come there, and the host hears every value there at once.
        if (ThreadRole::isMessageThread())
            return true;
        return ! blocksCome();
    }();

    if (! validIndex (index))
        return takes;
    const auto i = static_cast<std::size_t> (index);
    if (takes)
    {
        // Whatever comes later stands over what was awaited.
        if (anyAwaited.load (std::memory_order_relaxed) && awaited[i].load (std::memory_order_relaxed))
            awaited[i].store (false, std::memory_order_release);
        return true;
    }

    awaitedValue[i].store (bitsOf (value), std::memory_order_relaxed);
    awaited[i].store (true, std::memory_order_release);
    awaitedBy.store (blocksStarted.load (std::memory_order_acquire) + 2, std::memory_order_release);
    anyAwaited.store (true, std::memory_order_release);
    return false;
}

bool HostLink::readHostView (int index, float& value)
{
    const auto reader = viewReader.load();
    if (reader == nullptr)
        return false;
    bool read = false;
    tellHosts ([&] (juce::AudioProcessorListener& l) { read = read || reader (l, index, value); });
    return read;
}

void HostLink::awaitHostInput()
{
    if (! anyAwaited.load (std::memory_order_acquire) || ThreadRole::runsAudio())
        return;

    // The host's controller holds what the host shows: a value it shows that the processor
    // holds awaits nothing (undone, or passed back), and one it shows otherwise is the value
    // to await (its latest). The controller's framework passes on only values that differ
    // from what the processor holds, so an undo to that value never came here.
    bool anyLeft = false;
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (! awaited[i].load (std::memory_order_acquire))
            continue;
        float shown = 0.0f;
        if (readHostView (static_cast<int> (i), shown))
        {
            if (bitsOf (shown) == bitsOf (parameters[i]->getValue()))
            {
                awaited[i].store (false, std::memory_order_release);
                continue;
            }
            awaitedValue[i].store (bitsOf (shown), std::memory_order_release);
        }
        anyLeft = true;
    }
    if (! anyLeft)
    {
        anyAwaited.store (false, std::memory_order_release);
        return;
    }

    // The next block may already have gathered its input when the value was passed on: the
    // one after it brings it.
    const auto by = awaitedBy.load (std::memory_order_acquire);
    const auto broughtOrDue = [&]
    {
        if (static_cast<std::int32_t> (blocksStarted.load (std::memory_order_acquire) - by) >= 0)
            return true;
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (awaited[i].load (std::memory_order_acquire))
                return false;
        return true;
    };
    while (! broughtOrDue() && blocksCome())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    const bool blocksStopped = ! broughtOrDue();
    anyAwaited.store (false, std::memory_order_release);
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (! awaited[i].exchange (false, std::memory_order_acq_rel) || ! blocksStopped)
            continue;
        // Taken as the framework's wrapper takes an edit controller's value.
        float value = 0.0f;
        const auto bits = awaitedValue[i].load (std::memory_order_acquire);
        std::memcpy (&value, &bits, sizeof value);
        parameters[i]->setValue (value);
        parameters[i]->sendValueChangedMessageToListeners (value);
    }
}

void HostLink::noteHostThread() noexcept
{
    // The plug-in's own message thread is never the host's; a thread that runs blocks is
    // where the host's block input comes.
    if (ThreadRole::runsAudio() || ThreadRole::isOwnMessageThread())
        return;

    auto* self = juce::Thread::getCurrentThreadId();
    if (hostThreads[0].load (std::memory_order_acquire) == self)
        return;

    // Newest first; a thread already listed moves to the front, the oldest one falls out.
    void* carried = self;
    for (auto& slot : hostThreads)
    {
        carried = slot.exchange (carried, std::memory_order_acq_rel);
        if (carried == self || carried == nullptr)
            break;
    }
}

//==============================================================================
void HostLink::blockStarting() noexcept
{
    inOwnBlock = true;
    lastBlockStart.store (juce::Time::getMillisecondCounter() | 1u, std::memory_order_release);
    blocksStarted.fetch_add (1, std::memory_order_acq_rel);
    if (anyToRelay.load (std::memory_order_relaxed))
        relayThread->wake (*this);
}

void HostLink::blockEnded() noexcept
{
    inOwnBlock = false;
}

void HostLink::deactivated() noexcept
{
    lastBlockStart.store (0, std::memory_order_release);
}

HostLink::Loading::Loading (HostLink& owner) noexcept : link (owner)
{
    link.loads.fetch_add (1, std::memory_order_acq_rel);
}

HostLink::Loading::~Loading()
{
    link.loads.fetch_sub (1, std::memory_order_acq_rel);
}

void HostLink::relay()
{
    // Half a load is no value to give: what it changes is held again when it is done, and
    // given with a block after it.
    if (loads.load (std::memory_order_acquire) > 0)
        return;

    const juce::ScopedLock scope (lock);
    anyToRelay.store (false);
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (! toRelay[i].exchange (false))
            continue;
        const int index = static_cast<int> (i);
        const float value = parameters[i]->getValue();
        if (bitsOf (value) == lastGiven[i].load (std::memory_order_acquire))
            continue;
        relayed[i].store (true);
        anyRelayed.store (true);
        told (i, value, false);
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
        // A held value leaves with the next block too: some hosts (Ardour) show a block's
        // output values and take an edit only into what they record.
        if (! held[i].exchange (false))
            continue;

        const int index = static_cast<int> (i);
        const float value = parameters[i]->getValue();
        if (! shownChanged[i].exchange (false) && bitsOf (value) == hostView[i].load (std::memory_order_acquire))
            continue;
        told (i, value, true);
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
    lastBlockStart.store (0, std::memory_order_release);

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
        told (i, value, false);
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
