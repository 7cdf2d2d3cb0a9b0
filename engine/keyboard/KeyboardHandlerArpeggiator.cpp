// The arpeggiator side of the keyboard handler. It keeps no object of its own: it plays
// the latched keys one at a time through note slot 0's state (row 0), one step per
// gate-on of the arpeggiator clock, walking the keys in the Arpeggio order and the
// enabled octave offsets (-1, 0, +1, +2) in the ArpeggioOctDir direction.
//
// arpKey holds the key of the last step (-1 none); with bit 31 set the arpeggiator is
// stopped and waits for keys, the low bits keeping the key at which it stopped, so that
// it resumes from there.

#include "engine/keyboard/KeyboardHandler.h"

#include "model/Numbers.h"

namespace
{
constexpr int octaveBitOfOffsetZero = 3;   // bit k + 3 of the octave mask enables offset k
}

int KeyboardHandler::fold (int p) noexcept
{
    // Octave offsets past the keyboard's ends keep the pitch class.
    if (p < 0)
        return ((p % 12) + 12) % 12;
    if (p > 127)
        return 116 + (p - 128) % 12;
    return p;
}

int KeyboardHandler::lowestOctave() const noexcept
{
    for (int b = 0; b < 8; ++b)
        if (((octaveMask >> b) & 1) != 0)
            return b - octaveBitOfOffsetZero;
    return 0;
}

int KeyboardHandler::highestOctave() const noexcept
{
    for (int b = 7; b >= 0; --b)
        if (((octaveMask >> b) & 1) != 0)
            return b - octaveBitOfOffsetZero;
    return 0;
}

bool KeyboardHandler::octaveUp (int s) noexcept
{
    for (int b = octaveIndex[s] + octaveBitOfOffsetZero + 1; b < 8; ++b)
        if (b >= 0 && ((octaveMask >> b) & 1) != 0)
        {
            octaveIndex[s] = b - octaveBitOfOffsetZero;
            return true;
        }
    return false;
}

bool KeyboardHandler::octaveDown (int s) noexcept
{
    for (int b = octaveIndex[s] + octaveBitOfOffsetZero - 1; b >= 0; --b)
        if (b < 8 && ((octaveMask >> b) & 1) != 0)
        {
            octaveIndex[s] = b - octaveBitOfOffsetZero;
            return true;
        }
    return false;
}

void KeyboardHandler::randomOctave (int s) noexcept
{
    // n + 1 steps to the next enabled offset upward, wrapping at the top: with E offsets
    // enabled this is the (n mod E)-th of them counted from the lowest. Offset 0 is always
    // enabled, so the walk always ends.
    const int n = tessel::Random15::next() & 7;
    int b = -1;
    for (int step = 0; step <= n; ++step)
    {
        do
            b = (b + 1) & 7;
        while (((octaveMask >> b) & 1) == 0);
    }
    octaveIndex[s] = b - octaveBitOfOffsetZero;
}

void KeyboardHandler::resetOctave (int s) noexcept
{
    switch (octaveDirection)
    {
        case OctDown:
            octaveAscending[s] = false;
            octaveIndex[s] = highestOctave();
            break;

        case OctRandom:
            randomOctave (s);
            break;

        default:   // "Up" and "Up/Down"
            octaveAscending[s] = true;
            octaveIndex[s] = lowestOctave();
            break;
    }
}

