#include "engine/keyboard/KeyboardHandler.h"

#include "engine/events/EventCodes.h"
#include "processor/model/keys/ChordMemory.h"

#include <algorithm>

namespace
{
constexpr int envelopeVelocity = 64;   // gates that carry no player's velocity

// Voices per note slot that each Function would give: Mono, Duo, Poly 4, 8, 12, 16.
constexpr int polyphonyOfFunction[] = { 1, 2, 4, 8, 12, 16 };
constexpr int numFunctions = 6;

// (amplifier, note-slot envelopes) trigger modes of each Triggering choice:
// "Single", "Mult", "Rpt 1", "Rpt 2", "Rpt 1+2".
constexpr int triggerModes[][2] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 } };

constexpr bool isKey (int key) noexcept { return key >= 0 && key < KeyboardDescriptor::numKeys; }
}

KeyboardHandler::KeyboardHandler (Queue& kq, Queue& nq, Queue& aq, ChordMemory& memory)
    : keyboardQueue (kq), noteQueue (nq), amplifierQueue (aq), chordMemory (memory)
{
    heldKeys.clear();
    latchedKeys.clear();
    chordKeys.clear();
    latchedKeys.setOrderMode (pitchOrder);

    for (int s = 0; s < numSlots; ++s)
    {
        slotPitch[s] = -1;
        arpKey[s] = -1;
        arpPitch[s] = -1;
    }

    reset();
    reloadChords();
}

void KeyboardHandler::prepare() noexcept
{
    reset();
    reloadChords();
}

void KeyboardHandler::reset() noexcept
{
    releaseSlots (0, 0);
    std::fill (std::begin (pitchToSlot), std::end (pitchToSlot), noSlot);

    for (int s = 0; s < numSlots; ++s)
    {
        phraseKey[s] = -1;
        slotPitch[s] = -1;
        slotKey[s] = -1;
        lastPitch[s] = -1;
        secondPitch[s] = -1;
        secondKey[s] = -1;
        arpKey[s] = -1;
        arpPitch[s] = -1;
        randomCount[s] = 0;
    }

    heldKeys.clear();
    latchedKeys.clear();
    slotsWithNotes = 0;
    std::fill (&sustainMarks[0][0], &sustainMarks[0][0] + sizeof (sustainMarks), std::uint8_t (0));
    std::fill (&sostenutoMarks[0][0], &sostenutoMarks[0][0] + sizeof (sostenutoMarks), std::uint8_t (0));
    sustain = false;
    sostenuto = false;
    legato = 0;
    velocityScale = 256;
}

int KeyboardHandler::processEvents (NoteSlotStatus& statusRecord, const NoteSlotLevels& slotLevels, int blockPhase) noexcept
{
    status = &statusRecord;
    levels = slotLevels.level;

    // A slot that still holds a note is not free, even when its voices went silent.
    const std::uint32_t silentWithNotes = status->word[NoteSlotStatus::Idle] & slotsWithNotes;
    status->word[NoteSlotStatus::TakenThisBlock] |= silentWithNotes;
    status->word[NoteSlotStatus::Idle] &= ~silentWithNotes;

    triggered = 0;
    phase = blockPhase;

    for (;;)
    {
        const VoiceEvent e = keyboardQueue.pop();
        if (e.code < 0 || e.time == -1)
            break;
        handleEvent (e.code, e.value.i, e.time);
    }

    status = nullptr;
    levels = nullptr;
    return triggered;
}

