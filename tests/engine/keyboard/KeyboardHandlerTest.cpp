/*
 * Plays keys, pedals, parameters and clock gates into a KeyboardHandler and compares the events it
 * writes with expected lines of text. Calls such as rig.on() or rig.param() merely queue input;
 * block() then processes it, replaces the traces in rig.note and rig.amp, and returns the
 * handler's mask of triggered slots, bit 0 for slot 0. Held keys, pedals and modes carry over from
 * block to block within one rig, so the order of the calls is part of each test. Steps whose
 * output does not matter end in settle(), which keeps their events out of the next trace. Slot
 * status is the exception: it lasts one block and otherwise reports silence.
 */
#include "tests/engine/keyboard/KeyboardRig.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

// The engine's names and the keyboard rig's, as every test here uses them.
using namespace tessel;
using namespace tessel::test;

namespace
{
// The numbers go unchanged into ParamIndex::Triggering, so they must stay equal to that
// parameter's steps; reordering the names would make the tests play another mode.
enum Triggering { Single = 0, Mult = 1, Rpt1 = 2, Rpt2 = 3, Rpt12 = 4 };

// Sets one bit per listed slot: slots ({ 0, 2 }) gives 0b101. An empty list gives 0 and a repeated
// slot changes nothing, but an index must stay within 0 to 31, as a wider shift of a 32-bit value
// is undefined.
constexpr std::uint32_t slots (std::initializer_list<int> list)
{
    std::uint32_t mask = 0;
    for (int s : list)
        mask |= 1u << s;
    return mask;
}

// A change of Function writes "duo" and "vpn" lines into the note queue. Running a block here
// takes them out, so that a test's first trace starts with its own events.
void setFunction (KeyboardRig& rig, int function)
{
    rig.param (ParamIndex::Function, function).settle();
}
}

TEST (KeyboardHandler, PolyNoteGoesToAFreeSlotAndTwoInOneBlockNeverShareOne)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);

    rig.on (60, 100, 0).on (64, 90, 40);
    EXPECT_EQ (rig.block(), 0b11);
    // The second key's sample time 40 becomes sub-block 40 >> 5 = 1 here, while the amplifier
    // trace keeps 40.
    EXPECT_EQ (rig.note, (Trace { "start s0 60 v100", "press s0 0", "on s0 v100",
                                  "start s1 64 v90 @1", "press s1 0 @1", "on s1 v90 @1" }));
    EXPECT_EQ (rig.amp, (Trace { "on s0 v100", "on s1 v90 @40" }));
}

TEST (KeyboardHandler, NoteQueueTimesCountSubBlocksFromTheBlockPhase)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);

    // The phase stays at 30 for both blocks, as the rig does not reset it. One sample of
    // difference, 1 against 2, is then enough to cross into the next sub-block.
    rig.phase = 30;
    rig.on (60, 100, 1).block();
    EXPECT_EQ (rig.note.front(), "start s0 60 v100");   // (1 + 30) >> 5 = 0
    rig.on (62, 100, 2).block();
    EXPECT_EQ (rig.note.front(), "start s1 62 v100 @1");   // (2 + 30) >> 5
    // The amplifier event keeps its sample time 2; the phase is not added to it.
    EXPECT_EQ (rig.amp, (Trace { "on s1 v100 @2" }));
}

