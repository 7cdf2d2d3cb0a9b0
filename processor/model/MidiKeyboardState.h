#pragma once

// Which keys are down on which channel, as the on-screen keyboard shows them, and the
// notes played on screen that have not reached the audio thread yet.
//
// The on-screen keyboard calls noteOn/noteOff on the message thread; the processor runs
// processNextMidiBuffer first in every block, which lights the host's keys and spreads
// the pending screen notes over the block in proportion to the time between them.
// Listener callbacks run on the calling thread (the audio thread for host notes) under
// the lock, so a listener only records that it must redraw.

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tessel
{
class MidiKeyboardState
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

    MidiKeyboardState();
    virtual ~MidiKeyboardState() = default;

    virtual void noteOn (int channel, int note, float velocity);
    virtual void noteOff (int channel, int note, float velocity);
    virtual void processNextMidiEvent (const juce::MidiMessage& message);
    virtual void processNextMidiBuffer (juce::MidiBuffer& buffer, int startSample, int numSamples,
                                        bool injectIndirectEvents);

    bool isNoteOn (int channel, int note) const noexcept;
    bool isNoteOnForChannels (int channelMask, int note) const noexcept;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // The time source of the screen notes' time stamps (milliseconds); tests set their own.
    void setClock (Clock newClock) noexcept { clock = newClock; }

    // Makes room for the pending screen notes, so a block pass never has to grow the queue.
    void reservePendingEvents (int numBytes) { const juce::ScopedLock sl (lock); eventsToAdd.ensureSize ((size_t) numBytes); }

protected:
    virtual void noteOnInternal (int channel, int note, float velocity);
    virtual void noteOffInternal (int channel, int note, float velocity);

private:
    static constexpr int pendingWindowMs = 500;

    juce::CriticalSection lock;
    std::atomic<juce::uint16> noteStates[128];
    juce::MidiBuffer eventsToAdd;   // times in ms since `epoch`
    juce::ListenerList<Listener> listeners;
    Clock clock = &juce::Time::getMillisecondCounter;

    // The millisecond counter wraps every 49.7 days and no longer fits an int after 24.8,
    // so pending notes are stamped relative to the clock reading when the queue was last
    // empty: the stamps stay small and keep their order across the wrap.
    juce::uint32 epoch = 0;

    void appendPending (const juce::MidiMessage& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboardState)
};
}
