// The chord-memory side of the keyboard handler. With ChordMemory on, a key plays the
// stored chord transposed so that its root (the lowest key in pitch order, the first
// pressed in play order) lands on the key; each note can be fitted into the ChordKey
// scale. "Classic" plays one chord at a time (voice 0) while other keys play single
// notes; "Stacked" plays up to four chords and steals the one between the lowest and
// the highest when a fifth comes.
//
// Chord notes go through noteForRow like played keys, so hold, the pedals, the
// arpeggiator and the keyboard modes act on them. Notes that a transposition carries
// outside 0..127 are dropped: every key table here has 128 entries.
//
// The chord itself belongs to the chord memory, edited on the message thread. This side
// works on its own copy, taken from the memory's snapshot when a patch change asks for
// it; a chord captured here is handed back through the memory's ring.

#include "engine/keyboard/KeyboardHandler.h"

#include "engine/keyboard/ChordScales.h"
#include "processor/model/keys/ChordMemory.h"

#include <algorithm>

namespace
{
constexpr int numChordVoices = 4;
constexpr int stacked = 1;
}

void KeyboardHandler::reloadChords() noexcept
{
    chordMemory.readInto (chordKeys);
}

int KeyboardHandler::fitToKey (int pitch) const noexcept
{
    return ChordScales::fitToKey (chordKey, pitch);
}

void KeyboardHandler::setChordMemory (int v, int t) noexcept
{
    if (v != 1)
    {
        chordOn = false;
        for (int i = 0; i < numChordVoices; ++i)
            if (chordVoices[i].key >= 0)
                releaseChord (0, i, -64, t);
        for (auto& voice : chordVoices)
            voice = ChordVoice {};
        return;
    }

    if (patchLoading)
    {
        // The chord comes with the patch.
        allNotesOff (t);
        chordOn = true;
        return;
    }

    if (chordOn)
        return;

    if (! latchedKeys.isEmpty())
    {
        // Capture: the latched keys become the chord, in the order they were pressed.
        chordKeys.copyFrom (latchedKeys);
        chordMemory.submitCapture (chordKeys);

        auto& voice = chordVoices[0];
        voice = ChordVoice {};
        if (! hold)
        {
            // The keys already sounding count as the chord played at its root.
            int root = 0, rv = 0, ra = 0;
            chordKeys.getFirst (root, rv, ra);
            voice.busy = true;
            voice.key = root;
            voice.offset = 0;
            voice.order = pitchOrder;
        }
    }

    if (hold)
    {
        hold = false;
        holdRelease (t);
    }

    chordOn = true;
}

void KeyboardHandler::takeChordVoice (int i, int key) noexcept
{
    auto& voice = chordVoices[i];
    voice.busy = true;
    voice.key = key;
    voice.order = pitchOrder;
}

void KeyboardHandler::chordNote (int row, int key, int v, int t) noexcept
{
    if (chordMode == stacked)
    {
        if (v <= 0)
        {
            for (int i = 0; i < numChordVoices; ++i)
                if (chordVoices[i].busy && chordVoices[i].key == key)
                {
                    releaseChord (row, i, v, t);
                    return;
                }
            return;
        }

        int voice = -1;
        for (int i = 0; i < numChordVoices && voice < 0; ++i)
            if (! chordVoices[i].busy)
                voice = i;

        if (voice < 0)
        {
            // Stolen: each note-off carries the velocity its note was played with.
            voice = chooseChordVoice (key);
            releaseChord (row, voice, 0, t);
        }

        takeChordVoice (voice, key);
        playChord (row, voice, v, t);
        return;
    }

    auto& voice = chordVoices[0];
    if (v > 0 && (! voice.busy || voice.key == key))
    {
        takeChordVoice (0, key);
        playChord (row, 0, v, t);
        return;
    }

    if (v <= 0 && voice.busy && voice.key == key)
    {
        releaseChord (row, 0, v, t);
        return;
    }

    // Any other key plays a single note.
    noteForRow (row, key, v, t);
}

int KeyboardHandler::chooseChordVoice (int key) const noexcept
{
    int lowest = 0;
    int highest = 0;
    for (int i = 1; i < numChordVoices; ++i)
    {
        if (chordVoices[i].key < chordVoices[lowest].key)
            lowest = i;
        if (chordVoices[i].key > chordVoices[highest].key)
            highest = i;
    }
    if (highest == lowest)
        highest = -1;

    for (int i = 0; i < numChordVoices; ++i)
        if (chordVoices[i].key == key)
            return i;

    // The chords on the lowest and the highest keys keep sounding.
    for (int i = 0; i < numChordVoices; ++i)
        if (i != lowest && i != highest)
            return i;

    return highest >= 0 ? highest : lowest;
}

void KeyboardHandler::chordNoteOut (int row, int pitch, int velocity, int t) noexcept
{
    if (pitch >= 0 && pitch < numKeys)
        noteForRow (row, pitch, velocity, t);
}

void KeyboardHandler::playChord (int row, int i, int v, int t) noexcept
{
    auto& voice = chordVoices[i];

    int y = 0, stored = 0, aftertouch = 0;
    if (! chordKeys.getFirst (y, stored, aftertouch))
    {
        noteForRow (row, voice.key, v, t);
        return;
    }

    voice.offset = voice.key - y;

    for (int guard = 0; guard < numKeys; ++guard)
    {
        // Velocity v x stored / 64, at most 127; a product below 64 gives 0, a note-off.
        const int e = v * stored;
        const int w = e >= 8192 ? 127 : (e < -8128 ? -127 : (e >> 6));

        const int pitch = voice.offset + y;
        if (pitch >= 0 && pitch < numKeys)
        {
            // A release also lets go of the unfitted pitch.
            if (e < 0)
                noteForRow (row, pitch, w, t);
            chordNoteOut (row, fitToKey (pitch), w, t);
        }

        if (! chordKeys.getNext (y, y, stored, aftertouch))
            break;
    }
}

void KeyboardHandler::releaseChord (int row, int i, int v, int t) noexcept
{
    const int orderWas = chordKeys.getOrderMode();
    chordKeys.setOrderMode (chordVoices[i].order);
    playChord (row, i, std::min (v, 0), t);
    chordKeys.setOrderMode (orderWas);

    chordVoices[i].busy = false;
    chordVoices[i].key = -1;
}

void KeyboardHandler::chordPressure (int row, int key, int p, int t) noexcept
{
    int i = 0;
    while (i < numChordVoices && chordVoices[i].key != key)
        ++i;
    if (i == numChordVoices)
        return;   // the key plays no chord

    auto& voice = chordVoices[i];

    int y = 0, stored = 0, aftertouch = 0;
    if (! chordKeys.getFirst (y, stored, aftertouch))
    {
        keyPressure (row, voice.key, p, t);
        return;
    }

    voice.offset = key - y;

    for (int guard = 0; guard < numKeys; ++guard)
    {
        const int pitch = voice.offset + y;
        if (pitch >= 0 && pitch < numKeys)
        {
            const int fitted = fitToKey (pitch);
            if (fitted >= 0 && fitted < numKeys)
                keyPressure (row, fitted, std::min (p + aftertouch, 127), t);
        }

        if (! chordKeys.getNext (y, y, stored, aftertouch))
            break;
    }
}