TEST (KeyboardHandler, FifthKeyInPoly4StealsReleaseThenSustainThenDecayElseSlotZero)
{
    // The four masks name the slots in each envelope stage, and levels holds the loudness of slots
    // 0 to 3, which decides between several slots in the same stage.
    struct Case
    {
        const char* name;
        std::uint32_t release, sustain, decay, attack;
        float levels[4];
        int expectedSlot;
    };

    // Stage comes before level. In the last case slots 1 and 2 have level 0 but are in attack, so
    // the choice is between 0.7 in slot 0 and 0.6 in slot 3, and slot 3 is taken.
    const Case cases[] = {
        { "a slot in release first", slots ({ 2 }), slots ({ 1 }), slots ({ 3 }), slots ({ 0 }), {}, 2 },
        { "then one in sustain", 0, slots ({ 1 }), slots ({ 3 }), slots ({ 0, 2 }), {}, 1 },
        { "then one in decay", 0, 0, slots ({ 3 }), slots ({ 0, 1, 2 }), {}, 3 },
        { "every slot in its attack: slot 0", 0, 0, 0, slots ({ 0, 1, 2, 3 }), {}, 0 },
        { "the quietest of two releasing slots", slots ({ 1, 2 }), 0, 0, slots ({ 0, 3 }), { 0, 0.5f, 0.25f, 0 }, 2 },
        { "the quietest of two sustaining slots", 0, slots ({ 0, 3 }), 0, slots ({ 1, 2 }), { 0.7f, 0, 0, 0.6f }, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyboardRig rig;
        setFunction (rig, Poly4);
        // The four keys fill slots 0 to 3. This block must run before withStatus(), whose status
        // would otherwise be used up here instead of by the fifth key.
        rig.on (60, 100).on (62, 100).on (64, 100).on (65, 100).settle();

        std::copy (std::begin (c.levels), std::end (c.levels), rig.levels.level);
        // The idle mask is 0 and the other masks cover all four slots, so no slot is free and the
        // new key has to steal one.
        rig.withStatus (0, c.release, c.sustain, c.decay, c.attack).on (67, 100);
        EXPECT_EQ (rig.block(), 1 << c.expectedSlot);

        const std::string s = "s" + std::to_string (c.expectedSlot);
        EXPECT_EQ (rig.note, (Trace { "start " + s + " 67 v100", "press " + s + " 0", "on " + s + " v100" }));
        // The stolen slot gets a new gate-on with no gate-off before it.
        EXPECT_EQ (rig.amp, (Trace { "on " + s + " v100" }));
    }
}

TEST (KeyboardHandler, SlotTakenInABlockIsNotOfferedAgainAndASoundingPitchRestrikesItsSlot)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);
    // In order of playing, 60, 62, 64 and 65 take slots 0, 1, 2 and 3; the steps below rely on
    // this.
    rig.on (60, 100).on (62, 100).on (64, 100).on (65, 100).settle();

    // One slot in release for two new keys: the second falls back to slot 0.
    rig.withStatus (0, slots ({ 2 }), 0, 0, slots ({ 0, 1, 3 })).on (67, 100).on (69, 100);
    // Bits 2 and 0: 67 takes the releasing slot 2. The status still shows that slot in release
    // when 69 arrives, so the handler has to remember by itself that it is taken.
    EXPECT_EQ (rig.block(), 0b101);
    EXPECT_EQ (rig.amp, (Trace { "on s2 v100", "on s0 v100" }));

    // 64 lost its slot to 67 and is silent now; 62 still sounds in slot 1 and is struck again.
    rig.withStatus (0, 0, 0, 0, slots ({ 0, 1, 2, 3 })).on (62, 80);
    // With every slot in attack, stealing would pick slot 0. Bit 1 therefore shows that 62 was
    // found by its pitch.
    EXPECT_EQ (rig.block(), 0b10);
    EXPECT_EQ (rig.note, (Trace { "start s1 62 v80", "press s1 0", "on s1 v80" }));
    EXPECT_EQ (rig.amp, (Trace { "on s1 v80" }));
}

