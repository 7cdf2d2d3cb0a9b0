#pragma once

// The keyboard handler: where a player's hands become note slots.
//
// What it computes. Once per host block, before the voice engine renders, it drains the
// keyboard queue (notes, pressures, mod wheel, expression, pedals, all-notes-off, the two
// tempo clocks' gates and the keyboard parameters) and decides which of the 16 note slots
// sounds which pitch: by keyboard mode (Poly 4..16, Mono, Duo), envelope trigger mode,
// Keyboard Hold, the sustain, sostenuto, soft and legato pedals, the arpeggiator and the
// chord memory. Its decisions leave as note-slot events: pitch, gate and pressure events
// into the note queue (times in 32-sample sub-blocks, counted with the block's phase)
// and amplifier gate events into the amplifier queue (times in samples). It returns the
// mask of note slots whose amplifier gate it opened, which switches their voices on.
//
// Data layout. Fixed-size state only: per note slot its pitch, key, Duo second pitch and
// arpeggiator state; a 128-entry pitch-to-slot map that mirrors the slots' pitches; two
// 16 x 128 byte tables of pedal marks (a row per MIDI channel in Poly without the
// arpeggiator, row 0 otherwise); three key sets: the keys physically down (press order),
// the keys the arpeggiator plays and Hold keeps (the ArpeggioOrder order), and this
// thread's copy of the chord memory's chord. Slots are chosen over the status words the
// amplitude section reported for the previous block (NoteSlotStatus).
//
// No stuck notes. A key's pedal marks live in one row only, the row of its last note-on
// (keyRow), whatever row its release, all-notes-off or a pedal press comes on: marks in
// other rows would release it through Mono or Duo slots that do not sound it. A chord
// voice remembers the pitches its play sounded and its release lets go of exactly those,
// whatever changed since (the chord, its order or key, the chord mode). And once no key
// is down (pedals keep theirs in heldKeys) and Hold is off, any slot still sounding is
// released: nothing can explain it any more.
//
// Thread. Audio thread only, inside the synth's render; prepare and reset run in the
// synth's prepare, never during a block. The chord memory is read as a snapshot and a
// captured chord goes back through the chord memory's hand-back ring.
//
// What it must never do while processing: allocate, lock, touch a value tree or a file.
// The implementation is split by responsibility: KeyboardHandler.cpp (events, note
// routing, pedals, hold, all-notes-off, pressure), KeyboardHandlerModes.cpp (Poly slot
// choice, Mono, Duo, Function), KeyboardHandlerTriggers.cpp (the events written and the
// slot state kept with them), KeyboardHandlerArpeggiator.cpp, KeyboardHandlerChords.cpp.

#include "engine/events/EventCue.h"
#include "engine/events/VoiceEvent.h"
#include "engine/keyboard/NoteSlotStatus.h"
#include "model/keys/KeyboardDescriptor.h"

#include <cstdint>

class ChordMemory;

class KeyboardHandler
{
public:
    using Queue = ControlCue<VoiceEvent>;

    static constexpr int numSlots = 16;
    static constexpr int numRows = 16;
    static constexpr int numKeys = 128;

    // The queues and the chord memory belong to the synth and outlive the handler.
    KeyboardHandler (Queue& keyboardQueue, Queue& noteQueue, Queue& amplifierQueue, ChordMemory& chordMemory);

    KeyboardHandler (const KeyboardHandler&) = delete;
    KeyboardHandler& operator= (const KeyboardHandler&) = delete;

    // The synth's prepare: back to silence, and the chord memory read anew.
    void prepare() noexcept;

    // Drains the keyboard queue (already prepared for this block) and writes the note and
    // amplifier queues. The status record is the amplitude section's report of the last
    // block; the handler marks in it the slots it takes. phase = host samples modulo 32
    // rendered before this block. Returns the mask of note slots triggered (bit s = slot s).
    int processEvents (tessel::NoteSlotStatus& status, const tessel::NoteSlotLevels& levels, int phase) noexcept;

