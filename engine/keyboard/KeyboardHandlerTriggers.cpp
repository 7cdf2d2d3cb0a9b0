// The trigger operations of the keyboard handler: every note-slot event it writes goes
// through these, and they keep the slot state (pitch, key, pitch map, slots with notes)
// in step with what was sent.

#include "engine/keyboard/KeyboardHandler.h"

#include "engine/events/EventCodes.h"

#include <algorithm>

namespace EventCode = tessel::EventCode;
using tessel::NoteSlotStatus;

// The pitch map, slot pitch, key and status words change together with the NoteStart event, so
// polyNote can find a repeated pitch in its own slot at the next strike.
void KeyboardHandler::startNote (int s, int which, int p, int v, int pressure, int t, int key) noexcept
{
    using namespace EventCode;

    // Pitch sits in bits 0 to 7, velocity starts at bit 8 and the slot's bit at 16 + s. Pitch 60,
    // velocity 100 and slot 2 give 0x3C + 0x6400 + 0x40000 = 0x4643C; a velocity above 255 would
    // carry into the slot bits.
    const int e = static_cast<int> (((static_cast<std::uint32_t> (v) & 0xFFFFFFu) << 8) + slotMask (s)
                                    + (static_cast<std::uint32_t> (p) & 0xFFu));

    // An empty slot takes this branch even when Second alone is asked for, so its NoteTarget
    // follows a NoteStart.
    if ((which & Main) != 0 || slotPitch[s] < 0)
    {
        // The old entry goes first: when a slot strikes its own pitch again, clearing after the
        // write would erase the new entry.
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
    // An index of numSlots or more addresses all slots holding a note: slots 0 and 2 give 0x50000.
    // A single index such as 3 gives 0x80000 whether or not that slot holds a note.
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
    // Going from Poly 8 to Poly 4 passes 4 here, so slots 0 to 3 keep sounding.
    for (int s = std::max (from, 0); s < numSlots; ++s)
    {
        if (slotPitch[s] < 0)
            continue;
        // Clearing before the mask is built works because a single slot's mask depends on its
        // index alone, not on slotsWithNotes.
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
    // Note events count in sub-blocks of 32 samples, shifted by phase: sample 40 with phase 30
    // gives 70 >> 5 = 2. Amplifier events keep their sample time.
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