// The legato pedal reverses the triggering mode: Single opens new gates on an overlapping key with
// the pedal down, Mult with the pedal up.
TEST (KeyboardHandler, MonoLegatoRetriggersByTriggeringModeAndLegatoPedal)
{
    struct Case
    {
        int triggering, legatoPedal;
        bool newGates;
    };
    const Case cases[] = { { Single, 0, false }, { Single, 1, true }, { Mult, 0, true }, { Mult, 1, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("triggering " + std::to_string (c.triggering) + ", legato pedal " + std::to_string (c.legatoPedal));
        KeyboardRig rig;
        rig.param (ParamIndex::Triggering, c.triggering).param (ParamIndex::Function, Mono);
        rig.event (EventCode::LegatoPedal, c.legatoPedal).settle();

        rig.on (60, 100);
        EXPECT_EQ (rig.block(), 1);
        // A phrase starts with the first key. The overlapping key below adds no "phrase" line,
        // even where it opens new gates.
        EXPECT_EQ (rig.note, (Trace { "phrase 0", "on s0 v100", "start s0 60 v100", "press s0 0" }));
        EXPECT_EQ (rig.amp, (Trace { "on s0 v100" }));

        rig.on (64, 90);
        // Without new gates the mask is 0, though the slot still moves to the new pitch through
        // its "start" line.
        EXPECT_EQ (rig.block(), c.newGates ? 1 : 0);
        if (c.newGates)
        {
            EXPECT_EQ (rig.note, (Trace { "on s0 v90", "start s0 64 v90", "press s0 0" }));
            EXPECT_EQ (rig.amp, (Trace { "on s0 v90" }));
        }
        else
        {
            EXPECT_EQ (rig.note, (Trace { "start s0 64 v90", "press s0 0" }));
            EXPECT_EQ (rig.amp, Trace {});
        }
    }
}

TEST (KeyboardHandler, MonoReleaseReturnsToTheOldestHeldKey)
{
    KeyboardRig rig;
    setFunction (rig, Mono);
    rig.on (60, 100).on (64, 90).on (67, 80).settle();

    // 60 and 64 are still down, and the pitch goes back to 60 rather than to 64, the key struck
    // just before 67. The returning key brings its own note-on velocity 100; the release velocity
    // 10 appears nowhere.
    rig.off (67, 10).block();
    EXPECT_EQ (rig.note, (Trace { "start s0 60 v100", "press s0 0" }));

    rig.off (60, 10).block();
    EXPECT_EQ (rig.note, (Trace { "start s0 64 v90", "press s0 0" }));

    // With no key left to return to, the gates close, and now the release velocity 30 is passed
    // on.
    rig.off (64, 30).block();
    EXPECT_EQ (rig.note, (Trace { "off s0 v30" }));
    EXPECT_EQ (rig.amp, (Trace { "off s0 v30" }));

    // The phrase is over: the next key starts a new one.
    rig.on (62, 70).block();
    EXPECT_EQ (rig.note.front(), "phrase 0");
}

TEST (KeyboardHandler, SustainPedalKeepsNotesAndReleasesEachWithItsOwnVelocity)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);
    // 64 is struck first and gets slot 0, 60 gets slot 1, so that the release below can be told
    // apart from slot order.
    rig.on (64, 90).on (60, 100).settle();

    rig.event (EventCode::SustainPedal, 1).off (60, 30).off (64, 0).block();
    EXPECT_EQ (rig.note, Trace {});
    EXPECT_EQ (rig.amp, Trace {});

    // A note-off without velocity takes the key's own velocity.
    rig.event (EventCode::SustainPedal, 0, 40).block();
    // 60 keeps the 30 of its note-off; 64 came up with 0 and leaves with its note-on velocity 90.
    // Both offs carry the time of the pedal, not of the keys.
    EXPECT_EQ (rig.amp, (Trace { "off s1 v30 @40", "off s0 v90 @40" }));
    EXPECT_EQ (rig.note, (Trace { "off s1 v30 @1", "off s0 v90 @1" }));

    // Nothing is left to release.
    rig.event (EventCode::SustainPedal, 1).event (EventCode::SustainPedal, 0).block();
    EXPECT_EQ (rig.amp, Trace {});
}

