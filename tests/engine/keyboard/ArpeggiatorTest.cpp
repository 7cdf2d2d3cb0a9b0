#include "tests/engine/keyboard/KeyboardRig.h"

#include "model/Numbers.h"

#include <gtest/gtest.h>

#include <functional>

// The engine's names and the keyboard rig's, as every test here uses them.
using namespace tessel;
using namespace tessel::test;

namespace
{
enum Arpeggio { Off = 0, Up = 1, Down = 2, UpDown = 3, Random = 4 };
enum OctaveDirection { OctUp = 0, OctDown = 1, OctUpDown = 2, OctRandom = 3 };
enum Octaves { M1 = 1, P1 = 2, P2 = 4 };


void setUp (KeyboardRig& rig, int function, int arpeggio, int direction, int octaves)
{
    rig.param (ParamIndex::Function, function)
        .param (ParamIndex::Arpeggio, arpeggio)
        .param (ParamIndex::ArpeggioOctDir, direction)
        .param (ParamIndex::ArpeggioOctM1, (octaves & M1) != 0)
        .param (ParamIndex::ArpeggioOctP1, (octaves & P1) != 0)
        .param (ParamIndex::ArpeggioOctP2, (octaves & P2) != 0)
        .settle();
}

// The pitches that the next n arpeggiator steps play (one block, a step per sub-block).
Pitches steps (KeyboardRig& rig, int n)
{
    for (int i = 0; i < n; ++i)
        rig.arpStep (32 * i);
    rig.block();
    return rig.startedPitches();
}
}

