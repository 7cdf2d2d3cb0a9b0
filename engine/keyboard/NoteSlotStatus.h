#pragma once

// What the amplitude section reports about the 16 note slots at the end of every block,
// and what the keyboard handler reads at the start of the next one to choose slots.
//
// The synth owns one of each and hands them to the keyboard handler and to the voice
// engine; both run on the audio thread, one after the other, so no synchronisation is
// involved.

#include <cstdint>

namespace tessel
{
struct NoteSlotStatus
{
    // Word k holds the note slots whose voices' highest amplitude stage is k. The
    // keyboard handler adds word 5 itself: the slots it has given a note in the current
    // block, so that it never offers one slot twice in a block.
    enum Word : int
    {
        Idle = 0,
        Release = 1,
        Sustain = 2,
        Decay = 3,
        Attack = 4,
        TakenThisBlock = 5,
        numWords = 6,
    };

    // Bit s of a word stands for note slot s. At start every slot is silent.
    std::uint32_t word[numWords] { 0xFFFFFFFFu, 0, 0, 0, 0, 0 };
};

struct NoteSlotLevels
{
    static constexpr int numSlots = 16;

    // The linear amplitude level of each note slot's first voice (0 when it has none).
    float level[numSlots] {};
};
}