TEST (KeyboardHandler, SostenutoHoldsOnlyTheKeysDownAtThePress)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);
    rig.on (60, 100).settle();

    // 60 is down at the press and is held. 64 comes after it, so its note-off takes effect at once
    // although the pedal is still down.
    rig.event (EventCode::SostenutoPedal, 1).on (64, 90).off (60).off (64, 20).block();
    EXPECT_EQ (rig.amp, (Trace { "on s1 v90", "off s1 v20" }));

    // Struck again while held by the pedal: swallowed, it was sounding all along.
    rig.on (60, 127).off (60).block();
    EXPECT_EQ (rig.note, Trace {});
    EXPECT_EQ (rig.amp, Trace {});

    rig.event (EventCode::SostenutoPedal, 0).block();
    // The held key leaves with velocity 64, not with the 100 or 127 it was struck with.
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64" }));
}

TEST (KeyboardHandler, SostenutoLeavesNoMarkToSwallowALaterNote)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);

    // 62 is still down when the pedal comes up, then released normally.
    rig.on (62, 100).event (EventCode::SostenutoPedal, 1).event (EventCode::SostenutoPedal, 0).off (62, 50).settle();

    // At the next press of the pedal nothing is held, so 62 must sound.
    rig.event (EventCode::SostenutoPedal, 1).on (62, 80);
    // A mark left over from the first press would make this note-on look like a repeat of a held
    // key: the mask would be 0 and the amplifier trace empty.
    EXPECT_EQ (rig.block(), 1);
    EXPECT_EQ (rig.amp.size(), 1u);
}

TEST (KeyboardHandler, SoftPedalHalvesVelocities)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);

    // The pedal counts at the moment each key is struck, even within one block: the first 100
    // becomes 50, the second stays 100.
    rig.event (EventCode::SoftPedal, 1).on (60, 100).event (EventCode::SoftPedal, 0).on (64, 100).block();
    EXPECT_EQ (rig.amp, (Trace { "on s0 v50", "on s1 v100" }));
}

TEST (KeyboardHandler, RepeatTriggeringFollowsTheEnvelopeRepeatClock)
{
    KeyboardRig rig;
    rig.param (ParamIndex::Triggering, Rpt1).param (ParamIndex::Function, Poly4).settle();

    // Without notes the clock changes nothing.
    rig.clock (true, 0, 10).clock (false, 0, 20).block();
    EXPECT_EQ (rig.note, Trace {});
    EXPECT_EQ (rig.amp, Trace {});

    // "Rpt 1": the amplifier waits for the clock, the note-slot envelopes trigger with a restart.
    rig.on (60, 100).on (64, 90);
    // The mask follows the amplifier gates, so it is 0 here although both notes have started.
    EXPECT_EQ (rig.block(), 0);
    EXPECT_EQ (rig.note, (Trace { "start s0 60 v100", "press s0 0", "restart s0", "on s0 v100",
                                  "start s1 64 v90", "press s1 0", "restart s1", "on s1 v90" }));
    EXPECT_EQ (rig.amp, Trace {});

    rig.clock (true, 0, 100).clock (false, 0, 200);
    EXPECT_EQ (rig.block(), 0b11);
    // One event serves both slots, with a common velocity of 64 in place of the keys' 100 and 90.
    EXPECT_EQ (rig.amp, (Trace { "on s0,1 v64 @100", "off s0,1 v64 @200" }));
    EXPECT_EQ (rig.note, Trace {});

    // "Rpt 1+2": both.
    rig.param (ParamIndex::Triggering, Rpt12).clock (true, 0, 64).block();
    EXPECT_EQ (rig.amp, (Trace { "on s0,1 v64 @64" }));
    // The note slots now follow the clock as well, at sub-block 64 >> 5 = 2.
    EXPECT_EQ (rig.note, (Trace { "on s0,1 v64 @2" }));
}

