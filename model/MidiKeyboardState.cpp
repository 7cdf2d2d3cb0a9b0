#include "model/MidiKeyboardState.h"

#include "model/ThreadRole.h"

#include <cmath>
#include <cstdint>

namespace tessel
{
namespace
{
    bool isValidNote (int note) noexcept { return note >= 0 && note < 128; }
    int statusChannel (int channel) noexcept { return juce::jlimit (1, 16, channel) - 1; }
    juce::uint16 channelBit (int channel) noexcept
    {
        return (channel >= 1 && channel <= 16) ? static_cast<juce::uint16> (1u << (channel - 1)) : 0;
    }
}

MidiKeyboardState::MidiKeyboardState()
{
    for (auto& state : noteStates)
        state.store (0);
}

//==============================================================================
void MidiKeyboardState::queueScreenNote (juce::uint8 status, int note, juce::uint8 velocity)
{
    PendingNote pending;
    pending.time = clock();
    pending.bytes[0] = status;
    pending.bytes[1] = static_cast<juce::uint8> (note);
    pending.bytes[2] = velocity;
    pendingNotes.push (pending);
}

void MidiKeyboardState::noteOn (int channel, int note, float velocity)
{
    if (! isValidNote (note))
        return;

    const auto velocityByte = static_cast<juce::uint8> (juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f)));
    queueScreenNote (static_cast<juce::uint8> (0x90 + statusChannel (channel)), note, velocityByte);
    noteOnInternal (channel, note, velocity);
}

void MidiKeyboardState::noteOff (int channel, int note, float velocity)
{
    if (! isValidNote (note) || ! isNoteOn (channel, note))
        return;

    queueScreenNote (static_cast<juce::uint8> (0x80 + statusChannel (channel)), note, 0);
    noteOffInternal (channel, note, velocity);
}

//==============================================================================
void MidiKeyboardState::noteOnInternal (int channel, int note, float velocity)
{
    const auto bit = channelBit (channel);
    if (! isValidNote (note) || bit == 0)
        return;

    // One read-modify-write: of two threads setting the same bit, one reports it.
    if ((noteStates[static_cast<std::size_t> (note)].fetch_or (bit) & bit) != 0)
        return;

    tellListeners ({ true, static_cast<juce::int8> (channel), static_cast<juce::int8> (note), velocity });
}

void MidiKeyboardState::noteOffInternal (int channel, int note, float velocity)
{
    const auto bit = channelBit (channel);
    if (! isValidNote (note) || bit == 0)
        return;

    if ((noteStates[static_cast<std::size_t> (note)].fetch_and (static_cast<juce::uint16> (~bit)) & bit) == 0)
        return;

    tellListeners ({ false, static_cast<juce::int8> (channel), static_cast<juce::int8> (note), velocity });
}

bool MidiKeyboardState::isNoteOn (int channel, int note) const noexcept
{
    return isValidNote (note) && (noteStates[static_cast<std::size_t> (note)].load() & channelBit (channel)) != 0;
}

bool MidiKeyboardState::isNoteOnForChannels (int channelMask, int note) const noexcept
{
    return isValidNote (note) && (noteStates[static_cast<std::size_t> (note)].load() & channelMask) != 0;
}

//==============================================================================
void MidiKeyboardState::processNextMidiEvent (const juce::MidiMessage& message)
{
    const auto channel = message.getChannel();   // 0 for messages without a channel
    if (message.isNoteOn())
        noteOnInternal (channel, message.getNoteNumber(), message.getFloatVelocity());
    else if (message.isNoteOff())   // includes a note-on with velocity 0
        noteOffInternal (channel, message.getNoteNumber(), message.getFloatVelocity());
    else if (message.isAllNotesOff())
        for (int note = 0; note < 128; ++note)
            noteOffInternal (channel, note, 0.0f);
}

