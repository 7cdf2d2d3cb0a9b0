#pragma once

// HostLink: the road from an instance's parameters to its host.
//
// The processor keeps the hosts' listeners (a VST3 wrapper's edit controller, which the
// host reads its view of the parameters from) here instead of in its own list: the link
// is the processor's one listener, and decides on which thread a host hears what.
//
// The rule: a host is spoken to on its own threads only, inside its own calls, or through
// the output values of the blocks it plays. No thread of the plug-in's own calls into the
// host, so a host's thread that waits for one of ours (a save that takes the message
// thread) never meets one of ours waiting for the host.
//
// On Linux a host drives the plug-in's message loop only while one of its editors is open;
// the rest of the time (a session whose instruments' editors were never opened) the
// framework's VST3 wrapper runs that loop on a thread of the plug-in's own, which the host
// knows nothing of, and the wrapper would turn what it hears there into calls of the
// host's edit controller made there. So whatever the plug-in's own message thread changes
// (a program change's patch, a value the audio thread set, a display that changed) is held
// there, and reaches the host twice:
//  - while the instance plays, among the output values of its blocks: the relay thread
//    (HostRelayThread) gives the wrapper each held parameter's present value as the next
//    block starts, away from the message thread, so hosts that follow the blocks show it a
//    block or two later;
//  - as an edit (a gesture around the present value), on the host's thread inside its next
//    activation or save (HostCall). The processor first takes the message thread (the
//    plug-in's own, which never waits for the host) and finishes there what was asked of it
//    (a program change's load), so the values told are those of the patch that plays, read
//    after its load; a host that hands an edit back to the processor with its next block
//    hands back what plays. The edit goes to the wrapper's edit controller as the wrapper
//    itself makes one on its message thread (its view first, then the gesture): a VST3
//    host's activation and save come on its UI thread, where its controller is spoken to.
//    A value told as an edit still leaves with the next block: some hosts show a block's
//    output values and take an edit only into what they record.
// The wrapper hands a value out with whatever block comes next, and the host then takes it
// over what it set meanwhile: so a value waits for a block to start before it is given
// (an instance the host does not play gives none), and at activation every value given
// since the last one is given again as it is now.
//
// Values told are never older than what plays. An edit is told only inside a host's call,
// after a pending load was finished there; a block's output value is read as that block
// starts. Hosts pass back what they are told, and each road back is closed where it
// arises, never by looking at the value:
//  - an edit comes back as the processor's input with the host's next block, as the
//    host's own writes do: it is the value that plays, or one the host chose since;
//  - many hosts hand a block's output values on to the edit controller, which the
//    framework's wrapper applies to the processor while the transport stands, however old
//    the value is by then. A VST3 host hands the processor its own writes as block input
//    (its edit controller only shows them), so while blocks come (blockGapMs) the
//    processor takes nothing from the host's edit controller: a host-facing setter called
//    on a thread the host calls the instance on (its UI thread, noteHostThread) is the
//    edit controller passing a value on, and takesHostWrite says no. Without blocks the
//    edit controller is the host's only road, and everything it passes is taken. A host
//    that writes and saves at once saves before its next block brings the write: the save
//    waits for that block (awaitHostInput).
// The editor's edits come on the message thread and are always taken.
//
// Only what changed is told: the link keeps, per parameter, the value the host last heard
// as an edit or set itself (hostView), and a host's call tells as an edit only a value that
// differs from it, or one whose shown text changed (a mode that follows another parameter);
// a block's output value is given only when it differs from the last one given.
//
// Every other thread (a host's, the message thread while a host's loop drives it, the
// standalone program's, an audio thread) is the host's own: what it tells passes to the
// host's listeners at once, as the framework would pass it. A change of the processor
// itself (ChangeDetails) makes the wrapper call the host from the message thread, so it
// passes only while a host's loop drives that thread; otherwise it waits for one.
//
// Teardown: a host removes its listener on its own thread when it lets go of the instance.
// Removal takes the link's lock, inside which the relay thread tells the host's listeners
// anything, so it returns once nothing is being told to it from there, and none is after.
// A host call tells on the host's own thread, which does not remove its listener meanwhile.
//
// Threads: the audio thread only raises flags, notes the time a block starts and writes the
// relay thread's event counter; nothing here waits for a thread that may wait for the host.