TEST (KeyboardHandler, Poly8ToPoly4ReleasesSlotsFourToSevenOnly)
{
    KeyboardRig rig;
    setFunction (rig, Poly8);
    for (int k = 0; k < 8; ++k)
        rig.on (60 + k, 100);
    rig.settle();

    // Key 60 + k sits in slot k, so the change to four slots cuts off keys 64 to 67. In the note
    // queue 10 >> 5 = 0, which is why those lines carry no time.
    rig.param (ParamIndex::Function, Poly4, 10).block();
    EXPECT_EQ (rig.amp, (Trace { "off s4 v64 @10", "off s5 v64 @10", "off s6 v64 @10", "off s7 v64 @10" }));
    EXPECT_EQ (rig.note, (Trace { "off s4 v64", "off s5 v64", "off s6 v64", "off s7 v64", "duo 0", "vpn 0/4" }));

    // The released keys' own note-offs find nothing; the others still sound.
    rig.off (65).off (61, 40).block();
    EXPECT_EQ (rig.amp, (Trace { "off s1 v40" }));
}

TEST (KeyboardHandler, FunctionAndUnisonChooseModeAndVoicesPerNote)
{
    struct Case
    {
        int function, unison;
        Trace expected;
    };
    // "vpn" shows the unison setting before the slash and the voices per note after it. Duo
    // reports 0 voices here, unlike the other modes.
    const Case cases[] = {
        { Mono, 0, { "duo 0", "vpn 0/1" } },
        { Duo, 0, { "duo 1", "vpn 0/0" } },
        { Poly12, 0, { "duo 0", "vpn 0/12" } },
        { Poly16, 3, { "duo 0", "vpn 3/16" } },
        { Poly8, 1, { "duo 0", "vpn 1/8" } },   // unison "Mono" plays one slot with the Function's voices
    };

    for (const auto& c : cases)
    {
        KeyboardRig rig;
        // Settled on its own, so that the trace holds just what the change of Function writes.
        rig.param (ParamIndex::UnisonMode, c.unison).settle();
        rig.param (ParamIndex::Function, c.function).block();
        EXPECT_EQ (rig.note, c.expected) << "function " << c.function << ", unison " << c.unison;
    }
}

TEST (KeyboardHandler, ExpressionAndChannelPressureReachTheChannelsSlotInMonoAndDuo)
{
    struct Case
    {
        int function;
        Trace expected;
    };
    // In Mono and Duo channel 1 addresses slot 1; in Poly4 the same events go to all slots. The
    // mod wheel goes to all slots in each of these modes.
    const Case cases[] = {
        { Mono, { "expr s1 100", "chanpress s1 20", "wheel all 7" } },
        { Duo, { "expr s1 100", "chanpress s1 20", "wheel all 7" } },
        { Poly4, { "expr all 100", "chanpress all 20", "wheel all 7" } },
    };

    for (const auto& c : cases)
    {
        KeyboardRig rig;
        setFunction (rig, c.function);
        rig.event (EventCode::expression (1), 100).event (EventCode::channelPressure (1), 20).event (EventCode::ModWheel, 7).block();
        EXPECT_EQ (rig.note, c.expected) << "function " << c.function;
    }
}

TEST (KeyboardHandler, PolyPressureReachesTheSlotSoundingTheKey)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);
    rig.on (60, 100).on (64, 100).settle();

    // 64 was struck on channel 0, yet pressure on channel 3 reaches it: the key decides, not the
    // channel. 62 does not sound, so its pressure leaves no line.
    rig.event (EventCode::polyPressure (3, 64), 55).event (EventCode::polyPressure (0, 62), 10).block();
    EXPECT_EQ (rig.note, (Trace { "press s1 55" }));
}