    // Releases every sounding slot (gate-offs at time 0) and forgets keys and pedal marks.
    void reset() noexcept;

private:
    enum KeyboardMode : int { Poly = 0, Mono = 1, Duo = 2 };

    // The "which" argument of startNote: the slot's main pitch, its Duo second pitch, or both.
    enum Which : int { Main = 1, Second = 2, Both = 3 };

    enum ArpType : int { ArpOff = 0, ArpUp = 1, ArpDown = 2, ArpUpDown = 3, ArpRandom = 4 };
    enum OctaveDirection : int { OctUp = 1, OctDown = 2, OctUpDown = 3, OctRandom = 4 };

    static constexpr std::uint8_t noSlot = 255;
    static constexpr int envelopeVelocity = 64;   // gates that carry no player's velocity
    static constexpr bool isKey (int key) noexcept { return key >= 0 && key < numKeys; }
    static constexpr int waitingBit = static_cast<int> (0x80000000u);   // arpKey / arpPitch: stopped, waiting for keys

    struct ChordVoice
    {
        bool busy = false;
        int key = -1;      // the key that plays the chord
        int offset = 0;    // key minus the chord's root at the last play
        int order = 0;     // the chord's order mode when the voice was taken

        // What its last play sounded, in play order: the pitches, the stored velocity of
        // the chord key behind each, and the row. The release lets go of exactly these,
        // whatever changed since (the chord, its order or key, the mode, the arpeggiator).
        int row = 0;
        int count = 0;
        std::uint8_t pitches[numKeys] {};
        std::uint8_t velocities[numKeys] {};
    };

    //==========================================================================
    // Event handling (KeyboardHandler.cpp, KeyboardHandlerModes.cpp)
    void handleEvent (int code, int value, int time) noexcept;
    void routeNote (int code, int value, int time) noexcept;
    void setTriggering (int value) noexcept;
    void setArpeggio (int value, int time) noexcept;
    void setOrder (int value) noexcept;
    void setHold (int value, int time) noexcept;
    void clockGate (bool on, int clock, int time) noexcept;
    void sustainPedal (bool down, int time) noexcept;
    void sostenutoPedal (bool down, int time) noexcept;
    void setPatchLoading (int value) noexcept;

    void noteForRow (int row, int key, int velocity, int time) noexcept;
    void releaseHeldKey (int row, int key, int velocity, int time) noexcept;
    void startHoldGroup (int row, int time) noexcept;
    void playInMode (int row, int key, int velocity, int time) noexcept;
    void polyNote (int pitch, int velocity, int time, int key) noexcept;
    int chooseSlot (std::uint32_t mask) const noexcept;
    void monoNote (int slot, int key, int velocity, int time) noexcept;
    void duoNote (int slot, int key, int velocity, int time) noexcept;
    void legatoGates (int slot, int velocity, int time) noexcept;
    void phraseGates (int slot, int velocity, int time) noexcept;
    void setFunction (int function, int time) noexcept;
    void clearSecondPitches() noexcept;
    void allNotesOff (int time) noexcept;
    void holdRelease (int time) noexcept;
    void releaseUnexplained (int time) noexcept;
    void keyPressure (int row, int key, int pressure, int time) noexcept;

    // Trigger operations, shared with the arpeggiator and the chord memory
    // (KeyboardHandlerTriggers.cpp).
    void startNote (int slot, int which, int pitch, int velocity, int pressure, int time, int key) noexcept;
    void gateOnAmp (int slot, int velocity, int time, bool restart) noexcept;
    void gateOnNote (int slot, int velocity, int time, bool restart) noexcept;
    void gateOffAmp (int slot, int velocity, int time) noexcept;
    void gateOffNote (int slot, int velocity, int time) noexcept;
    void releaseSlots (int from, int time) noexcept;
    void clearSlot (int slot) noexcept;
    std::uint32_t slotMask (int slot) const noexcept;   // slot 16: every slot with a note

    void pushNote (int code, int value, int sampleTime) noexcept;
    void pushNoteAtSubBlock (int code, int value, int subBlock) noexcept;
    void pushAmp (int code, int value, int sampleTime) noexcept;

