// Random playing through every keyboard mode, pedal, Hold, the arpeggiator and chord
// memory: once everything is let go, no note may hang. tools/zen-stucknotes runs the
// same sequences by the million and shows a hanging one reduced to its essentials.

#include "testkit/KeyboardStress.h"

#include <gtest/gtest.h>

namespace EventCode = tessel::EventCode;
namespace ParamIndex = tessel::ParamIndex;

TEST (KeyboardStress, NoNoteHangsAfterThousandsOfRandomSequences)
{
    tessel::test::KeyboardStress stress;
    int hanging = 0;
    std::uint32_t first = 0;
    for (std::uint32_t seed = 1; seed <= 4000; ++seed)
        if (stress.hangs (seed) && hanging++ == 0)
            first = seed;

    EXPECT_EQ (hanging, 0) << "first hanging sequence: zen-stucknotes --seed " << first << " --sequences 1 --show 1";
}

TEST (KeyboardStress, TheCheckSeesANoteThatHangs)
{
    // Hold keeps a key; without its release the check must report the slot.
    using Stress = tessel::test::KeyboardStress;
    Stress stress;
    const Stress::Sequence held { { { ParamIndex::Function, 0, 0, "function" } },
                                  { { EventCode::midiNote (0, 60), 100, 0, "on" } } };
    EXPECT_FALSE (stress.play (held));

    // A note-on that the final let-go does not know of (a key struck on a channel the
    // player does not track) sounds on: the check sees it.
    const Stress::Sequence unknown { { { ParamIndex::Function, 0, 0, "function" } },
                                     { { EventCode::midiNote (9, 60), 100, 0, "on" } } };
    EXPECT_TRUE (stress.play (unknown));
    EXPECT_EQ (stress.hangingSlots, 1u);
}
