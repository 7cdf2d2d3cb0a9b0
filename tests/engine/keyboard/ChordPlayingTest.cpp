#include "tests/engine/keyboard/KeyboardRig.h"

#include <gtest/gtest.h>

#include <array>

// The engine's names and the keyboard rig's, as every test here uses them.
using namespace tessel;
using namespace tessel::test;

namespace
{
enum ChordMode { Classic = 0, Stacked = 1 };

using Key = std::array<int, 3>;   // note, velocity, aftertouch

// Stores the chord in the chord memory (press order) and lets the handler take it, as
// a patch change does; then switches chord memory on with no key down.
void playChords (KeyboardRig& rig, std::initializer_list<Key> chord, int function = Poly16, int mode = Classic)
{
    for (const auto& k : chord)
        rig.chords.addNote (k[0], k[1], k[2]);

    rig.param (ParamIndex::Function, function)
        .param (ParamIndex::ArpeggioOrder, 1)   // play order, as the stored chord
        .param (ParamIndex::ChordMode, mode)
        .event (EventCode::ChordMemoryReload, 0)
        .param (ParamIndex::ChordMemory, 1)
        .settle();
}

Pitches pressOrder (const KeyboardDescriptor& keys)
{
    int out[128];
    return { out, out + keys.getPressOrder (out, 128) };
}
}

TEST (ChordPlaying, KeyPlaysTheStoredChordTransposedAndItsReleaseEndsIt)
{
    KeyboardRig rig;
    playChords (rig, { { 60, 64, 0 }, { 64, 64, 0 }, { 67, 64, 0 } });

    rig.on (62, 100);
    EXPECT_EQ (rig.block(), 0b111);
    EXPECT_EQ (rig.note, (Trace { "start s0 62 v100", "press s0 0", "on s0 v100",
                                  "start s1 66 v100", "press s1 0", "on s1 v100",
                                  "start s2 69 v100", "press s2 0", "on s2 v100" }));

    rig.off (62, 50).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v50", "off s1 v50", "off s2 v50" }));
}