    //==========================================================================
    // Arpeggiator (KeyboardHandlerArpeggiator.cpp)
    static int fold (int pitch) noexcept;
    int lowestOctave() const noexcept;
    int highestOctave() const noexcept;
    bool octaveUp (int slot) noexcept;
    bool octaveDown (int slot) noexcept;
    void randomOctave (int slot) noexcept;
    void resetOctave (int slot) noexcept;
    void advanceOctave (int slot) noexcept;
    void arpStep (int slot, int time) noexcept;
    void releaseOthers (int pitch, int time) noexcept;
    void startArpeggio (int row, int key, int velocity, int time) noexcept;
    void stopArpeggio (int row, int velocity, int time) noexcept;
    void releaseArpeggioOnSwitchOff (int time) noexcept;

    //==========================================================================
    // Chord memory (KeyboardHandlerChords.cpp)
    void reloadChords() noexcept;
    void setChordMemory (int value, int time) noexcept;
    void chordNote (int row, int key, int velocity, int time) noexcept;
    void chordPressure (int row, int key, int pressure, int time) noexcept;
    int chooseChordVoice (int key) const noexcept;
    void takeChordVoice (int voice, int key) noexcept;
    void playChord (int row, int voice, int velocity, int time) noexcept;
    void releaseChord (int row, int voice, int velocity, int time) noexcept;
    void restrikeChord (int row, int voice, int key, int velocity, int time) noexcept;
    bool chordSounds (int pitch) const noexcept;
    void chordNoteOut (int row, int pitch, int velocity, int time) noexcept;
    int fitToKey (int pitch) const noexcept;

    //==========================================================================
    Queue& keyboardQueue;
    Queue& noteQueue;
    Queue& amplifierQueue;
    ChordMemory& chordMemory;

    // Valid only inside processEvents.
    tessel::NoteSlotStatus* status = nullptr;
    const float* levels = nullptr;
    int phase = 0;
    int triggered = 0;

    // Per note slot (also per row: the arpeggiator and the Mono and Duo handlers use the
    // row as the slot).
    bool rearm[numSlots] {};
    bool pending[numSlots] {};
    bool noteAscending[numSlots] {};
    bool octaveAscending[numSlots] {};
    int octaveIndex[numSlots] {};
    int randomCount[numSlots] {};
    int arpKey[numSlots];
    int arpPitch[numSlots];
    int slotPitch[numSlots];
    int slotKey[numSlots];
    int secondKey[numSlots];
    int secondPitch[numSlots];
    int lastPitch[numSlots];
    int phraseKey[numSlots];

    KeyboardDescriptor heldKeys;     // keys physically down, press order
    KeyboardDescriptor latchedKeys;  // keys the arpeggiator plays and Hold keeps
    KeyboardDescriptor chordKeys;    // this thread's copy of the chord memory

    int octaveDirection = OctUp;
    std::uint8_t octaveMask = 8;     // bit k + 3: octave offset k enabled; offset 0 always
    int arpType = ArpOff;
    int ampTrigger = 0;              // 0 single, 1 multi, 2 repeat
    int noteTrigger = 0;
    int legato = 0;
    int velocityScale = 256;
    int softScale = 128;

    std::uint32_t slotsWithNotes = 0;
    std::uint8_t sostenutoMarks[numRows][numKeys] {};
    std::uint8_t sustainMarks[numRows][numKeys] {};
    std::uint8_t pitchToSlot[numKeys];
    std::uint8_t keyRow[numKeys] {};   // the row of each key's last note-on: where its pedal marks go
    int slotCount = 2;

    bool hold = false;
    bool sostenuto = false;
    bool sustain = false;
    bool patchLoading = false;

    int keyboardMode = Mono;
    int function = 0;
    int unisonMode = 0;

    bool chordOn = false;
    ChordVoice chordVoices[4];
    bool singleNotes[numKeys] {};    // keys that Classic chord memory played as single notes
    int chordKey = 0;
    int chordMode = 0;               // 0 Classic, 1 Stacked
    int pitchOrder = KeyboardDescriptor::PitchOrder;
};
