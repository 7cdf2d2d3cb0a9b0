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
#include "model/keys/ChordMemory.h"

#include <algorithm>
#include <iterator>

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
    return tessel::ChordScales::fitToKey (chordKey, pitch);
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
        std::fill (std::begin (singleNotes), std::end (singleNotes), false);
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
            voice.order = chordKeys.getOrderMode();

            int key = root, kv = rv, ka = ra;
            for (bool found = true; found && voice.count < numKeys; found = chordKeys.getNext (key, key, kv, ka))
            {
                voice.pitches[voice.count] = static_cast<std::uint8_t> (key);
                voice.velocities[voice.count] = static_cast<std::uint8_t> (std::clamp (kv, 0, 127));
                ++voice.count;
            }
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
    voice.order = chordKeys.getOrderMode();
}

void KeyboardHandler::chordNote (int row, int key, int v, int t) noexcept
{
    if (v <= 0)
    {
        // The chord of this key, in whichever mode it was played.
        for (int i = 0; i < numChordVoices; ++i)
            if (chordVoices[i].busy && chordVoices[i].key == key)
            {
                releaseChord (row, i, v, t);

                // The key's own note from before it played the chord (it was down when
                // chord memory came on) ends with it, unless a chord sounds that pitch.
                if (isKey (key) && heldKeys.isHeld (key) && ! chordSounds (key))
                    noteForRow (row, key, v, t);
                return;
            }

        // A single note of "Classic" ends as one, also after a switch to "Stacked"; so
        // does a key that was down before chord memory came on.
        if (isKey (key) && (singleNotes[key] || heldKeys.isHeld (key)))
        {
            singleNotes[key] = false;
            noteForRow (row, key, v, t);
            return;
        }

        if (chordMode != stacked)
            noteForRow (row, key, v, t);
        return;
    }

    // A key that sounds as a single note of "Classic" is struck again as a chord: its
    // single note ends first.
    if (isKey (key) && singleNotes[key])
    {
        singleNotes[key] = false;
        noteForRow (row, key, 0, t);
    }

    // A key that already plays a chord (in either mode) strikes that chord again:
    // "Stacked" lets go of it first, as when it steals a chord; "Classic" strikes it anew.
    for (int i = 0; i < numChordVoices; ++i)
        if (chordVoices[i].busy && chordVoices[i].key == key)
        {
            if (chordMode == stacked)
            {
                releaseChord (row, i, 0, t);
                takeChordVoice (i, key);
                playChord (row, i, v, t);
            }
            else
            {
                restrikeChord (row, i, key, v, t);
            }
            return;
        }

    if (chordMode == stacked)
    {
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
    if (! voice.busy || voice.key == key)
    {
        restrikeChord (row, 0, key, v, t);
        return;
    }

    // Any other key plays a single note.
    if (isKey (key))
        singleNotes[key] = true;
    noteForRow (row, key, v, t);
}

bool KeyboardHandler::chordSounds (int pitch) const noexcept
{
    for (const auto& voice : chordVoices)
        if (voice.busy && std::find (voice.pitches, voice.pitches + voice.count, pitch) != voice.pitches + voice.count)
            return true;
    return false;
}

void KeyboardHandler::restrikeChord (int row, int i, int key, int v, int t) noexcept
{
    // The new play strikes its pitches anew; what an earlier play of the voice sounded
    // and the new one does not (the chord, its key or its order changed) is let go.
    auto& voice = chordVoices[i];
    const ChordVoice before = voice;
    takeChordVoice (i, key);
    playChord (row, i, v, t);
    for (int n = 0; n < before.count; ++n)
        if (std::find (voice.pitches, voice.pitches + voice.count, before.pitches[n]) == voice.pitches + voice.count)
            noteForRow (before.row, before.pitches[n], 0, t);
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
    voice.row = row;
    voice.count = 0;

    const auto remember = [&voice] (int pitch, int stored)
    {
        if (voice.count < numKeys)
        {
            voice.pitches[voice.count] = static_cast<std::uint8_t> (pitch);
            voice.velocities[voice.count] = static_cast<std::uint8_t> (std::clamp (stored, 0, 127));
            ++voice.count;
        }
    };

    int y = 0, stored = 0, aftertouch = 0;
    if (! chordKeys.getFirst (y, stored, aftertouch))
    {
        noteForRow (row, voice.key, v, t);
        if (v > 0 && isKey (voice.key))
            remember (voice.key, 64);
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
            const int fitted = fitToKey (pitch);
            chordNoteOut (row, fitted, w, t);
            if (w > 0 && isKey (fitted))
                remember (fitted, stored);
        }

        if (! chordKeys.getNext (y, y, stored, aftertouch))
            break;
    }
}

void KeyboardHandler::releaseChord (int, int i, int v, int t) noexcept
{
    // Lets go of what the voice's last play sounded, on the row it sounded on; with a
    // velocity of 0 (a stolen voice) each note-off carries its note's own velocity.
    auto& voice = chordVoices[i];
    const int release = std::min (v, 0);
    for (int n = 0; n < voice.count; ++n)
    {
        const int e = release * voice.velocities[n];
        const int w = e < -8128 ? -127 : (e >> 6);
        noteForRow (voice.row, voice.pitches[n], w, t);
    }

    voice.count = 0;
    voice.busy = false;
    voice.key = -1;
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
