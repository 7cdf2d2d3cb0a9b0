#include "engine/keyboard/KeyboardHandler.h"

#include "engine/events/EventCodes.h"
#include "model/keys/ChordMemory.h"

#include <algorithm>
#include <iterator>

namespace EventCode = tessel::EventCode;
namespace ParamIndex = tessel::ParamIndex;
using tessel::NoteSlotLevels;
using tessel::NoteSlotStatus;

namespace
{
// (amplifier, note-slot envelopes) trigger modes of each Triggering choice:
// "Single", "Mult", "Rpt 1", "Rpt 2", "Rpt 1+2".
constexpr int triggerModes[][2] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 } };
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
    std::fill (std::begin (keyRow), std::end (keyRow), std::uint8_t (0));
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
        // A key the pedal already holds keeps its release mark (bit 7): a second "down"
        // without an "up" between must not forget that the key was let go.
        // Each key is marked in the row it was played in, once: a mark in any other row
        // would, at pedal up, release the key through a row (a Mono or Duo slot) that
        // does not sound it, and leave the slot that does sound it on.
        sostenuto = true;
        for (int key = 0; key < numKeys; ++key)
            if (heldKeys.isHeld (key))
                sostenutoMarks[keyRow[key]][key] |= 64;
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

        auto& sostenutoMark = sostenutoMarks[keyRow[key]][key];
        if (sostenuto && sostenutoMark != 0)
        {
            sostenutoMark &= 0x7F;   // struck again: it was sounding all along
            return;
        }

        if (heldKeys.isEmpty() && hold)
            startHoldGroup (row, t);

        keyRow[key] = static_cast<std::uint8_t> (row);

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

    // A note-off of a key that is not down (or not a key) goes straight to the mode.
    if (! heldKeys.isHeld (key))
    {
        if (! (arpType != ArpOff && keyboardMode == Poly))
            playInMode (row, key, velocity, t);
        return;
    }

    if (velocity == 0)
        velocity = -heldKeys.getVelocity (key);

    // The pedal marks live in the row the key was played in, whatever row its release
    // comes on (a mode or the arpeggiator may have changed the rows since).
    if (sustain)
    {
        sustainMarks[keyRow[key]][key] = static_cast<std::uint8_t> (-velocity);
        return;
    }

    if (sostenuto && sostenutoMarks[keyRow[key]][key] != 0)
    {
        sostenutoMarks[keyRow[key]][key] |= 0x80;
        return;
    }

    // Hold keeps the keys it latched. A key that lost its latch while it was down (Hold
    // switched off and on again, or all-notes-off under a pedal) is known to no later
    // hold release, so Hold must not keep it: it is let go as without Hold.
    if (hold && ! latchedKeys.isHeld (key))
    {
        hold = false;
        releaseHeldKey (row, key, velocity, t);
        hold = true;
        return;
    }

    releaseHeldKey (row, key, velocity, t);
    releaseUnexplained (t);
}

void KeyboardHandler::releaseUnexplained (int t) noexcept
{
    // With no key down (nor kept by a pedal, which keeps it in heldKeys) and Hold off,
    // nothing may sound. The modes, the arpeggiator and chord memory release their own
    // notes; a slot that a change of mode, order or chord in between left sounding would
    // otherwise hang, so whatever is left goes here.
    if (! hold && heldKeys.isEmpty() && slotsWithNotes != 0)
    {
        releaseSlots (0, t);
        for (int s = 0; s < numSlots; ++s)
            phraseKey[s] = -1;
    }
}

void KeyboardHandler::releaseHeldKey (int row, int key, int velocity, int t) noexcept
{
    heldKeys.removeNote (key);
    if (! hold)
    {
        latchedKeys.removeNote (key);
        if (latchedKeys.isEmpty() && arpType != ArpOff)
        {
            stopArpeggio (row, velocity, t);

            // A key that was already sounding when the arpeggiator came on, and let go
            // before its first step, has no arpeggio note to end: end its own.
            if (keyboardMode == Poly && pitchToSlot[key] != noSlot)
                polyNote (key, velocity, t, key);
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

void KeyboardHandler::allNotesOff (int t) noexcept
{
    // Each key once, in the row it was played in (under the sustain pedal it gets its
    // mark there).
    int keys[numKeys];
    const int count = heldKeys.getPressOrder (keys, numKeys);
    for (int i = 0; i < count; ++i)
        if (heldKeys.isHeld (keys[i]))
            noteForRow (keyRow[keys[i]], keys[i], -64, t);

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

    // With no key left at all the arpeggio is over. Its note normally went with its key
    // above; one whose key had lost its latch under a pedal would otherwise sound on.
    if (arpType != ArpOff && heldKeys.isEmpty())
        stopArpeggio (0, -envelopeVelocity, t);

    if (! hold)
        releaseUnexplained (t);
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
