#pragma once

// HostLink: the road from an instance's parameters to its host.
//
// The processor keeps the hosts' listeners (a VST3 wrapper's edit controller, which the
// host reads its view of the parameters from) here instead of in its own list: the link
// is the processor's one listener, and decides on which thread a host hears what.
//
// On Linux a host drives the plug-in's message loop only while one of its editors is open;
// the rest of the time (a session whose instruments' editors were never opened) the
// framework's VST3 wrapper runs that loop on a thread of the plug-in's own. The host knows
// nothing of that thread and takes no lock against it, and the wrapper turns what it hears
// on the message thread into writes of the host's edit controller, made there, while the
// host writes the same controller from its own thread (its edits, its automation, the
// values of the blocks it processed). So whatever the plug-in's own message thread tells
// the host (a patch load's outcome, a value the audio thread set, a display that changed)
// is held there: the host's side never hears it on that thread. It reaches the host twice:
//  - while the instance plays, among the output parameter changes of its blocks: the
//    relay thread (HostRelayThread) gives the wrapper the parameter's present value as the
//    next block starts, away from the message thread, so hosts that follow the blocks
//    (most do) show it a block or two later;
//  - as an edit (a gesture around the present value), when the host next activates the
//    instance or saves it: the host's thread, inside that call, waits while the plug-in's
//    thread tells what it held. So every host shows exactly what plays and what it saves,
//    and no write of the plug-in's thread meets one of the host's. The wait first lets the
//    plug-in's thread finish what was asked of it before the call (the load of a program
//    change that came in the last block), so a save holds what plays from then on. An
//    edit makes the relay of its value needless: it is dropped.
// The wrapper hands a value out with whatever block comes next, and the host then takes it
// over what it set meanwhile: so a value waits for a block to start before it is given
// (an instance the host does not play gives none), and at activation every value given
// since the last one is given again as it is now.
//
// Every other thread (a host's, the message thread while a host's loop drives it, the
// standalone program's, an audio thread) is the host's own or one the host waits for: what
// it tells passes to the host's listeners at once, as the framework would pass it. What was
// held before a host's loop came to drive the message thread is told there, at the host's
// next activation or save.
//
// Teardown: a host removes its listener on its own thread when it lets go of the instance.
// Removal takes the link's lock, inside which the relay thread and the plug-in's own thread
// tell the host's listeners anything, so it returns once nothing is being told to it, and
// none is told after.
//
// Waits: the host's thread waits for the plug-in's own message thread only: at most
// catchUpWaitMs for it to start (one that did not start in time keeps what it holds for
// the next call), and as long again for it to finish. Nothing of the instrument's that the
// plug-in's thread runs while telling waits for the host's thread. The audio thread only
// raises flags and writes the relay thread's event counter.

#include "model/MessageThreadPoller.h"
#include "model/parameters/HostRelayThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tessel
{
class HostLink : public juce::AudioProcessorListener,
                 private MessageThreadPoller::Client,
                 private HostRelayThread::Client
{
public:
    // How long a host's thread waits for the plug-in's own message thread in catchUp.
    static constexpr int catchUpWaitMs = 3000;

    HostLink();
    ~HostLink() override;

    // Construction (or while holding the message thread): joins the processor's listeners,
    // and reads its parameters by their index.
    void attach (juce::AudioProcessor& processor);
    // Leaves the processor: no host hears anything through the link afterwards.
    void detach();

    // The processor's addListener and removeListener. Removal returns once nothing is
    // being told to the listener from the relay thread or the plug-in's own thread.
    void addHostListener (juce::AudioProcessorListener* listener);
    void removeHostListener (juce::AudioProcessorListener* listener);

    // The host activates the instance, or saves it (its thread; before the state is read):
    // what the plug-in's own message thread held is told now (see above).
    void activated();
    void aboutToSave() { catchUp(); }

    // Audio thread, as a block starts; lock- and allocation-free.
    void blockStarting() noexcept;

    // What the processor's parameters and the framework tell the processor's listeners.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

private:
    // Message thread: learns whose thread it is, and serves a host's catchUp.
    void handlePendingWork() override;
    // Relay thread: the held values waiting for a block, to the wrappers.
    void relay() override;

    void catchUp();

    // The plug-in's own message thread: the parameter is held.
    void hold (int parameterIndex) noexcept;
    // The message thread (the plug-in's own one while a host waits in catchUp): each held
    // parameter's present value, as an edit.
    void tellHeld();

    template <typename Call>
    void tellHosts (Call&& call);

    juce::AudioProcessor* processor = nullptr;
    std::vector<juce::AudioProcessorParameter*> parameters;

    // Guards the hosts' listeners; held by every telling of the relay thread and of what
    // was held, and by addition and removal. The host's own threads read the slots
    // without it. A wrapper adds one listener (its edit controller).
    static constexpr std::size_t maxHostListeners = 8;
    juce::CriticalSection lock;
    std::array<std::atomic<juce::AudioProcessorListener*>, maxHostListeners> hostListeners {};
    std::atomic<bool> anyHostListener { false };

    // Per parameter: held for an edit; waiting for a block to be relayed; relayed since the
    // last activation.
    std::unique_ptr<std::atomic<bool>[]> held, toRelay, relayed;
    std::atomic<bool> anyHeld { false }, anyToRelay { false }, anyRelayed { false };

    // Whether the message thread was the plug-in's own when it last served this link.
    std::atomic<bool> messageThreadIsOwn { false };

    // A host's catchUp: asked by the host's thread; settling while the plug-in's thread
    // finishes what was asked of it before; telling; told.
    enum class CatchUp { idle, asked, settling, telling, told };
    std::mutex catchUpCallers, catchUpMutex;
    std::condition_variable catchUpDone;
    CatchUp catchUpState = CatchUp::idle;
    std::uint64_t catchUpCall = 0;

    juce::SharedResourcePointer<HostRelayThread> relayThread;
    bool relaying = false;

    JUCE_DECLARE_NON_COPYABLE (HostLink)
};
}