TEST (ChordPlaying, ChordKeyFitsNotesIntoItsScale)
{
    struct Case
    {
        const char* name;
        int chordKey, key;
        Pitches expected;
    };
    const Case cases[] = {
        { "Off", 0, 62, { 62, 66, 69 } },
        { "C Major", 1, 62, { 62, 65, 69 } },
        { "G Major keeps its seventh", 8, 66, { 66, 69, 72 } },
        { "A Harmonic", 22, 69, { 69, 72, 76 } },
        { "C Natural", 37, 61, { 62, 65, 69 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyboardRig rig;
        playChords (rig, { { 60, 64, 0 }, { 64, 64, 0 }, { 67, 64, 0 } });
        rig.param (ParamIndex::ChordKey, c.chordKey).settle();

        rig.on (c.key, 100).block();
        EXPECT_EQ (rig.startedPitches(), c.expected);
    }
}

TEST (ChordPlaying, StoredVelocityScalesThePlayedOne)
{
    struct Case
    {
        int stored, played;
        Trace expected;
    };
    const Case cases[] = {
        { 127, 100, { "on s0 v127" } },   // 12700 >= 8192
        { 64, 100, { "on s0 v100" } },
        { 80, 90, { "on s0 v112" } },     // 7200 / 64
        { 50, 1, {} },                    // 50 / 64 gives 0: a note-off
    };

    for (const auto& c : cases)
    {
        KeyboardRig rig;
        playChords (rig, { { 60, c.stored, 0 } });
        rig.on (60, c.played).block();
        EXPECT_EQ (rig.amp, c.expected) << c.stored << " x " << c.played;
    }
}

TEST (ChordPlaying, ClassicPlaysOtherKeysAsSingleNotesAndReplaysItsOwnKey)
{
    KeyboardRig rig;
    playChords (rig, { { 60, 64, 0 }, { 64, 64, 0 }, { 67, 64, 0 } });
    rig.on (62, 100).settle();

    rig.on (65, 90).block();
    EXPECT_EQ (rig.startedPitches(), (Pitches { 65 }));

    rig.on (62, 80).block();
    EXPECT_EQ (rig.startedPitches(), (Pitches { 62, 66, 69 }));

    // Switching chord memory off releases the chord; the single note plays on.
    rig.param (ParamIndex::ChordMemory, 0).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64", "off s1 v64", "off s2 v64" }));
    rig.off (65, 10).block();
    EXPECT_EQ (rig.amp, (Trace { "off s3 v10" }));
}

TEST (ChordPlaying, StackedStealsTheChordBetweenTheLowestAndTheHighest)
{
    KeyboardRig rig;
    playChords (rig, { { 60, 64, 0 }, { 64, 64, 0 }, { 67, 64, 0 } }, Poly16, Stacked);
    rig.on (40, 100).on (50, 90).on (60, 80).on (70, 70).block();
    EXPECT_EQ (rig.startedPitches(), (Pitches { 40, 44, 47, 50, 54, 57, 60, 64, 67, 70, 74, 77 }));

    // The chord of 50 goes first, each note released with the velocity it was played with.
    rig.on (55, 100).block();
    EXPECT_EQ (rig.amp, (Trace { "off s3 v90", "off s4 v90", "off s5 v90", "on s12 v100", "on s13 v100", "on s14 v100" }));

    // A key that plays no chord changes nothing.
    rig.off (45, 30).off (50, 30).block();
    EXPECT_EQ (rig.amp, Trace {});

    rig.off (70, 30).block();
    EXPECT_EQ (rig.amp, (Trace { "off s9 v30", "off s10 v30", "off s11 v30" }));
}

TEST (ChordPlaying, StackedChoosesWhichChordToSteal)
{
    struct Case
    {
        const char* name;
        std::array<int, 4> keys;   // chords taken in this order: chord i sounds in slots 3i..3i+2
        int newKey;
        int stolen;
    };
    const Case cases[] = {
        { "the first that is neither lowest nor highest", { 70, 40, 60, 50 }, 55, 2 },
        { "a key that already plays a chord replaces it", { 40, 50, 60, 70 }, 60, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyboardRig rig;
        playChords (rig, { { 60, 64, 0 }, { 64, 64, 0 }, { 67, 64, 0 } }, Poly16, Stacked);
        for (int key : c.keys)
            rig.on (key, 100);
        rig.settle();

        rig.on (c.newKey, 100).block();
        ASSERT_FALSE (rig.amp.empty());
        EXPECT_EQ (rig.amp.front(), "off s" + std::to_string (3 * c.stolen) + " v100");
    }
}

TEST (ChordPlaying, SwitchingOnCapturesTheKeysDownAsTheChordPlayedAtItsRoot)
{
    KeyboardRig rig;
    rig.param (ParamIndex::Function, Poly4).on (48, 100).on (52, 90).on (55, 80).settle();

    rig.param (ParamIndex::ChordMemory, 1).block();
    EXPECT_EQ (rig.amp, Trace {});

    // The captured chord reaches the chord memory, to be saved with the patch.
    rig.chords.applySubmittedCaptures();
    EXPECT_EQ (pressOrder (rig.chords.getKeys()), (Pitches { 48, 52, 55 }));
    EXPECT_EQ (rig.chords.getKeys().getVelocity (52), 90);

    // Releasing the root releases the whole chord, although 52 and 55 are still down.
    rig.off (48, 40).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v63", "off s1 v57", "off s2 v50" }));
    rig.off (52).off (55).block();
    EXPECT_EQ (rig.amp, Trace {});
}

TEST (ChordPlaying, SwitchingOnWithHoldCapturesTheLatchedKeysAndEndsTheHold)
{
    KeyboardRig rig;
    rig.param (ParamIndex::Function, Poly4).param (ParamIndex::KeyboardHold, 1);
    rig.on (48, 100).on (52, 100).off (48).off (52).settle();

    rig.param (ParamIndex::ChordMemory, 1).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64", "off s1 v64" }));

    // No chord voice was taken: the next key plays the captured chord from there.
    rig.on (60, 100).block();
    EXPECT_EQ (rig.amp, (Trace { "on s0 v127", "on s1 v127" }));
    EXPECT_EQ (rig.startedPitches(), (Pitches { 60, 64 }));
}

TEST (ChordPlaying, PressureOnTheKeyReachesEveryChordNotePlusItsStoredAftertouch)
{
    KeyboardRig rig;
    playChords (rig, { { 60, 64, 40 }, { 64, 64, 0 } });
    rig.on (62, 100).settle();

    rig.event (EventCode::polyPressure (0, 62), 100).event (EventCode::polyPressure (0, 66), 50).block();
    EXPECT_EQ (rig.note, (Trace { "press s0 127", "press s1 100" }));
}

TEST (ChordPlaying, NotesCarriedOutsideTheKeyboardAreDropped)
{
    KeyboardRig rig;
    playChords (rig, { { 64, 64, 0 }, { 60, 64, 0 }, { 67, 64, 0 } });

    // Root 64 (first pressed): from key 2 the note 60 lands on -2; from 125, 67 on 128.
    rig.on (2, 100).block();
    EXPECT_EQ (rig.startedPitches(), (Pitches { 2, 5 }));
    rig.off (2).on (125, 100).block();
    EXPECT_EQ (rig.startedPitches(), (Pitches { 125, 121 }));
}

TEST (ChordPlaying, ChordKeyChangeReleasesEveryHeldNote)
{
    KeyboardRig rig;
    playChords (rig, { { 60, 64, 0 }, { 64, 64, 0 }, { 67, 64, 0 } });
    rig.on (62, 100).settle();

    rig.param (ParamIndex::ChordKey, 1, 7).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64 @7", "off s1 v64 @7", "off s2 v64 @7" }));

    rig.off (62).block();
    EXPECT_EQ (rig.amp, Trace {});
}

TEST (ChordPlaying, PatchLoadBringsItsOwnChord)
{
    KeyboardRig rig;
    rig.param (ParamIndex::Function, Poly4).param (ParamIndex::ArpeggioOrder, 1).on (50, 100).settle();

    // Chord memory switched on by a patch: the held key is released, not captured; the
    // patch's chord is taken when the load ends.
    rig.event (EventCode::PatchLoading, 1).event (EventCode::ChordMemoryReload, 0).param (ParamIndex::ChordMemory, 1).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64" }));

    rig.chords.addNote (60, 64, 0);
    rig.chords.addNote (63, 64, 0);
    rig.event (EventCode::PatchLoading, 0).on (62, 100).block();
    EXPECT_EQ (rig.startedPitches(), (Pitches { 62, 65 }));

    rig.chords.applySubmittedCaptures();
    EXPECT_EQ (pressOrder (rig.chords.getKeys()), (Pitches { 60, 63 }));
}