#include "model/MessageThreadPoller.h"
#include "model/parameters/HostRelayThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessel
{
class HostLink : public juce::AudioProcessorListener,
                 private MessageThreadPoller::Client,
                 private HostRelayThread::Client
{
public:
    // How a value reaches a host's listener as an edit on a host's thread that the framework
    // does not take for its message thread: the plug-in's VST3 build sets it (it reaches the
    // wrapper's edit controller). False when the listener is not such a controller; the
    // listener then hears the value as the framework passes it.
    using EditTeller = bool (*) (juce::AudioProcessorListener& listener, int parameterIndex, float value);
    static void setEditTeller (EditTeller teller) noexcept;
    // What a host's listener shows of a parameter now (its edit controller's own value),
    // where it can be read: the plug-in's VST3 build sets it. False when the listener is
    // not such a controller. On the host's thread that speaks to the controller.
    using ViewReader = bool (*) (juce::AudioProcessorListener& listener, int parameterIndex, float& value);
    static void setViewReader (ViewReader reader) noexcept;

    HostLink();
    ~HostLink() override;

    // Construction (or while holding the message thread): joins the processor's listeners,
    // and reads its parameters by their index.
    void attach (juce::AudioProcessor& processor);
    // Leaves the processor: no host hears anything through the link afterwards.
    void detach();

    // The processor's addListener and removeListener. Removal returns once nothing is
    // being told to the listener from the relay thread.
    void addHostListener (juce::AudioProcessorListener* listener);
    void removeHostListener (juce::AudioProcessorListener* listener);

    // Whether the framework's message thread is the plug-in's own (as last seen there), and
    // whether anything is held for the host. Any thread.
    bool messageThreadIsOwn() const noexcept { return ownMessageThread.load(); }
    bool hasHeld() const noexcept { return anyHeld.load(); }

    // Asks the message thread to tell what is held once a host's loop drives it.
    void askMessageThread() noexcept { requestMessageThreadWork(); }

    // A host's activation or save, on the host's thread, inside that call, while it holds
    // the message thread (the caller takes it). What changes on this thread meanwhile (a
    // program change's load finished here) is held; when the call ends, every held value is
    // told to the hosts as an edit. Calls nest: the outermost one tells.
    class HostCall
    {
    public:
        explicit HostCall (HostLink& link);
        ~HostCall();

        HostCall (const HostCall&) = delete;
        HostCall& operator= (const HostCall&) = delete;

    private:
        HostLink& link;
        const bool outermost;
    };

    // The host activated the instance (its thread, after any HostCall): a value given to
    // the wrapper before the host stopped the blocks is given again as it is now. No block
    // has come since.
    void activated();
    // The host deactivated the instance: no block comes until it activates it again.
    void deactivated() noexcept;

    // A thread the host calls the instance on outside its blocks (construction, activation,
    // save, restore, its listener's arrival): its UI thread, where its edit controller runs.
    // Threads that run blocks, and the plug-in's own message thread, are never noted.
    void noteHostThread() noexcept;
    // Any thread, lock-free: whether the calling thread is one the host called the instance
    // on outside its blocks (noted above), and whether blocks come (one started less than
    // blockGapMs ago).
    bool isHostThread() const noexcept;
    bool blocksCome() const noexcept;

    // Audio thread, as a block starts and ends; lock- and allocation-free.
    void blockStarting() noexcept;
    void blockEnded() noexcept;

    // The host-facing setters ask this before they take a value (any thread, lock- and
    // allocation-free): false for a value the host's edit controller passes on to the
    // processor while blocks come (see above). Never false for a value set on the message
    // thread, inside the processor's own block or host call, or by a patch load. A value
    // refused is awaited: the host's next blocks bring it, if it is the host's own write.
    bool takesHostWrite (int parameterIndex, float value) noexcept;

    // A host's save, on its thread, before it reads the values: a value its edit controller
    // passed on and the processor left to the blocks may still be on its way (a host that
    // writes a value and saves at once, before its next block). What the controller shows
    // now is the host's latest word: where it shows what the processor holds (the host
    // undid its write, or only passed back what it was shown), nothing is awaited, and the
    // save goes on at once. Otherwise the save waits for the blocks to bring the value (two
    // blocks, or until blocks stop coming); if blocks stopped before bringing it, the value
    // the controller shows is taken now, as the host's only road then. A value the blocks
    // did not bring while they came was no write of the host's (a value it had shown and
    // passed back): it is dropped.
    void awaitHostInput();

    // A patch load (or state restore) is under way on the calling thread: what it changes is
    // given to the host once it is done, never a value half way through it.
    class Loading
    {
    public:
        explicit Loading (HostLink& link) noexcept;
        ~Loading();

        Loading (const Loading&) = delete;
        Loading& operator= (const Loading&) = delete;

    private:
        HostLink& link;
    };

    // What the processor's parameters and the framework tell the processor's listeners.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

private:
    // Message thread: learns whose thread it is; a host's loop tells what was held.
    void handlePendingWork() override;
    // Relay thread: the held values waiting for a block, to the wrappers.
    void relay() override;

    // Whether what the calling thread changes is held rather than told.
    bool holdsOnThisThread() const noexcept;
    // Whether a value being set comes from the host (not the instrument's own block, load or
    // call, nor the message thread).
    bool isHostsOwnWrite() const noexcept;
    // The parameter is held (its value changed where the host may not hear it).
    void hold (int parameterIndex) noexcept;
    // The parameter's present value is given to the host with the next block.
    void relayLater (std::size_t index) noexcept;
    // A host's thread (or its loop): each held parameter's present value, as an edit, where
    // the host's view differs from it.
    void tellHeld();
    // The value was handed to the host, as an edit (or the host's own write) or as a block's
    // output value.
    void told (std::size_t index, float value, bool asEdit) noexcept;

    template <typename Call>
    void tellHosts (Call&& call);
    // What the hosts' controllers show of the parameter, where one can be read.
    bool readHostView (int parameterIndex, float& value);

    bool validIndex (int index) const noexcept { return index >= 0 && static_cast<std::size_t> (index) < parameters.size(); }

    juce::AudioProcessor* processor = nullptr;
    std::vector<juce::AudioProcessorParameter*> parameters;

    // Guards the hosts' listeners against the relay thread; held by every telling of the
    // relay thread, and by addition and removal. Other threads read the slots without it.
    // A wrapper adds one listener (its edit controller).
    static constexpr std::size_t maxHostListeners = 8;
    juce::CriticalSection lock;
    std::array<std::atomic<juce::AudioProcessorListener*>, maxHostListeners> hostListeners {};
    std::atomic<bool> anyHostListener { false };

    // Per parameter: held for an edit; held because what its value shows changed (told
    // although the value is the one the host heard); waiting for a block to be relayed;
    // relayed since the last activation.
    std::unique_ptr<std::atomic<bool>[]> held, shownChanged, toRelay, relayed;

    // Per parameter, as bits: the value the host last heard as an edit or set itself, and
    // the last one given it as a block's output value.
    std::unique_ptr<std::atomic<std::uint32_t>[]> hostView, lastGiven;
    std::atomic<bool> anyHeld { false }, anyToRelay { false }, anyRelayed { false };

    // When the last block started (a millisecond counter, odd), 0 while none comes. A block
    // comes at least this often while a host plays, whatever its block size.
    static constexpr std::uint32_t blockGapMs = 1000;
    std::atomic<std::uint32_t> lastBlockStart { 0 };
    // Blocks started so far (wrapping).
    std::atomic<std::uint32_t> blocksStarted { 0 };

    // Per parameter: a value the edit controller passed on that was left to the blocks and
    // none of them has brought yet, and the value, as bits. The block count by which the
    // last such value should have come.
    std::unique_ptr<std::atomic<bool>[]> awaited;
    std::unique_ptr<std::atomic<std::uint32_t>[]> awaitedValue;
    std::atomic<bool> anyAwaited { false };
    std::atomic<std::uint32_t> awaitedBy { 0 };

    // The threads the host called the instance on outside its blocks, newest first.
    static constexpr std::size_t maxHostThreads = 4;
    std::array<std::atomic<void*>, maxHostThreads> hostThreads {};

    // Loads under way (a Loading lives): the relay thread gives nothing meanwhile.
    std::atomic<int> loads { 0 };

    // A change of the processor itself waiting for a host's loop.
    std::atomic<bool> changeHeld { false };
    juce::SpinLock heldChangeLock;
    ChangeDetails heldChange;

    // Whether the message thread was the plug-in's own when it last served this link.
    std::atomic<bool> ownMessageThread { false };

    juce::SharedResourcePointer<HostRelayThread> relayThread;
    bool relaying = false;

    JUCE_DECLARE_NON_COPYABLE (HostLink)
};
}