void MidiKeyboardState::processNextMidiBuffer (juce::MidiBuffer& buffer, int startSample, int numSamples,
                                               bool injectIndirectEvents)
{
    ThreadRole::noteAudioThread();

    // Only note-ons, note-offs and controllers (all-notes-off) concern the keys. The
    // status byte decides before a message is built: a message longer than a few bytes
    // (SysEx) would be copied to the heap.
    for (const auto metadata : buffer)
    {
        const int kind = metadata.numBytes >= 3 ? (metadata.data[0] & 0xF0) : 0;
        if (kind == 0x80 || kind == 0x90 || kind == 0xB0)
            processNextMidiEvent (juce::MidiMessage (metadata.data, 3, metadata.samplePosition));
    }

    // The screen notes are taken whether they are injected or not.
    if (injectIndirectEvents && numSamples > 0)
    {
        injectScreenNotes (buffer, startSample, numSamples);
    }
    else
    {
        PendingNote discarded;
        while (pendingNotes.pop (discarded)) {}
    }
}

void MidiKeyboardState::injectScreenNotes (juce::MidiBuffer& buffer, int startSample, int numSamples)
{
    std::size_t count = 0;
    while (count < takenNotes.size() && pendingNotes.pop (takenNotes[count]))
        ++count;

    if (count == 0)
        return;

    // One thread queues the notes, in the clock's order: the last one taken is the newest.
    // Notes more than half a second older than it are stale; the rest are spread over the
    // block from the oldest kept one on. The differences are unsigned, so the clock's wrap
    // after 49.7 days changes nothing.
    const auto newest = takenNotes[count - 1].time;
    std::size_t firstKept = 0;
    while (newest - takenNotes[firstKept].time > pendingWindowMs)
        ++firstKept;

    const auto first = takenNotes[firstKept].time;
    const double scale = numSamples / static_cast<double> (newest - first + 1);   // at most 501 ms

    for (auto i = firstKept; i < count; ++i)
    {
        const auto& note = takenNotes[i];
        // Halves round to even, as the hardware rounding mode does.
        const auto offset = static_cast<std::int32_t> (note.time - first);
        const auto position = static_cast<int> (std::nearbyint (offset * scale));
        buffer.addEvent (note.bytes, 3, startSample + juce::jlimit (0, numSamples - 1, position));
    }
}

//==============================================================================
void MidiKeyboardState::tellListeners (const KeyChange& change)
{
    if (! ThreadRole::isMessageThread())
    {
        // The block pass: the message thread tells the listeners.
        if (! keyChanges.push (change))
            keyChangesLost.raise();
        requestMessageThreadWork();
        return;
    }

    // What the block pass reported earlier comes first, so listeners hear changes in order.
    deliverKeyChanges();
    report (change);
}

void MidiKeyboardState::report (const KeyChange& change)
{
    const auto bit = channelBit (change.channel);
    auto& told = toldStates[static_cast<std::size_t> (change.note)];
    told = static_cast<juce::uint16> (change.on ? (told | bit) : (told & ~bit));

    if (change.on)
        listeners.call ([&] (Listener& l) { l.handleNoteOn (this, change.channel, change.note, change.velocity); });
    else
        listeners.call ([&] (Listener& l) { l.handleNoteOff (this, change.channel, change.note, change.velocity); });
}

void MidiKeyboardState::deliverKeyChanges()
{
    KeyChange change;
    while (keyChanges.pop (change))
        report (change);

    // Some changes did not fit the ring: tell the listeners the difference to the truth.
    if (! keyChangesLost.take())
        return;

    for (int note = 0; note < 128; ++note)
    {
        const auto now = noteStates[static_cast<std::size_t> (note)].load();
        for (int channel = 1; channel <= 16; ++channel)
        {
            const auto bit = channelBit (channel);
            const bool on = (now & bit) != 0;
            if (on != ((toldStates[static_cast<std::size_t> (note)] & bit) != 0))
                report ({ on, static_cast<juce::int8> (channel), static_cast<juce::int8> (note), on ? 1.0f : 0.0f });
        }
    }
}

void MidiKeyboardState::addListener (Listener* listener)    { listeners.add (listener); }
void MidiKeyboardState::removeListener (Listener* listener) { listeners.remove (listener); }
}
