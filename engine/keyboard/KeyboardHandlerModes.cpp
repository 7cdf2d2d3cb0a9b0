// The keyboard modes of the keyboard handler: Poly allocates a note slot per pitch over
// the status words of the amplitude section; Mono and Duo play one slot (the row) with
// legato phrases; the Function and UnisonMode events switch between them.

#include "engine/keyboard/KeyboardHandler.h"

#include "engine/events/EventCodes.h"

#include <algorithm>

namespace EventCode = tessel::EventCode;
using tessel::NoteSlotStatus;

namespace
{
// Voices per note slot that each Function would give: Mono, Duo, Poly 4, 8, 12, 16.
constexpr int polyphonyOfFunction[] = { 1, 2, 4, 8, 12, 16 };
constexpr int numFunctions = 6;
}

void KeyboardHandler::playInMode (int row, int key, int velocity, int t) noexcept
{
    switch (keyboardMode)
    {
        case Poly: polyNote (key, velocity, t, key); break;
        case Duo:  duoNote (row, key, velocity, t); break;
        default:   monoNote (row, key, velocity, t); break;
    }
}

void KeyboardHandler::polyNote (int p, int velocity, int t, int key) noexcept
{
    using namespace EventCode;

    if (! isKey (p))
        return;

    if (const int d = pitchToSlot[p]; d != noSlot)
    {
        if (velocity <= 0)
        {
            if (hold && arpType == ArpOff)
                return;
            clearSlot (d);
            gateOffAmp (d, -velocity, t);
            gateOffNote (d, -velocity, t);
            return;
        }

        if (d < slotCount)
        {
            // The pitch sounds already: strike its own slot again.
            startNote (d, Main, p, velocity, 0, t, key);
            if (ampTrigger < 2)
                gateOnAmp (d, velocity, t, false);
            if (noteTrigger < 2)
                gateOnNote (d, velocity, t, false);
            return;
        }

        // Left over from a larger polyphony: let it go and find a slot in range.
        clearSlot (d);
        gateOffAmp (d, envelopeVelocity, t);
        gateOffNote (d, envelopeVelocity, t);
    }
    else if (velocity <= 0)
    {
        return;
    }

    int slot = -1;
    for (int w = NoteSlotStatus::Idle; w <= NoteSlotStatus::Decay && slot < 0; ++w)
        slot = chooseSlot (status != nullptr ? status->word[w] : 0u);
    if (slot < 0)
        slot = 0;

    startNote (slot, Main, p, velocity, 0, t, key);

    const int value = static_cast<int> (slotMask (slot) | (static_cast<std::uint32_t> (velocity) & 0xFFFFu));
    if (ampTrigger == 0)
    {
        triggered |= 1 << slot;
        pushAmp (EnvelopeGateOn, value, t);
    }
    else if (ampTrigger == 1)
    {
        gateOnAmp (slot, velocity, t, true);
    }

    if (noteTrigger == 0)
        pushNote (EnvelopeGateOn, value, t);
    else if (noteTrigger == 1)
        gateOnNote (slot, velocity, t, true);
}

int KeyboardHandler::chooseSlot (std::uint32_t mask) const noexcept
{
    // Among the candidates (slots in use, lowest first) the quietest wins. A slot without
    // a key, once one is chosen, may only give way to another slot without a key.
    int chosen = -1;
    float chosenLevel = 10000.0f;
    bool keyedPhase = true;

    for (int c = 0; c < slotCount; ++c)
    {
        if (((mask >> c) & 1u) == 0)
            continue;

        const float level = levels != nullptr ? levels[c] : 0.0f;

        if (chosen < 0)
        {
            // The first candidate is taken outright; its own key decides the phase.
            chosen = c;
            chosenLevel = level;
            keyedPhase = slotKey[c] >= 0;
            continue;
        }

        const int chosenKey = slotKey[chosen];
        if (keyedPhase)
        {
            if (chosenKey < 0)
            {
                keyedPhase = false;
                chosen = c;
                chosenLevel = level;
            }
            else if (level < chosenLevel)
            {
                chosen = c;
                chosenLevel = level;
            }
        }
        else if (chosenKey < 0 && level < chosenLevel)
        {
            chosen = c;
            chosenLevel = level;
        }
    }
    return chosen;
}

void KeyboardHandler::phraseGates (int s, int v, int t) noexcept
{
    if (ampTrigger < 2)
        gateOnAmp (s, v, t, false);
    if (noteTrigger < 2)
        gateOnNote (s, v, t, false);
}

void KeyboardHandler::legatoGates (int s, int v, int t) noexcept
{
    // "Single" stays legato unless the legato pedal asks for new gates; "Mult" the other
    // way round.
    if ((ampTrigger ^ legato) == 1)
        gateOnAmp (s, v, t, false);
    if ((noteTrigger ^ legato) == 1)
        gateOnNote (s, v, t, false);
}