void KeyboardHandler::advanceOctave (int s) noexcept
{
    // Called when a run through the keys has ended. With the Up/Down arpeggio some ends
    // only turn the run around within the same octave.
    const bool upDownNotes = arpType == ArpUpDown;

    switch (octaveDirection)
    {
        case OctUp:
            if (upDownNotes)
            {
                const bool wasAscending = noteAscending[s];
                noteAscending[s] = ! wasAscending;
                if (wasAscending)
                    return;
            }
            if (! octaveUp (s))
                octaveIndex[s] = lowestOctave();
            return;

        case OctDown:
            if (upDownNotes && noteAscending[s])
            {
                noteAscending[s] = false;
                return;
            }
            if (! octaveDown (s))
                octaveIndex[s] = highestOctave();
            return;

        case OctUpDown:
            if (upDownNotes)
            {
                if (noteAscending[s])
                {
                    if (! octaveUp (s))
                        noteAscending[s] = octaveAscending[s] = false;
                }
                else if (! octaveDown (s))
                {
                    noteAscending[s] = octaveAscending[s] = true;
                }
                return;
            }
            if (octaveAscending[s])
            {
                if (! octaveUp (s))
                {
                    octaveAscending[s] = false;
                    octaveDown (s);
                }
            }
            else if (! octaveDown (s))
            {
                octaveAscending[s] = true;
                octaveUp (s);
            }
            return;

        case OctRandom:
            if (upDownNotes && noteAscending[s])
            {
                noteAscending[s] = false;
                return;
            }
            randomOctave (s);
            return;

        default:
            return;
    }
}

void KeyboardHandler::arpStep (int s, int t) noexcept
{
    if (latchedKeys.isEmpty())
    {
        arpKey[s] |= waitingBit;
        return;
    }

    // A single-slot mode goes on from the pitch its slot sounds.
    int g = arpKey[s];
    if (g < 0)
    {
        if (keyboardMode == Mono)
            g = arpKey[s] = slotPitch[s];
        else if (keyboardMode == Duo)
            g = arpKey[s] = secondPitch[s];
    }

    int x = 0, v = 0, a = 0;

    if (noteAscending[s])
    {
        if (g < 0)
        {
            latchedKeys.getFirst (x, v, a);
            resetOctave (s);
        }
        else if (! latchedKeys.getNext (g, x, v, a))
        {
            // The run has reached its end.
            advanceOctave (s);
            if (arpType == ArpUpDown && ! noteAscending[s])
            {
                if (! latchedKeys.getPrevious (arpKey[s], x, v, a))
                    latchedKeys.getFirst (x, v, a);
                if (x == arpKey[s])
                    advanceOctave (s);   // a single key: nothing to turn around on
            }
            else
            {
                latchedKeys.getFirst (x, v, a);
            }
        }
    }
    else if (arpType == ArpRandom)
    {
        const int c = randomCount[s]++;
        if (c >= latchedKeys.getKeyCount() || pitchOrder == 0)
        {
            advanceOctave (s);
            randomCount[s] = 0;
        }
        latchedKeys.getRandom (x, v, a);
    }
    else
    {
        bool atStart = false;
        if (g < 0)
        {
            latchedKeys.getLast (x, v, a);
            resetOctave (s);
        }
        else if (! latchedKeys.getPrevious (g, x, v, a))
        {
            latchedKeys.getFirst (x, v, a);
            atStart = true;
        }

        if (octaveDirection != OctUpDown && arpType == ArpUpDown)
        {
            // The bottom key is played in the next octave and starts the next upward run.
            int first = 0, fv = 0, fa = 0;
            latchedKeys.getFirst (first, fv, fa);
            if (x == first)
            {
                advanceOctave (s);
                noteAscending[s] = true;
            }
        }
        else if (atStart)
        {
            advanceOctave (s);
            if (arpType == ArpUpDown && noteAscending[s])
                latchedKeys.getNext (arpKey[s], x, v, a);   // reports the last key when none follows
            else
                latchedKeys.getLast (x, v, a);
        }
    }

    const int p = fold (x + 12 * octaveIndex[s]);

    if (x == arpKey[s] && p == arpPitch[s] && arpType != ArpRandom)
        return;

    switch (keyboardMode)
    {
        case Mono:
            startNote (s, Main, p, v, a, t, x);
            if (pending[s])
                phraseGates (s, v, t);
            break;

        case Duo:
            if (rearm[s])
                startNote (s, Main, p, v, a, t, x);
            startNote (s, Second, p, v, 0, t, x);
            if (pending[s] || rearm[s])
                phraseGates (s, v, t);
            break;

        default:
            if (pending[s])
            {
                const int previous = arpKey[s];
                if (previous < 1 || previous > 127)
                {
                    if (pitchToSlot[x] == noSlot)
                        polyNote (p, v, t, x);
                    releaseOthers (p, t);
                }
                else if (const int d = (arpPitch[s] >= 0 && arpPitch[s] < numKeys) ? pitchToSlot[arpPitch[s]] : noSlot; d == noSlot)
                {
                    polyNote (p, v, t, x);
                    releaseOthers (p, t);
                }
                else
                {
                    // The started slot moves to the new pitch without a new gate.
                    startNote (d, Main, p, v, a, t, x);
                    releaseOthers (p, t);
                }
            }
            else if (p != arpPitch[s])
            {
                polyNote (arpPitch[s], -64, t, -1);
                polyNote (p, v, t, x);
            }
            break;
    }

    arpKey[s] = x;
    arpPitch[s] = p;
    pending[s] = false;
    rearm[s] = false;
}

