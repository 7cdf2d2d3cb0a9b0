#include "processor/model/MidiKeyboardState.h"

#include <cmath>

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

void MidiKeyboardState::appendPending (const juce::MidiMessage& message)
{
    const auto now = clock();

    // A queue that no block has emptied for twelve days (a host that stopped calling us)
    // holds nothing worth playing; restarting the stamps keeps them within an int.
    if (eventsToAdd.isEmpty() || now - epoch > (1u << 30))
    {
        eventsToAdd.clear();
        epoch = now;
    }

    // Unsigned difference: correct across the counter's wrap.
    const auto time = static_cast<int> (now - epoch);
    eventsToAdd.addEvent (message, time);

    // Screen notes that no block has collected for half a second are stale.
    const auto oldest = time - pendingWindowMs;
    if (eventsToAdd.getFirstEventTime() < oldest)
        eventsToAdd.clear (eventsToAdd.getFirstEventTime(), oldest - eventsToAdd.getFirstEventTime());
}

void MidiKeyboardState::noteOn (int channel, int note, float velocity)
{
    const juce::ScopedLock sl (lock);
    if (! isValidNote (note))
        return;

    const auto velocityByte = static_cast<juce::uint8> (juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f)));
    const juce::uint8 bytes[] = { static_cast<juce::uint8> (0x90 + statusChannel (channel)),
                                  static_cast<juce::uint8> (note), velocityByte };
    appendPending (juce::MidiMessage (bytes, 3));
    noteOnInternal (channel, note, velocity);
}

void MidiKeyboardState::noteOff (int channel, int note, float velocity)
{
    const juce::ScopedLock sl (lock);
    if (! isValidNote (note) || ! isNoteOn (channel, note))
        return;

    const juce::uint8 bytes[] = { static_cast<juce::uint8> (0x80 + statusChannel (channel)),
                                  static_cast<juce::uint8> (note), 0 };
    appendPending (juce::MidiMessage (bytes, 3));
    noteOffInternal (channel, note, velocity);
}

void MidiKeyboardState::noteOnInternal (int channel, int note, float velocity)
{
    const auto bit = channelBit (channel);
    if (! isValidNote (note) || bit == 0 || (noteStates[note].load() & bit) != 0)
        return;

    noteStates[note].fetch_or (bit);
    listeners.call ([&] (Listener& l) { l.handleNoteOn (this, channel, note, velocity); });
}

void MidiKeyboardState::noteOffInternal (int channel, int note, float velocity)
{
    const auto bit = channelBit (channel);
    if (! isValidNote (note) || bit == 0 || (noteStates[note].load() & bit) == 0)
        return;

    noteStates[note].fetch_and (static_cast<juce::uint16> (~bit));
    listeners.call ([&] (Listener& l) { l.handleNoteOff (this, channel, note, velocity); });
}

bool MidiKeyboardState::isNoteOn (int channel, int note) const noexcept
{
    return isValidNote (note) && (noteStates[note].load() & channelBit (channel)) != 0;
}

bool MidiKeyboardState::isNoteOnForChannels (int channelMask, int note) const noexcept
{
    return isValidNote (note) && (noteStates[note].load() & channelMask) != 0;
}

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
    const juce::ScopedLock sl (lock);

    // Only note-ons, note-offs and controllers (all-notes-off) concern the keys. The
    // status byte decides before a message is built: a message longer than a few bytes
    // (SysEx) would be copied to the heap.
    for (const auto metadata : buffer)
    {
        const int kind = metadata.numBytes >= 3 ? (metadata.data[0] & 0xF0) : 0;
        if (kind == 0x80 || kind == 0x90 || kind == 0xB0)
            processNextMidiEvent (juce::MidiMessage (metadata.data, 3, metadata.samplePosition));
    }

    if (injectIndirectEvents && ! eventsToAdd.isEmpty() && numSamples > 0)
    {
        const auto first = eventsToAdd.getFirstEventTime();
        const auto last = eventsToAdd.getLastEventTime();
        const double scale = numSamples / static_cast<double> (last + 1 - first);

        for (const auto metadata : eventsToAdd)
        {
            // Halves round to even, as the hardware rounding mode does.
            const auto position = static_cast<int> (std::nearbyint ((metadata.samplePosition - first) * scale));
            buffer.addEvent (metadata.data, metadata.numBytes,
                             startSample + juce::jlimit (0, numSamples - 1, position));
        }
    }

    eventsToAdd.clear();
}

void MidiKeyboardState::addListener (Listener* listener)    { listeners.add (listener); }
void MidiKeyboardState::removeListener (Listener* listener) { listeners.remove (listener); }
}