TEST (KeyboardHandler, PedalsForwardedWithoutThePhase)
{
    KeyboardRig rig;
    rig.phase = 31;
    rig.event (EventCode::Hold2Pedal, 1, 40).event (EventCode::PortamentoPedal, 1, 70).block();
    EXPECT_EQ (rig.amp, (Trace { "hold2 1 @40" }));
    // 40 >> 5 = 1 and 70 >> 5 = 2. Adding the phase of 31 would give 2 and 3. Hold 2 goes to both
    // queues, the portamento pedal to the note queue.
    EXPECT_EQ (rig.note, (Trace { "hold2 1 @1", "porta 1 @2" }));
}

TEST (KeyboardHandler, HoldKeepsAGroupUntilTheNextOneStartsOrHoldGoesOff)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);
    rig.param (ParamIndex::KeyboardHold, 1).on (60, 100).on (64, 100).off (60).off (64).block();
    EXPECT_EQ (rig.amp, (Trace { "on s0 v100", "on s1 v100" }));

    // The first key after all were up starts a new group: the old one goes.
    rig.on (67, 90).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64", "off s1 v64", "on s2 v90" }));

    // Hold off: keys no longer down are released, keys still down keep sounding.
    rig.on (69, 90).off (67).param (ParamIndex::KeyboardHold, 0, 5).block();
    EXPECT_EQ (rig.amp, (Trace { "on s0 v90", "off s2 v64 @5" }));

    // A repeated "off" changes nothing.
    rig.param (ParamIndex::KeyboardHold, 0).block();
    EXPECT_EQ (rig.amp, Trace {});
    // 69 was still down when Hold went off, so it ends as a normal key does, with the velocity of
    // its own note-off.
    rig.off (69, 33).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v33" }));
}

TEST (KeyboardHandler, AllNotesOffReleasesEveryHeldAndLatchedKey)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);
    rig.param (ParamIndex::KeyboardHold, 1).on (60, 100).on (64, 100).off (60).settle();

    // 64 is still down, 60 only latched: both go.
    rig.event (EventCode::AllNotesOff, 0, 8).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64 @8", "off s1 v64 @8" }));

    // Hold is still on: every new key after all were up starts a group of its own.
    rig.on (62, 100).off (62).on (65, 100).block();
    // No note-off for 64 ever came, yet 65 counts as the first key after all were up:
    // all-notes-off also forgets which keys are down.
    EXPECT_EQ (rig.amp, (Trace { "on s0 v100", "off s0 v64", "on s1 v100" }));
}

TEST (KeyboardHandler, DuoPlaysTheNewestKeyAsSecondPitchAndReturnsOnRelease)
{
    KeyboardRig rig;
    setFunction (rig, Duo);

    rig.on (60, 100).block();
    // The one slot carries two pitches, set by "start" and "target". A first key sets both.
    EXPECT_EQ (rig.note, (Trace { "phrase 0", "on s0 v100", "start s0 60 v100", "press s0 0", "target s0 60 v100" }));

    rig.on (64, 90).block();
    // The second key moves just the target pitch; no gate opens, so the envelopes run on.
    EXPECT_EQ (rig.note, (Trace { "target s0 64 v90" }));

    rig.off (64).block();
    EXPECT_EQ (rig.note, (Trace { "target s0 60 v100" }));

    rig.off (60, 20).block();
    EXPECT_EQ (rig.note, (Trace { "off s0 v20" }));
    EXPECT_EQ (rig.amp, (Trace { "off s0 v20" }));
}

TEST (KeyboardHandler, DuoSlotTakenOverByAnotherKeyIsReleasedByHold)
{
    KeyboardRig rig;
    setFunction (rig, Duo);
    // When 60 comes up, 64 takes over the first pitch with a "start". It needs no new "target",
    // having had that pitch since it was struck.
    rig.on (60, 100).on (64, 90).off (60).block();
    EXPECT_EQ (rig.note, (Trace { "phrase 0", "on s0 v100", "start s0 60 v100", "press s0 0", "target s0 60 v100",
                                  "target s0 64 v90",
                                  "start s0 64 v90", "press s0 0" }));

    // 64 sounds on both pitches now; hold it, let go, and release the hold.
    rig.param (ParamIndex::KeyboardHold, 1).off (64).block();
    // 64 was struck before Hold went on and is kept all the same, because it was still down at
    // that moment.
    EXPECT_EQ (rig.amp, Trace {});
    rig.param (ParamIndex::KeyboardHold, 0).block();
    // The slot was opened by 60 but now belongs to 64, so dropping 64 has to close it.
    EXPECT_EQ (rig.amp, (Trace { "off s0 v64" }));
}

