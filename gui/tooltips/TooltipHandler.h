#pragma once

// The front panel's value tips: a small box next to the control under the user's hand
// that shows its parameter's value text, follows a drag, appears when the parameter
// changes by other means (automation, MIDI, a macro) and takes a typed value.
//
// Design:
// - Clients (TooltipClient) register by key (parameter identifier, or their own id). The
//   key → clients map is an immutable snapshot: the message thread builds a new map and
//   publishes it; parameterChanged, which may run on any thread, reads the published map
//   without a lock and never dereferences a client.
// - Off the message thread a parameter change only checks three atomic flags, looks the
//   identifier up and pushes it into a bounded multi-producer ring (several host threads
//   may automate at once). Pushing shares the identifier's reference-counted text: no
//   allocation, no lock, no message. The push also asks the shared message-thread poller
//   for a pass (atomics only); that pass drains the ring and starts the 123 ms queue timer,
//   which drains it on every tick while identifiers keep coming and stops on a tick that
//   finds the ring empty. An idle handler runs no timer.
// - Everything else (drawing, mouse handling, registration, the typed value) runs on the
//   message thread.
// - A macro-amount change shows "M1: " … "M4: " and the value the parameter reaches with
//   that macro at full, until the next mouse press.

#include "gui/Timer.h"
#include "gui/tooltips/TipLookAndFeel.h"
#include "gui/tooltips/TooltipClient.h"
#include "patches/manager/PatchManagerListener.h"
#include "model/MessageThreadPoller.h"
#include "model/MpscFifo.h"
#include "model/RealtimeHandoff.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <vector>

namespace tessel
{
class MacroManager;
}

namespace tessel::gui
{
class TooltipHandler : public juce::MouseListener,
                       public juce::Timer,
                       public juce::AudioProcessorValueTreeState::Listener,
                       public tessel::upb::PatchManagerListener,
                       public juce::ValueTree::Listener,
                       public TooltipClient::Listener
{
public:
    // The tip: an editable label on a background drawn by the look-and-feel.
    class Tip : public juce::Component,
                public juce::ComponentListener
    {
    public:
        using LookAndFeelMethods = TipLookAndFeelMethods;

        Tip();
        ~Tip() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        void lookAndFeelChanged() override;
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

        // The look-and-feel's tip height (57 on the front panel's).
        int getTipHeight();

        juce::Label label;

    private:
        LookAndFeelMethods* methods();
    };

    struct ClientMap
    {
        std::map<juce::String, std::vector<TooltipClient*>> byKey;
    };

    static constexpr int showDelayMs = 200;
    static constexpr int queueIntervalMs = 123;
    static constexpr int macroTextStartupMs = 4000;
    static constexpr size_t queueSlots = 8192;

    // Listens to every ranged parameter of `parameters` (the instance's host parameters).
    TooltipHandler (juce::Component& root, juce::AudioProcessorValueTreeState& parameterTree,
                    const juce::Array<juce::AudioProcessorParameter*>& parameters);
    ~TooltipHandler() override;

    // Registers every valid client below root (each child, then its own children), or
    // below one component.
    void registerAllClients();
    void watchComponent (juce::Component&);

    // Listens to the macros' mapping trees for "amount" changes.
    void setMacroManager (tessel::MacroManager*);
    void setTimeout (int milliseconds) { timeoutMs = milliseconds; }
    int getTimeout() const noexcept { return timeoutMs; }

    virtual void showTooltipFor (TooltipClient&);
    virtual void hideTooltip();

    // Shows the newest text of every showing client of the key (or queues the key when
    // called off the message thread). Any thread.
    void refresh (const juce::String& key);

    // Any thread.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void patchAboutToChange (tessel::upb::PatchManager&) override { patchLoading = true; }
    void patchChanged (tessel::upb::PatchManager&) override { patchLoading = false; }

    void valueTreePropertyChanged (juce::ValueTree& mapping, const juce::Identifier& property) override;
    void tooltipClientBeingDestroyed (TooltipClient&) override;
    // A re-bound control is found under its new parameter from now on.
    void tooltipClientKeyChanged (TooltipClient&, const juce::String& previousKey) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // The handler's own timer: the display time-out.
    void timerCallback() override;

    // The label's edit: cleans the text and, when it is a number, applies it.
    void applyTypedText (const juce::String& text);

    // Typed text with every letter removed except d, D, t and T (markers of dotted and
    // triplet note values), trimmed.
    static juce::String cleanTypedText (const juce::String& text);
    // Whether cleaned text is a number once "/", "d", "D", "t" and "T" are taken out.
    static bool isAcceptedText (const juce::String& cleaned);

    // For tests and benchmarks.
    Tip& getTip() noexcept { return tip; }
    TooltipClient* getCurrentClient() const noexcept { return currentClient.load(); }
    bool isMacroTextActive() const noexcept { return macroTextActive; }
    const juce::String& getMacroText() const noexcept { return macroText; }
    bool isShowDelayRunning() const noexcept { return showDelayTimer.isTimerRunning(); }
    bool isQueueTimerRunning() const noexcept { return queueTimer.isTimerRunning(); }
    size_t pendingIds() const noexcept { return idQueue->size(); }
    long droppedIds() const noexcept { return idQueue->droppedCount(); }
    // One pass of the queue timer.
    void drainQueue();
    std::shared_ptr<const ClientMap> clients() const { return clientsByParameter.latest(); }

    int minimumTipWidth = 45;

private:
    void registerBelow (juce::Component&, ClientMap&);
    static void removeClient (ClientMap&, TooltipClient&);
    void publish (ClientMap);
    TooltipClient* validClientOf (const juce::MouseEvent&) const;
    bool isInsideTip (const juce::MouseEvent&) const;
    void startTimeout();
    void showMacroTextFor (const juce::ValueTree& mapping);
    void identifiersArrived();

    // Brings identifiers queued off the message thread to the message thread.
    class QueueWaker : private tessel::MessageThreadPoller::Client
    {
    public:
        explicit QueueWaker (TooltipHandler& h) : handler (h) {}
        ~QueueWaker() override { cancelMessageThreadWork(); }
        void wake() noexcept { requestMessageThreadWork(); }

    private:
        void handlePendingWork() override { handler.identifiersArrived(); }
        TooltipHandler& handler;
    };

    juce::Component* root;
    juce::AudioProcessorValueTreeState* parameterTree;
    std::atomic<TooltipClient*> currentClient { nullptr };
    SnapshotPublisher<ClientMap> clientsByParameter;
    Tip tip;
    tessel::Timer showDelayTimer;
    tessel::Timer queueTimer;
    std::unique_ptr<MpscFifo<juce::String, queueSlots>> idQueue;   // 8192 slots, on the heap
    QueueWaker queueWaker { *this };
    std::atomic<bool> mouseHeld { false }, recentShow { false }, patchLoading { false };
    tessel::MacroManager* macroManager = nullptr;
    juce::OwnedArray<juce::ValueTree> mappingTrees;   // listeners stay with the object they were added to
    bool macroTextActive = false;
    juce::String macroText;
    tessel::Timer macroTextTimer;
    int timeoutMs = 2000;
    juce::ComponentBoundsConstrainer constrainer;
    juce::StringArray listenedParameters;

    JUCE_DECLARE_NON_COPYABLE (TooltipHandler)
};
}