// In Mono each step is one NoteStart of the slot, so the trace reads as the arpeggio.
TEST (Arpeggiator, WalksKeysAndOctavesInEachOrder)
{
    struct Case
    {
        const char* name;
        int arpeggio, direction;
        Pitches keys;
        int startPitch;
        Pitches expected;
    };
    const Pitches chord { 60, 64, 67 };
    const Case cases[] = {
        { "Up, octaves Up", Up, OctUp, chord, 60, { 64, 67, 72, 76, 79, 60, 64 } },
        { "Up/Down, octaves Up", UpDown, OctUp, chord, 60, { 64, 67, 64, 72, 76, 79, 76, 60, 64 } },
        { "Up/Down, octaves Up/Down", UpDown, OctUpDown, chord, 60, { 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64, 67, 72 } },
        { "Down, octaves Down", Down, OctDown, chord, 72, { 67, 64, 60, 79, 76, 72, 67 } },
        { "Up, octaves Up/Down", Up, OctUpDown, chord, 60, { 64, 67, 72, 76, 79, 60, 64, 67, 72 } },
        { "Up/Down on a single key turns in the next octave", UpDown, OctUp, { 60 }, 60, { 72, 60, 72, 60 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyboardRig rig;
        setUp (rig, Mono, c.arpeggio, c.direction, P1);

        for (int key : c.keys)
            rig.on (key, 100);
        rig.block();
        ASSERT_FALSE (rig.startedPitches().empty());
        EXPECT_EQ (rig.startedPitches().front(), c.startPitch);

        EXPECT_EQ (steps (rig, static_cast<int> (c.expected.size())), c.expected);
    }
}

TEST (Arpeggiator, OffsetsPastTheKeyboardEndsFoldIntoItsTopAndBottomOctaves)
{
    KeyboardRig rig;
    setUp (rig, Mono, Up, OctUp, M1 | P1 | P2);

    // Key 5 one octave down is -7, folded to 5; key 120 up one or two octaves is 132 or
    // 144, both folded to 120.
    rig.on (5, 100).on (120, 100).block();
    EXPECT_EQ (rig.startedPitches().front(), 5);
    EXPECT_EQ (steps (rig, 9), (Pitches { 108, 5, 120, 17, 120, 29, 120, 5, 108 }));
}

TEST (Arpeggiator, SingleKeyInOneOctavePlaysNothingMore)
{
    KeyboardRig rig;
    setUp (rig, Mono, Up, OctUp, 0);
    rig.on (60, 100).settle();

    EXPECT_EQ (steps (rig, 3), Pitches {});
    EXPECT_EQ (rig.amp, Trace {});
}

TEST (Arpeggiator, RandomSequenceFromASeededGenerator)
{
    KeyboardRig rig;
    setUp (rig, Mono, Random, OctUp, P1);
    rig.on (60, 100).on (64, 100).on (67, 100).settle();

    // In pitch order the octave moves after every fourth step. A repeated pitch is
    // played again, not skipped.
    tessel::Random15::seed (1);
    EXPECT_EQ (steps (rig, 12), (Pitches { 60, 64, 60, 79, 76, 76, 76, 67, 67, 67, 60, 79 }));
}

TEST (Arpeggiator, PolyMovesTheStartedSlotThenTradesSlotsAndStopsOnRelease)
{
    KeyboardRig rig;
    setUp (rig, Poly4, Up, OctUp, 0);

    rig.on (60, 100).on (64, 90);
    EXPECT_EQ (rig.block(), 1);
    EXPECT_EQ (rig.note, (Trace { "start s0 60 v100", "press s0 0", "on s0 v100" }));

    // The first step moves the started slot to the next pitch, without a new gate.
    rig.arpStep();
    EXPECT_EQ (rig.block(), 0);
    EXPECT_EQ (rig.note, (Trace { "start s0 64 v90", "press s0 0" }));
    EXPECT_EQ (rig.amp, Trace {});

    // Later steps release the last pitch and strike the next one.
    rig.arpStep (50);
    EXPECT_EQ (rig.block(), 0b10);
    EXPECT_EQ (rig.note, (Trace { "off s0 v64 @1", "start s1 60 v100 @1", "press s1 0 @1", "on s1 v100 @1" }));
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64 @50", "on s1 v100 @50" }));

    // Releasing the key being played only marks it; the last key up stops the arpeggio
    // with a note-off of the arpeggiated pitch.
    rig.off (60, 20).off (64, 30).block();
    EXPECT_EQ (rig.amp, (Trace { "off s1 v30" }));

    // A new key plays at once and the arpeggio resumes from where it stopped.
    rig.on (67, 80).block();
    EXPECT_EQ (rig.note, (Trace { "start s0 67 v80", "press s0 0", "on s0 v80" }));
    EXPECT_EQ (steps (rig, 2), (Pitches { 67 }));
}

TEST (Arpeggiator, SwitchingOffInPolyReleasesAnOctaveShiftedPitch)
{
    KeyboardRig rig;
    setUp (rig, Poly4, Up, OctUp, P1);
    rig.on (60, 100).settle();
    EXPECT_EQ (steps (rig, 1), (Pitches { 72 }));

    // 72 belongs to no key: once the arpeggiator is off, nothing else would release it.
    rig.param (ParamIndex::Arpeggio, Off, 3).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64 @3" }));

    rig.off (60).block();
    EXPECT_EQ (rig.amp, Trace {});
}

TEST (Arpeggiator, HoldKeepsTheArpeggioRunningAndANewGroupReplacesIt)
{
    KeyboardRig rig;
    setUp (rig, Mono, Up, OctUp, 0);
    rig.param (ParamIndex::KeyboardHold, 1).on (60, 100).on (64, 100).off (60).off (64).settle();

    EXPECT_EQ (steps (rig, 3), (Pitches { 64, 60, 64 }));

    rig.on (70, 100).on (72, 100).off (70).off (72).settle();
    EXPECT_EQ (steps (rig, 3), (Pitches { 70, 72, 70 }));

    // Hold off with every key up: the sounding arpeggio note ends, the next step finds
    // nothing to play.
    rig.param (ParamIndex::KeyboardHold, 0).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64" }));
    EXPECT_EQ (steps (rig, 2), Pitches {});
}

TEST (Arpeggiator, NoNoteOutlivesItsKeys)
{
    struct Case
    {
        const char* name;
        std::function<void (KeyboardRig&)> play;   // ends with every key up
        Trace expectedLastAmp;
    };
    const Case cases[] = {
        { "a key sounding before the arpeggiator came on, let go before its first step",
          [] (KeyboardRig& rig) { rig.on (60, 100).settle(); rig.param (ParamIndex::Arpeggio, Up).settle(); rig.off (60, 30); },
          { "off s0 v30" } },
        { "the arpeggio note of a key kept down by the pedal through all-notes-off",
          [] (KeyboardRig& rig)
          {
              rig.param (ParamIndex::Arpeggio, Up).param (ParamIndex::ArpeggioOctP1, 1).event (EventCode::SustainPedal, 1).on (60, 100).settle();
              steps (rig, 1);
              rig.event (EventCode::AllNotesOff, 0).arpStep().settle();
              rig.event (EventCode::SustainPedal, 0);
          },
          { "off s0 v64" } },
        { "the same under Hold, a second key joining and leaving meanwhile",
          [] (KeyboardRig& rig)
          {
              rig.param (ParamIndex::Arpeggio, Up).param (ParamIndex::KeyboardHold, 1).event (EventCode::SustainPedal, 1).on (52, 100).settle();
              rig.event (EventCode::AllNotesOff, 0).on (46, 90).off (46).settle();
              rig.event (EventCode::SustainPedal, 0).settle();
              rig.param (ParamIndex::KeyboardHold, 0);
          },
          { "off s0 v64" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyboardRig rig;
        setUp (rig, Poly4, Off, OctUp, 0);
        c.play (rig);
        rig.block();
        EXPECT_EQ (rig.amp, c.expectedLastAmp);

        // Nothing is left for a later step or key release to end.
        rig.arpStep().off (60).off (52).block();
        EXPECT_EQ (rig.amp, Trace {});
    }
}