TEST (KeyboardHandler, ResetSilencesEverySoundingSlot)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);
    rig.on (60, 100).on (64, 100).event (EventCode::SustainPedal, 1).settle();

    rig.handler.reset();
    // reset() writes outside a block, so its output is read straight from the queue. Left there,
    // it would turn up in the trace of the next block.
    EXPECT_EQ (KeyboardRig::drain (rig.amplifierQueue), (Trace { "off s0 v64", "off s1 v64" }));

    // Keys and marks are forgotten: the pedal coming up releases nothing, a key starts afresh.
    rig.event (EventCode::SustainPedal, 0).on (60, 100);
    EXPECT_EQ (rig.block(), 1);
    EXPECT_EQ (rig.amp, (Trace { "on s0 v100" }));
}

TEST (KeyboardHandler, NeverAllocatesWhileProcessing)
{
    KeyboardRig rig;
    rig.chords.addNote (60, 64, 10);
    rig.chords.addNote (64, 90, 0);
    rig.chords.addNote (67, 30, 0);

    long allocations = 0;
    auto block = [&]
    {
        {
            // The inner scope limits the count to run(). Queuing the input happens before it and
            // draining after it, as the rig builds strings and vectors there.
            tessel::test::AllocationCounter counter;
            rig.run();
            allocations += counter.count();
        }
        KeyboardRig::drain (rig.noteQueue);
        KeyboardRig::drain (rig.amplifierQueue);
    };

    // Every mode, pedal and trigger path with plain notes.
    for (int function : { Poly16, Mono, Duo, Poly4 })
    {
        rig.param (ParamIndex::Function, function).param (ParamIndex::Triggering, Rpt12).event (EventCode::ChordMemoryReload, 0);
        // 24 keys for at most 16 slots, so slots also have to be stolen. k & 15 wraps the
        // channels, with k = 16 back on channel 0.
        for (int k = 0; k < 24; ++k)
            rig.on (40 + 2 * k, 1 + 5 * k, k, k & 15);
        rig.event (EventCode::SustainPedal, 1).event (EventCode::SostenutoPedal, 1).event (EventCode::SoftPedal, 1);
        rig.event (EventCode::polyPressure (0, 44), 90).event (EventCode::expression (2), 20).event (EventCode::ModWheel, 64);
        rig.clock (true, 0, 100).clock (false, 0, 150).event (EventCode::Hold2Pedal, 1, 160).event (EventCode::LegatoPedal, 1);
        // Lets go of every second key; the others are still down when all-notes-off arrives at
        // time 400.
        for (int k = 0; k < 24; k += 2)
            rig.off (40 + 2 * k, 30, 200, k & 15);
        rig.event (EventCode::SustainPedal, 0, 300).event (EventCode::SostenutoPedal, 0, 301).event (EventCode::SoftPedal, 0);
        rig.event (EventCode::AllNotesOff, 0, 400);
        block();
    }

    // The arpeggiator in every order, with hold groups.
    rig.param (ParamIndex::KeyboardHold, 1).param (ParamIndex::ArpeggioOctM1, 1).param (ParamIndex::ArpeggioOctP2, 1);
    for (int arpeggio = 1; arpeggio <= 4; ++arpeggio)
        for (int direction = 0; direction < 4; ++direction)
        {
            rig.param (ParamIndex::Arpeggio, arpeggio).param (ParamIndex::ArpeggioOctDir, direction).param (ParamIndex::ArpeggioOrder, direction & 1);
            rig.on (50 + direction, 100).on (57, 90).on (62, 80).off (57);
            // Twelve steps, at times 0 to 110, run in one block for each of the 16 settings.
            for (int step = 0; step < 12; ++step)
                rig.arpStep (step * 10);
            block();
        }
    rig.param (ParamIndex::KeyboardHold, 0).param (ParamIndex::Arpeggio, 0);
    block();

    // Chord memory: capture, both modes, fitting, pressure, switching off.
    rig.param (ParamIndex::Function, Poly16).on (48, 100).on (52, 90).param (ParamIndex::ChordMemory, 1);
    rig.param (ParamIndex::ChordMode, 1).param (ParamIndex::ChordKey, 5);
    for (int k = 0; k < 6; ++k)
        rig.on (30 + 7 * k, 100);
    // Of the keys 30, 37, 44, 51, 58 and 65 struck above, 44 gets pressure and 37 comes up; 125
    // was not struck, which covers a note-off that matches no key.
    rig.event (EventCode::polyPressure (0, 44), 60).off (37).off (125).param (ParamIndex::ChordMemory, 0);
    rig.event (EventCode::PatchLoading, 1).event (EventCode::ChordMemoryReload, 0).param (ParamIndex::ChordMemory, 1);
    rig.event (EventCode::PatchLoading, 0).on (70, 100).off (70);
    block();

    {
        // prepare() is not part of a block and needs a counter of its own.
        tessel::test::AllocationCounter counter;
        rig.handler.prepare();
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0);
}