//==============================================================================
void KeyboardHandler::handleEvent (int code, int v, int t) noexcept
{
    using namespace EventCode;

    switch (family (code))
    {
        case 0:
            break;

        case family (MidiNote):
            routeNote (code, v, t);
            return;

        case family (ModWheel):
            pushNote (VoiceModWheel, static_cast<int> ((static_cast<std::uint32_t> (v) & 0xFFFFu) | 0xFFFF0000u), t);
            return;

        case family (Expression):
        case family (ChannelPressure):
        {
            // Mono and Duo give each MIDI channel its own note slot; Poly shares them all.
            const std::uint32_t mask = keyboardMode == Poly ? 0xFFFF0000u : slotMask (channelOf (code) & 15);
            const int out = family (code) == family (Expression) ? NoteExpression : NoteChannelPressure;
            pushNote (out, static_cast<int> ((static_cast<std::uint32_t> (v) & 0xFFFFu) | mask), t);
            return;
        }

        case family (PolyPressure):
        {
            const int row = channelOf (code) & 15;
            if (chordOn)
                chordPressure (row, noteOf (code), v, t);
            else
                keyPressure (row, noteOf (code), v, t);
            return;
        }

        default:
            return;
    }

    switch (code)
    {
        case ParamIndex::Triggering:     setTriggering (v); break;
        case ParamIndex::Function:       setFunction (v, t); break;
        case ParamIndex::Arpeggio:       setArpeggio (v, t); break;
        case ParamIndex::ArpeggioOctDir: octaveDirection = std::clamp (v, 0, 3) + 1; break;
        case ParamIndex::ArpeggioOctM1:  octaveMask = static_cast<std::uint8_t> (v != 0 ? (octaveMask | 0x04) : (octaveMask & ~0x04)); break;
        case ParamIndex::ArpeggioOctP1:  octaveMask = static_cast<std::uint8_t> (v != 0 ? (octaveMask | 0x10) : (octaveMask & ~0x10)); break;
        case ParamIndex::ArpeggioOctP2:  octaveMask = static_cast<std::uint8_t> (v != 0 ? (octaveMask | 0x20) : (octaveMask & ~0x20)); break;
        case ParamIndex::ArpeggioOrder:  setOrder (v); break;
        case ParamIndex::KeyboardHold:   setHold (v, t); break;
        case ParamIndex::ChordMemory:    setChordMemory (v, t); break;
        case ParamIndex::UnisonMode:     unisonMode = v; setFunction (function, t); break;
        case ParamIndex::ChordKey:       chordKey = v; allNotesOff (t); break;
        case ParamIndex::ChordMode:      chordMode = v; break;

        case AllNotesOff:     allNotesOff (t); break;
        case ClockGateOn:     clockGate (true, v, t); break;
        case ClockGateOff:    clockGate (false, v, t); break;
        case SustainPedal:    sustainPedal (v != 0, t); break;
        case SostenutoPedal:  sostenutoPedal (v != 0, t); break;
        case SoftPedal:       velocityScale = v != 0 ? softScale : 256; break;
        case LegatoPedal:     legato = v; break;
        case PatchLoading:    setPatchLoading (v); break;
        case ChordMemoryReload: reloadChords(); break;

        case PortamentoPedal:
            pushNoteAtSubBlock (PortamentoPedal, v, t >> 5);
            break;

        case Hold2Pedal:
            pushAmp (Hold2Pedal, v, t);
            pushNoteAtSubBlock (Hold2Pedal, v, t >> 5);
            break;

        default:
            break;
    }
}

void KeyboardHandler::routeNote (int code, int v, int t) noexcept
{
    // Channels keep their own pedal rows only in plain Poly; the arpeggiator and the
    // single-slot modes see one keyboard.
    const int row = (keyboardMode == Poly && arpType == ArpOff) ? (EventCode::channelOf (code) & 15) : 0;
    const int key = EventCode::noteOf (code);
    const int velocity = (v * velocityScale) >> 8;

    if (chordOn)
        chordNote (row, key, velocity, t);
    else
        noteForRow (row, key, velocity, t);
}

void KeyboardHandler::setTriggering (int v) noexcept
{
    if (v < 0 || v >= static_cast<int> (std::size (triggerModes)))
        return;
    ampTrigger = triggerModes[v][0];
    noteTrigger = triggerModes[v][1];
}

void KeyboardHandler::setArpeggio (int v, int t) noexcept
{
    if (v == ArpOff)
        releaseArpeggioOnSwitchOff (t);

    arpType = v;
    for (int s = 0; s < numSlots; ++s)
    {
        pending[s] = true;
        noteAscending[s] = (v & 1) != 0;
        if (v == ArpOff)
        {
            arpKey[s] = -1;
            arpPitch[s] = -1;
        }
    }
}