void KeyboardHandler::releaseOthers (int p, int t) noexcept
{
    for (int i = 0; i < slotCount; ++i)
    {
        const int pitch = slotPitch[i];
        if (pitch < 0 || pitch == p || pitch >= numKeys)
            continue;

        const int d = pitchToSlot[pitch];
        if (d == noSlot)
            continue;
        if (slotPitch[d] >= 0)
            clearSlot (d);
        gateOffAmp (d, 64, t);
        gateOffNote (d, 64, t);
    }
}

void KeyboardHandler::startArpeggio (int row, int key, int velocity, int t) noexcept
{
    resetOctave (row);
    const int p = fold (key + 12 * octaveIndex[row]);
    pending[row] = true;

    // A stopped arpeggio resumes from the key at which it stopped.
    arpKey[row] &= ~waitingBit;
    if (arpKey[row] > 127)
        arpKey[row] = key;
    arpPitch[row] = p;

    switch (keyboardMode)
    {
        case Poly:
            polyNote (p, velocity, t, key);
            releaseOthers (p, t);
            break;
        case Mono:
            playInMode (row, p, velocity, t);
            slotKey[row] = key;   // the key behind the pitch, for the hold release
            break;
        default:
            playInMode (row, key, velocity, t);
            break;
    }
}

void KeyboardHandler::stopArpeggio (int row, int velocity, int t) noexcept
{
    // A step that found no keys has already marked the arpeggio as waiting, but its last
    // note may still sound (its key was kept down by a pedal through all-notes-off): it
    // ends here as well.
    const int key = arpKey[row] & ~waitingBit;
    const int pitch = arpPitch[row];
    if (key >= 0 && key < numKeys && pitch >= 0 && pitch < numKeys && pitchToSlot[pitch] != noSlot)
        playInMode (row, pitch, velocity, t);
    arpKey[row] |= waitingBit;
}

void KeyboardHandler::releaseArpeggioOnSwitchOff (int t) noexcept
{
    // In Poly, once the arpeggiator is off, a key's release looks for the slot sounding
    // that key's own pitch. An arpeggiated pitch that is no key's own pitch (an octave
    // offset, or a stopped arpeggio's last note kept by a pedal) would then never be
    // released: let it go now. A key's own pitch sounds on as that key's note.
    if (arpType == ArpOff || keyboardMode != Poly)
        return;

    for (int s = 0; s < numSlots; ++s)
    {
        const int pitch = slotPitch[s];
        if (! isKey (pitch) || latchedKeys.isHeld (pitch) || heldKeys.isHeld (pitch))
            continue;
        clearSlot (s);
        gateOffAmp (s, envelopeVelocity, t);
        gateOffNote (s, envelopeVelocity, t);
    }
}