TEST (KeyboardHandler, AKeyThatLostItsLatchWhileDownIsLetGoDespiteHold)
{
    KeyboardRig rig;
    setFunction (rig, Poly4);

    // Hold off while 60 is down drops it from the latched keys; with Hold on again,
    // nothing would ever release it once it comes up.
    rig.param (ParamIndex::KeyboardHold, 1).on (60, 100).param (ParamIndex::KeyboardHold, 0).param (ParamIndex::KeyboardHold, 1).settle();
    rig.off (60, 30).block();
    EXPECT_EQ (rig.amp, (Trace { "off s0 v30" }));

    // Keys pressed under Hold stay held by it.
    rig.on (62, 100).off (62, 30).block();
    EXPECT_EQ (rig.amp, (Trace { "on s0 v100" }));
}

TEST (KeyboardHandler, DuoNeverStartsANoteFromANoteOff)
{
    KeyboardRig rig;
    setFunction (rig, Duo);

    // All-notes-off under the sustain pedal marks 60 in all 16 rows; at pedal up the rows
    // other than 0 reach Duo slots that sound nothing, while 64 is still down.
    rig.event (EventCode::SustainPedal, 1).on (60, 100).event (EventCode::AllNotesOff, 0).on (64, 90).settle();
    rig.event (EventCode::SustainPedal, 0).block();
    EXPECT_EQ (rig.note, (Trace { "start s0 64 v90", "press s0 0" }));   // row 0: 64 takes over
    // 64 keeps the slot sounding, so no gate closes. A row that answered with a note of its own
    // would show up above as a further "start".
    EXPECT_EQ (rig.amp, Trace {});
}

TEST (KeyboardHandler, BackFromPolyTheFirstKeyStartsAPhrase)
{
    KeyboardRig rig;
    setFunction (rig, Mono);
    // 60 goes down in Mono but comes up in Poly4. If Mono still counted it as held, 62 would be
    // played as an overlapping key, without the "phrase" line.
    rig.on (60, 100).param (ParamIndex::Function, Poly4).off (60).param (ParamIndex::Function, Mono).settle();

    rig.on (62, 90);
    EXPECT_EQ (rig.block(), 1);
    EXPECT_EQ (rig.note, (Trace { "phrase 0", "on s0 v90", "start s0 62 v90", "press s0 0" }));
}