void KeyboardHandler::setOrder (int v) noexcept
{
    pitchOrder = v == 0 ? KeyboardDescriptor::PitchOrder : KeyboardDescriptor::PressOrder;
    if (! patchLoading)
        chordKeys.setOrderMode (pitchOrder);
    latchedKeys.setOrderMode (pitchOrder);
}

void KeyboardHandler::setHold (int v, int t) noexcept
{
    const bool wasOn = hold;
    hold = v == 1;

    // Only a switch from on to off lets go of the latched keys: a repeated "off" (a patch
    // that sets Hold off again) must not forget the keys an arpeggio is playing.
    if (wasOn && ! hold)
        holdRelease (t);
}

void KeyboardHandler::clockGate (bool on, int clock, int t) noexcept
{
    using namespace EventCode;

    if (clock != 0)
    {
        if (on && arpType != ArpOff)
            arpStep (0, t);
        return;
    }

    if (slotsWithNotes == 0)
        return;

    const int value = static_cast<int> ((slotsWithNotes << 16) | envelopeVelocity);
    const int code = on ? EnvelopeGateOn : EnvelopeGateOff;

    if (ampTrigger == 2)
    {
        if (on)
            triggered |= static_cast<int> (slotsWithNotes);
        pushAmp (code, value, t);
    }
    if (noteTrigger == 2)
        pushNote (code, value, t);
}

void KeyboardHandler::sustainPedal (bool down, int t) noexcept
{
    if (down)
    {
        sustain = true;
        return;
    }

    sustain = false;
    for (int row = 0; row < numRows; ++row)
        for (int key = 0; key < numKeys; ++key)
            if (const int mark = sustainMarks[row][key]; mark != 0)
            {
                sustainMarks[row][key] = 0;
                noteForRow (row, key, -mark, t);
            }
}

void KeyboardHandler::sostenutoPedal (bool down, int t) noexcept
{
    if (down)
    {
        sostenuto = true;
        for (int key = 0; key < numKeys; ++key)
            if (heldKeys.isHeld (key))
                for (int row = 0; row < numRows; ++row)
                    sostenutoMarks[row][key] = 64;
        return;
    }

    sostenuto = false;
    for (int row = 0; row < numRows; ++row)
        for (int key = 0; key < numKeys; ++key)
        {
            const int mark = sostenutoMarks[row][key];
            if (mark == 0)
                continue;

            // Keys still down keep sounding as ordinary held keys. Their marks go too: a
            // mark left behind would swallow the key's next note-on under a later press
            // of the pedal, although nothing would be sounding then.
            sostenutoMarks[row][key] = 0;
            if ((mark & 0x80) != 0)
                noteForRow (row, key, -(mark & 0x7F), t);
        }
}

void KeyboardHandler::setPatchLoading (int v) noexcept
{
    patchLoading = v != 0;

    // The chord arrives with the patch, after the reload request that comes before it.
    if (! patchLoading)
        reloadChords();
}

//==============================================================================
void KeyboardHandler::noteForRow (int row, int key, int velocity, int t) noexcept
{
    if (velocity > 0)
    {
        if (! isKey (key))
            return;

        auto& sostenutoMark = sostenutoMarks[row][key];
        if (sostenuto && sostenutoMark != 0)
        {
            sostenutoMark &= 0x7F;   // struck again: it was sounding all along
            return;
        }

        if (heldKeys.isEmpty() && hold)
            startHoldGroup (row, t);

        latchedKeys.addNote (key, velocity, 0);
        heldKeys.addNote (key, velocity, 0);

        if (arpKey[row] < 0)
        {
            if (arpType == ArpOff)
                playInMode (row, key, velocity, t);
            else
                startArpeggio (row, key, velocity, t);
            return;
        }

        if (keyboardMode != Poly)
            playInMode (row, key, velocity, t);
        return;
    }

    if (heldKeys.isHeld (key))
    {
        if (velocity == 0)
            velocity = -heldKeys.getVelocity (key);

        if (sustain)
        {
            sustainMarks[row][key] = static_cast<std::uint8_t> (-velocity);
            return;
        }

        if (sostenuto && sostenutoMarks[row][key] != 0)
        {
            sostenutoMarks[row][key] |= 0x80;
            return;
        }

        heldKeys.removeNote (key);
        if (! hold)
        {
            latchedKeys.removeNote (key);
            if (latchedKeys.isEmpty() && arpType != ArpOff)
            {
                stopArpeggio (row, velocity, t);
            }
            else if (keyboardMode == Poly && pitchToSlot[key] != noSlot)
            {
                if (arpType != ArpOff && key == arpKey[row])
                {
                    pending[row] = true;   // the next step moves the arpeggio's slot
                    return;
                }
                polyNote (key, velocity, t, key);
                return;
            }
        }
    }

    if (! (arpType != ArpOff && keyboardMode == Poly))
        playInMode (row, key, velocity, t);
}

