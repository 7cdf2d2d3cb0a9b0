#pragma once

// Which keys are down on which channel, as the on-screen keyboard shows them, and the
// notes played on screen that have not reached the audio thread yet.
//
// The on-screen keyboard calls noteOn/noteOff on the message thread; the processor runs
// processNextMidiBuffer first in every block, which lights the host's keys and spreads
// the pending screen notes over the block in proportion to the time between them.
//
// No side waits for the other. The note bits are atomics, changed with one read-modify-
// write each, so a change is seen (and reported) exactly once whichever thread makes it.
// Screen notes travel to the audio thread through a single-producer single-consumer ring,
// stamped with the millisecond clock; the block pass takes them all and keeps those at
// most half a second older than the newest of them. The ring holds more notes than anyone plays
// in half a second; should it fill while no blocks run, new notes are refused and counted.
//
// Listeners always run on the message thread, so adding and removing them needs no lock:
// changes made on the message thread reach them at once, changes made by the block pass
// go through a second ring and the shared message-thread poller. Should that ring
// overflow, the message thread reports the difference between the note bits and what
// the listeners were last told instead, so they always end up with the true state.

#include "model/MessageThreadPoller.h"
#include "model/RealtimeHandoff.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace tessel
{
class MidiKeyboardState : private MessageThreadPoller::Client
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void handleNoteOn (MidiKeyboardState* source, int channel, int note, float velocity) = 0;
        virtual void handleNoteOff (MidiKeyboardState* source, int channel, int note, float velocity) = 0;
    };

    using Clock = juce::uint32 (*)();

    // Screen notes that can wait for the next block, and host key changes that can wait
    // for the message thread.
    static constexpr std::size_t pendingNoteCapacity = 1024;
    static constexpr std::size_t keyChangeCapacity = 1024;

    MidiKeyboardState();
    ~MidiKeyboardState() override = default;

    // Message thread.
    virtual void noteOn (int channel, int note, float velocity);
    virtual void noteOff (int channel, int note, float velocity);

    // Audio thread.
    virtual void processNextMidiEvent (const juce::MidiMessage& message);
    virtual void processNextMidiBuffer (juce::MidiBuffer& buffer, int startSample, int numSamples,
                                        bool injectIndirectEvents);

    // Any thread.
    bool isNoteOn (int channel, int note) const noexcept;
    bool isNoteOnForChannels (int channelMask, int note) const noexcept;

    // Message thread.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // The time source of the screen notes' time stamps (milliseconds); tests set their own.
    void setClock (Clock newClock) noexcept { clock = newClock; }

    // Screen notes refused because no block took the earlier ones.
    long getRefusedNoteCount() const noexcept { return pendingNotes.droppedCount(); }

protected:
    virtual void noteOnInternal (int channel, int note, float velocity);
    virtual void noteOffInternal (int channel, int note, float velocity);

private:
    static constexpr juce::uint32 pendingWindowMs = 500;

    struct PendingNote
    {
        juce::uint32 time = 0;   // clock reading when played
        juce::uint8 bytes[3] {};
    };

    struct KeyChange
    {
        bool on = false;
        juce::int8 channel = 0;
        juce::int8 note = 0;
        float velocity = 0.0f;
    };

    void queueScreenNote (juce::uint8 status, int note, juce::uint8 velocity);
    void injectScreenNotes (juce::MidiBuffer& buffer, int startSample, int numSamples);
    void tellListeners (const KeyChange& change);
    void report (const KeyChange& change);   // message thread
    void deliverKeyChanges();
    void handlePendingWork() override { deliverKeyChanges(); }

    std::array<std::atomic<juce::uint16>, 128> noteStates;
    juce::ListenerList<Listener> listeners;   // message thread
    Clock clock = &juce::Time::getMillisecondCounter;

    SpscFifo<PendingNote, pendingNoteCapacity> pendingNotes;   // message -> audio
    std::array<PendingNote, pendingNoteCapacity> takenNotes;   // audio thread

    SpscFifo<KeyChange, keyChangeCapacity> keyChanges;   // audio -> message
    AtomicFlag keyChangesLost;
    std::array<juce::uint16, 128> toldStates {};   // message thread: what the listeners know

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboardState)
};
}