void KeyboardHandler::monoNote (int s, int k, int v, int t) noexcept
{
    if (v > 0)
    {
        if (phraseKey[s] == -1)
        {
            pushNote (EventCode::PhraseStart, s, t);
            phraseGates (s, v, t);
            phraseKey[s] = k;
        }
        else
        {
            legatoGates (s, v, t);
        }
        startNote (s, Main, k, v, 0, t, k);
        return;
    }

    if (k != slotPitch[s] || arpType != ArpOff)
    {
        if (! heldKeys.isEmpty())
            return;
        if (! hold)
        {
            gateOffAmp (s, -v, t);
            gateOffNote (s, -v, t);
            clearSlot (s);
        }
    }
    else if (! heldKeys.isEmpty())
    {
        // Back to the oldest key still down, not the newest.
        int x = 0, xv = 0, xa = 0;
        heldKeys.getFirst (x, xv, xa);
        legatoGates (s, xv, t);
        startNote (s, Main, x, xv, xa, t, x);
        phraseKey[s] = x;
        return;
    }
    else if (! hold)
    {
        gateOffAmp (s, -v, t);
        gateOffNote (s, -v, t);
        clearSlot (s);
    }

    phraseKey[s] = -1;
}

void KeyboardHandler::duoNote (int s, int k, int v, int t) noexcept
{
    if (v > 0)
    {
        if (phraseKey[s] == -1)
        {
            phraseKey[s] = k;
            pushNote (EventCode::PhraseStart, s, t);
            phraseGates (s, v, t);
            startNote (s, Main, k, v, 0, t, k);
            if (heldKeys.getKeyCount() == 1 && heldKeys.isHeld (k))
                startNote (s, Second, k, v, 0, t, k);
        }
        else
        {
            legatoGates (s, v, t);
            if (arpType == ArpOff)
                startNote (s, Second, k, v, 0, t, k);
        }
        return;
    }

    int which = Second;
    int remaining = slotPitch[s];
    if (k == slotPitch[s])
    {
        which = k == secondPitch[s] ? Both : Main;
        remaining = k == secondPitch[s] ? k : secondPitch[s];
    }

    if (heldKeys.isEmpty())
    {
        if (! hold)
        {
            gateOffAmp (s, -v, t);
            clearSlot (s);
            secondPitch[s] = -1;
            gateOffNote (s, -v, t);
        }
        phraseKey[s] = -1;
        return;
    }

    // A slot that sounds nothing has nothing to hand over: without this, a pedal's
    // note-off replayed in a row Duo does not play (or a key held across a switch into
    // Duo) would start a note.
    if (hold || slotPitch[s] < 0)
        return;

    if ((which & Main) != 0)
        clearSlot (s);
    if ((which & Second) != 0)
        secondPitch[s] = -1;

    // The oldest key down takes over, unless it already sounds as the other pitch.
    int x = 0, xv = 0, xa = 0;
    heldKeys.getFirst (x, xv, xa);
    if (x == remaining)
        heldKeys.getNext (x, x, xv, xa);   // reports the newest key when none follows

    legatoGates (s, xv, t);
    // The slot records the key that now produces its pitch, so that Hold can find it.
    startNote (s, which, x, xv, xa, t, x);
}

void KeyboardHandler::clearSecondPitches() noexcept
{
    for (int s = 0; s < numSlots; ++s)
        secondPitch[s] = -1;
}

void KeyboardHandler::setFunction (int f, int t) noexcept
{
    using namespace EventCode;

    function = std::clamp (f, 0, numFunctions - 1);
    const int mode = unisonMode == 1 ? 0 : function;   // unison "Mono" plays one slot
    const int previous = keyboardMode;

    for (int s = 0; s < numSlots; ++s)
        pending[s] = true;

    // Poly keeps no phrases: the single-slot modes start afresh, so that their first key
    // opens its gates (a phrase left over from before would be taken as legato).
    if (previous == Poly && mode <= 1)
        for (int s = 0; s < numSlots; ++s)
            phraseKey[s] = -1;

    if (mode == 0)
    {
        if (previous == Duo)
            clearSecondPitches();
        if (previous == Poly)
            releaseSlots (0, t);
        keyboardMode = Mono;
        pushNote (DuoMode, 0, t);
        pushNote (VoicesPerNote, unisonMode * 256 + polyphonyOfFunction[function], t);
        slotCount = 1;
        return;
    }

    if (mode == 1)
    {
        if (previous != Duo)
            clearSecondPitches();
        if (previous == Poly)
            releaseSlots (0, t);
        keyboardMode = Duo;
        pushNote (DuoMode, 1, t);
        pushNote (VoicesPerNote, unisonMode * 256, t);
        slotCount = 1;
        return;
    }

    const int n = polyphonyOfFunction[mode];
    const bool fromSingleSlotArpeggio = previous != Poly && arpType != ArpOff;
    if (previous == Duo)
        clearSecondPitches();
    if (fromSingleSlotArpeggio)
        releaseSlots (0, t);
    else if (n < numSlots)
        releaseSlots (n, t);

    keyboardMode = Poly;
    pushNote (DuoMode, 0, t);
    pushNote (VoicesPerNote, unisonMode * 256 + n, t);
    slotCount = n;
}