void KeyboardHandler::startHoldGroup (int row, int t) noexcept
{
    using namespace EventCode;

    if (arpType == ArpOff)
    {
        if (keyboardMode == Poly)
        {
            releaseSlots (0, t);
        }
        else
        {
            clearSlot (row);
            secondPitch[row] = -1;
            const int value = static_cast<int> (slotMask (row) | envelopeVelocity);
            pushAmp (EnvelopeGateOff, value, t);
            pushNote (EnvelopeGateOff, value, t);
        }
        arpKey[row] |= waitingBit;
        arpPitch[row] |= waitingBit;
    }

    latchedKeys.clear();
    rearm[row] = true;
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

    if (hold)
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

void KeyboardHandler::allNotesOff (int t) noexcept
{
    for (int row = 0; row < numRows; ++row)
    {
        int keys[numKeys];
        const int count = heldKeys.getPressOrder (keys, numKeys);
        for (int i = 0; i < count; ++i)
            if (heldKeys.isHeld (keys[i]))
                noteForRow (row, keys[i], -64, t);
    }

    const bool holdWas = hold;
    hold = false;
    holdRelease (t);
    hold = holdWas;
}

void KeyboardHandler::holdRelease (int t) noexcept
{
    int x = 0, xv = 0, xa = 0;
    for (int guard = 0; guard <= numKeys && latchedKeys.getFirst (x, xv, xa); ++guard)
    {
        if (! heldKeys.isHeld (x))
        {
            if (keyboardMode == Poly)
            {
                for (int s = 0; s < numSlots; ++s)
                {
                    if (slotKey[s] != x)
                        continue;
                    if (s == 0 && arpType != ArpOff && (! isKey (slotPitch[0]) || pitchToSlot[slotPitch[0]] == noSlot))
                        continue;
                    polyNote (slotPitch[s], -64, t, x);
                }
            }
            else if (slotKey[0] == x)
            {
                playInMode (0, slotPitch[0], -64, t);
            }
        }
        latchedKeys.removeNote (x);
    }
}

void KeyboardHandler::keyPressure (int row, int key, int p, int t) noexcept
{
    if (! isKey (key))
        return;

    if (heldKeys.isHeld (key))
        heldKeys.setAftertouch (key, p);
    if (latchedKeys.isHeld (key))
        latchedKeys.setAftertouch (key, p);

    const std::uint32_t value = static_cast<std::uint32_t> (std::max (p, 0)) & 0xFFFFu;

    if (keyboardMode == Poly || unisonMode != 0)
    {
        if (const int d = pitchToSlot[key]; d != noSlot)
            pushNote (EventCode::NotePressure, static_cast<int> (value | slotMask (d)), t);
    }
    else if (slotPitch[row] == key)
    {
        pushNote (EventCode::NotePressure, static_cast<int> (value | slotMask (row)), t);
    }
}

//==============================================================================
void KeyboardHandler::startNote (int s, int which, int p, int v, int pressure, int t, int key) noexcept
{
    using namespace EventCode;

    const int e = static_cast<int> (((static_cast<std::uint32_t> (v) & 0xFFFFFFu) << 8) + slotMask (s)
                                    + (static_cast<std::uint32_t> (p) & 0xFFu));

    if ((which & Main) != 0 || slotPitch[s] < 0)
    {
        if (const int old = slotPitch[s]; isKey (old) && pitchToSlot[old] == s)
            pitchToSlot[old] = noSlot;
        if (isKey (p))
            pitchToSlot[p] = static_cast<std::uint8_t> (s);

        // Not offered again in this block.
        if (status != nullptr)
        {
            const std::uint32_t bit = 1u << s;
            for (int w = NoteSlotStatus::Idle; w <= NoteSlotStatus::Attack; ++w)
                status->word[w] &= ~bit;
            status->word[NoteSlotStatus::TakenThisBlock] |= bit;
        }

        pushNote (NoteStart, e, t);
        slotPitch[s] = p;
        slotKey[s] = key;
        slotsWithNotes |= 1u << s;
        lastPitch[s] = p;
        pushNote (NotePressure, static_cast<int> ((static_cast<std::uint32_t> (std::max (pressure, 0)) & 0xFFFFu) | slotMask (s)), t);
    }

    if ((which & Second) != 0)
    {
        pushNote (NoteTarget, e, t);
        secondPitch[s] = p;
        secondKey[s] = key;
    }
}

std::uint32_t KeyboardHandler::slotMask (int s) const noexcept
{
    return s >= numSlots ? (slotsWithNotes << 16) : (1u << (16 + s));
}

void KeyboardHandler::gateOnAmp (int s, int v, int t, bool restart) noexcept
{
    const std::uint32_t mask = slotMask (s);
    triggered |= static_cast<int> (mask >> 16);
    if (restart)
        pushAmp (EventCode::EnvelopeRestart, static_cast<int> (mask), t);
    pushAmp (EventCode::EnvelopeGateOn, static_cast<int> (mask | (static_cast<std::uint32_t> (v) & 0xFFFFu)), t);
}

void KeyboardHandler::gateOnNote (int s, int v, int t, bool restart) noexcept
{
    const std::uint32_t mask = slotMask (s);
    if (restart)
        pushNote (EventCode::EnvelopeRestart, static_cast<int> (mask), t);
    pushNote (EventCode::EnvelopeGateOn, static_cast<int> (mask | (static_cast<std::uint32_t> (v) & 0xFFFFu)), t);
}

void KeyboardHandler::gateOffAmp (int s, int v, int t) noexcept
{
    pushAmp (EventCode::EnvelopeGateOff, static_cast<int> (slotMask (s) | (static_cast<std::uint32_t> (v) & 0xFFFFu)), t);
}

void KeyboardHandler::gateOffNote (int s, int v, int t) noexcept
{
    pushNote (EventCode::EnvelopeGateOff, static_cast<int> (slotMask (s) | (static_cast<std::uint32_t> (v) & 0xFFFFu)), t);
}

void KeyboardHandler::releaseSlots (int from, int t) noexcept
{
    for (int s = std::max (from, 0); s < numSlots; ++s)
    {
        if (slotPitch[s] < 0)
            continue;
        clearSlot (s);
        secondPitch[s] = -1;
        const int value = static_cast<int> (slotMask (s) | envelopeVelocity);
        pushAmp (EventCode::EnvelopeGateOff, value, t);
        pushNote (EventCode::EnvelopeGateOff, value, t);
    }
}

void KeyboardHandler::clearSlot (int s) noexcept
{
    // The pitch map mirrors the slots' pitches; a pitch that another slot has taken over
    // since keeps its entry.
    if (const int p = slotPitch[s]; isKey (p) && pitchToSlot[p] == s)
        pitchToSlot[p] = noSlot;
    slotPitch[s] = -1;
    slotKey[s] = -1;
    slotsWithNotes &= ~(1u << s);
}

void KeyboardHandler::pushNote (int code, int value, int sampleTime) noexcept
{
    pushNoteAtSubBlock (code, value, (sampleTime + phase) >> 5);
}

void KeyboardHandler::pushNoteAtSubBlock (int code, int value, int subBlock) noexcept
{
    noteQueue.push (AudioThreadRow, VoiceEvent (code, ParameterValue (value), subBlock));
}

void KeyboardHandler::pushAmp (int code, int value, int sampleTime) noexcept
{
    amplifierQueue.push (AudioThreadRow, VoiceEvent (code, ParameterValue (value), sampleTime));
}
