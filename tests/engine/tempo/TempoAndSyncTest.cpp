/*
 * Drives the tempo object block by block under a fake host and compares the events it posts with
 * lists worked out by hand. Rig owns both, catches each event in eventSink and stamps it with
 * blockStart plus the time inside the block, so grids can be checked across block borders. A block
 * is beginBlock, optional processUpTo stops, then advance. In the clock and LFO setters, false
 * addresses the live value and true the one from the message thread, which waits for the next
 * block.
 */
#include "engine/events/EventCodes.h"
#include "engine/tempo/TempoAndSync.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace EventCode = tessel::EventCode;

namespace
{
struct Posted
{
    int code, value, time, absolute;
    // time is left out of the comparison, so expected lists can put 0 there; the absolute time
    // already contains it.
    bool operator== (const Posted& o) const { return code == o.code && value == o.value && absolute == o.absolute; }
};

// Lets GoogleTest print an event in a failed comparison as code, value and absolute time instead
// of raw bytes.
std::ostream& operator<< (std::ostream& os, const Posted& p)
{
    return os << "{" << p.code << ", " << p.value << ", @" << p.absolute << "}";
}

class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};
        return info;
    }

    bool present = true;
    PositionInfo info;
};

// Drives a tempo object block by block the way the synth does and records what it posts
// with absolute sample times. The record is reserved up front so recording never
// allocates.
struct Rig
{
    // Both lambdas hold this, so a Rig has to stay where it was built. The sink is in place before
    // prepare and checks the row of each event and that its time lies inside the current block.
    explicit Rig (float rate = 48000.0f, int maxBlock = 2048, float internalTempo = 120.0f)
        : tempo ([this] { return parameterTempo; }), parameterTempo (internalTempo)
    {
        posted.reserve (1 << 16);
        tempo.eventSink = [this] (ControlCueType row, int code, ParameterValue v, int time)
        {
            EXPECT_EQ (row, AudioThreadRow);
            EXPECT_GE (time, 0);
            EXPECT_LT (time, tempo.getBlockSize());
            posted.push_back ({ code, v.i, time, blockStart + time });
        };
        tempo.prepare (rate, maxBlock);
    }

    void setInternalClock (int clock, int bpm, int stepsPerBar, float gate)
    {
        // The steps divide the bar into periods: 4 beats at 120 bpm and 48 kHz make a bar of 96000
        // samples, so 4 steps give 24000.
        auto& c = tempo.getClock (clock);
        c.setTempoSource (false, SyncableClock::Internal);
        c.setTempo (false, bpm);
        c.setRateFactor (stepsPerBar);
        c.setGateRatio (false, gate);
    }

    // One block; splitAt > 0 adds a MIDI-like stop inside it.
    void block (int n, int splitAt = 0)
    {
        tempo.setPlayHead (playHead);
        tempo.beginBlock();
        if (splitAt > 0 && splitAt < n)
            tempo.processUpTo (splitAt);
        tempo.advance (n);
        // Moved on after advance, since the sink stamps the events of this block with its start.
        blockStart += n;
        if (playHead != nullptr && advancePpq && host.info.getIsPlaying())
        {
            // Quarter notes passed in this block: 2048 samples at 48 kHz and 120 bpm are about
            // 0.0853.
            const double beats = n / (double) tempo.getSampleRate() * (*host.info.getBpm() / 60.0);
            const double ppq = *host.info.getPpqPosition() + beats;
            const auto sig = *host.info.getTimeSignature();
            // Bar lines fall on multiples of the bar in quarter notes. In 3/4, with 3 per bar,
            // position 7.5 gives floor (2.5) x 3 = 6.
            const double quartersPerBar = sig.numerator * 4.0 / sig.denominator;
            host.info.setPpqPosition (ppq);
            host.info.setPpqPositionOfLastBarStart (std::floor (ppq / quartersPerBar) * quartersPerBar);
        }
    }

    void runUntil (int end, const std::vector<int>& sizes)
    {
        // Blocks are not cut to fit, so the run can pass end; tests that list expected events use
        // blockStart as their limit.
        for (size_t i = 0; blockStart < end; ++i)
        {
            const int n = sizes[i % sizes.size()];
            // The second of every three blocks is split at a third; blocks of 1 or 2 samples give
            // 0 there and stay whole.
            block (n, (i % 3 == 1) ? n / 3 : 0);
        }
    }

    // A negative value matches events with any value.
    std::vector<Posted> of (int code, int value = -1) const
    {
        std::vector<Posted> out;
        for (const auto& p : posted)
            if (p.code == code && (value < 0 || p.value == value))
                out.push_back (p);
        return out;
    }

    // Ons and offs of one clock stay in the order they were posted, so the comparison covers the
    // order too.
    std::vector<Posted> gatesOf (int clock) const
    {
        std::vector<Posted> out;
        for (const auto& p : posted)
            if ((p.code == EventCode::ClockGateOn || p.code == EventCode::ClockGateOff) && p.value == clock)
                out.push_back (p);
        return out;
    }

    void useHost (double bpm, int num, int den, bool playing, double ppq = 0.0)
    {
        host.info.setBpm (bpm);
        host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { num, den });
        host.info.setIsPlaying (playing);
        host.info.setPpqPosition (ppq);
        // Bar start 0 is a default; a test that needs another one sets it after this call.
        host.info.setPpqPositionOfLastBarStart (0.0);
        playHead = &host;
    }

    Zen_TempoAndSync tempo;
    float parameterTempo;
    FakePlayHead host;
    juce::AudioPlayHead* playHead = nullptr;
    bool advancePpq = true;
    int blockStart = 0;
    std::vector<Posted> posted;
};

// Gate-on at `firstOn`, then alternating gate-off / gate-on every half step.
std::vector<Posted> alternating (int clock, int firstOn, int gate, int rest, int end)
{
    std::vector<Posted> out;
    // With firstOn 24000, gate and rest 12000 and end 60000 this gives on at 24000, off at 36000
    // and on at 48000; the off at 60000 would belong to the next block.
    for (int t = firstOn; t < end; t += gate + rest)
    {
        out.push_back ({ EventCode::ClockGateOn, clock, 0, t });
        if (t + gate < end)
            out.push_back ({ EventCode::ClockGateOff, clock, 0, t + gate });
    }
    return out;
}

// The sizes stay within the 2048 samples Rig prepares for by default. 31, 32 and 33 sit around the
// 32-sample sub-block.
const std::vector<std::vector<int>> oddBlockPatterns {
    { 2048 },
    { 1, 13, 441, 1000, 2047, 37 },
    { 999 },
    { 32, 33, 31, 127 },
};
}

//==============================================================================
TEST (TempoAndSync, InternalClockAt120BpmKeepsItsGridAcrossOddBlockSizes)
{
    constexpr int end = 200000;

    for (const auto& sizes : oddBlockPatterns)
    {
        SCOPED_TRACE (testing::PrintToString (sizes));
        Rig rig;
        rig.setInternalClock (0, 120, 4, 0.5f);   // 0.25 x 4 x 2880000 / 120
        rig.setInternalClock (1, 120, 8, 0.5f);
        rig.runUntil (end, sizes);

        EXPECT_EQ (rig.tempo.getClock (0).getPeriod(), 24000);
        EXPECT_EQ (rig.tempo.getClock (0).getGateLength(), 12000);
        EXPECT_EQ (rig.tempo.getClock (0).getRestLength(), 12000);
        EXPECT_EQ (rig.tempo.getClock (1).getPeriod(), 12000);

        // A fresh clock opens its gate one period in, then alternates every 12000 samples.
        EXPECT_EQ (rig.gatesOf (0), alternating (0, 24000, 12000, 12000, rig.blockStart));
        EXPECT_EQ (rig.gatesOf (1), alternating (1, 12000, 6000, 6000, rig.blockStart));
    }
}

// A gate ratio of 1 leaves no rest between steps, so there is no moment for a gate-off.
TEST (TempoAndSync, FullGateRatioSendsOnlyGateOns)
{
    Rig rig;
    rig.setInternalClock (0, 120, 4, 1.0f);
    // The run ends at 130095, after the gate-ons at 24000 to 120000 and before the next at 144000,
    // which makes five.
    rig.runUntil (130000, { 441 });

    EXPECT_EQ (rig.tempo.getClock (0).getRestLength(), 0);
    EXPECT_TRUE (rig.of (EventCode::ClockGateOff).empty());
    const auto ons = rig.of (EventCode::ClockGateOn, 0);
    ASSERT_EQ (ons.size(), 5u);
    for (size_t i = 0; i < ons.size(); ++i)
        EXPECT_EQ (ons[i].absolute, 24000 * static_cast<int> (i + 1));
}

//==============================================================================
TEST (TempoAndSync, HostTempoAndTimeSignatureSetTheBar)
{
    struct Case
    {
        double bpm;
        int num, den;
        float rate;
        float beats, barLength;
    };

    const Case cases[] {
        { 90.0, 3, 4, 44100.0f, 3.0f, 88200.0f },    // 3 x (44100 x 60) / 90
        { 125.0, 4, 4, 48000.0f, 4.0f, 92160.0f },
        { 100.0, 6, 8, 48000.0f, 12.0f, 345600.0f }, // 6/8 counts 12 beats
        { 60.0, 2, 2, 48000.0f, 4.0f, 192000.0f },   // no beats from 2/2: the bar keeps 4
        { 60.0, 7, 1, 48000.0f, 4.0f, 192000.0f },
        { 60.0, 3, 0, 48000.0f, 4.0f, 192000.0f },
    };

    // Each host tempo here differs from the 120 in force, which is what makes the block take over
    // tempo and signature. At 125 bpm a beat is 2880000 / 125 = 23040 samples and four make 92160.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " bpm " << c.num << "/" << c.den);
        Rig rig (c.rate);
        rig.useHost (c.bpm, c.num, c.den, true);
        rig.block (256);

        EXPECT_EQ (rig.tempo.getTempo(), static_cast<float> (c.bpm));
        EXPECT_EQ (rig.tempo.getBeatsPerBar(), c.beats);
        EXPECT_EQ (rig.tempo.getBarLength(), c.barLength);
        EXPECT_TRUE (rig.tempo.isTempoKnown());
    }
}

TEST (TempoAndSync, SignatureChangeWithoutTempoChangeWaitsForTheNextTempoChange)
{
    Rig rig (48000.0f);
    rig.useHost (120.0, 3, 4, true);   // 120 is already in force: nothing is taken
    rig.block (64);
    EXPECT_EQ (rig.tempo.getBeatsPerBar(), 4.0f);

    rig.host.info.setBpm (100.0);
    rig.block (64);
    EXPECT_EQ (rig.tempo.getBeatsPerBar(), 3.0f);
    EXPECT_EQ (rig.tempo.getBarLength(), 3.0f * 2880000.0f / 100.0f);
}

TEST (TempoAndSync, WithoutHostTempoTheTempoParameterRules)
{
    // The parameter tempo is used when the host gives a position without a tempo; with no play
    // head it is not consulted, so the later 140 is not picked up.
    Rig rig (48000.0f, 2048, 90.0f);
    rig.host.info.setIsPlaying (true);   // a position without a tempo
    rig.playHead = &rig.host;
    rig.block (64);
    EXPECT_EQ (rig.tempo.getTempo(), 90.0f);
    EXPECT_EQ (rig.tempo.getBarLength(), 4.0f * 2880000.0f / 90.0f);

    // No play head at all (the standalone program): everything keeps its value.
    rig.parameterTempo = 140.0f;
    rig.playHead = nullptr;
    rig.block (64);
    EXPECT_EQ (rig.tempo.getTempo(), 90.0f);
    EXPECT_FALSE (rig.tempo.isTempoKnown());
}

TEST (TempoAndSync, ClockTempoIsClampedTo1To768)
{
    // The synth hands a clock the host tempo truncated; the clock keeps it in range.
    const struct { double host; int clockTempo; } cases[] { { 1000.0, 768 }, { 0.5, 1 }, { 140.7, 140 } };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.useHost (c.host, 4, 4, true);
        rig.block (64);
        auto& clock = rig.tempo.getClock (0);
        // Truncation comes first: 0.5 becomes 0 and is raised to 1, 140.7 becomes 140, and 1000 is
        // lowered to 768. The live and the waiting value keep the same range.
        clock.setTempo (false, static_cast<int> (rig.tempo.getTempo()));
        EXPECT_EQ (clock.getTempo (false), c.clockTempo) << c.host;
        clock.setTempo (true, static_cast<int> (rig.tempo.getTempo()));
        EXPECT_EQ (clock.getTempo (true), c.clockTempo) << c.host;
    }
}

//==============================================================================
TEST (TempoAndSync, ExternalClockFollowsTheHostBar)
{
    Rig rig (48000.0f, 1024);
    rig.useHost (120.0, 4, 4, true, 0.0);   // bar of 96000 samples, step 24000
    auto& clock = rig.tempo.getClock (0);
    clock.setRateFactor (4);
    clock.setGateRatio (false, 0.5f);
    clock.setTempoSource (false, SyncableClock::External);
    EXPECT_TRUE (rig.tempo.isSynced());

    rig.runUntil (100000, { 1000, 1024, 517 });

    EXPECT_EQ (clock.getPeriod(), 24000);
    // The first gate opens at 0, on the bar line the host starts from, where a fresh internal
    // clock waits one period.
    EXPECT_EQ (rig.gatesOf (0), alternating (0, 0, 12000, 12000, rig.blockStart));
}

TEST (TempoAndSync, StoppedHostStillMovesTheBarPositionWhileSynced)
{
    Rig rig (44100.0f);
    rig.useHost (90.0, 3, 4, false);
    rig.tempo.getLfoSync (0).setSyncMode (false, SyncableLfo::Midi);

    for (int i = 0; i < 88; ++i)
        rig.block (1000);
    EXPECT_EQ (rig.tempo.getBarPosition(), 88000.0f);

    rig.block (200);   // exactly the bar length: it stays
    EXPECT_EQ (rig.tempo.getBarPosition(), 88200.0f);

    // The position wraps only once it is past the bar: 88200 + 1000 - 88200 = 1000.
    rig.block (1000);
    EXPECT_EQ (rig.tempo.getBarPosition(), 1000.0f);
}

TEST (TempoAndSync, PlayingHostSetsTheBarPositionFromItsQuarterNotes)
{
    Rig rig (44100.0f);
    // Holds the quarter-note position of the host still, so the second block sees the same reading
    // as the first.
    rig.advancePpq = false;
    rig.useHost (90.0, 3, 4, true, 7.5);
    // Has to follow useHost, which puts the bar start back to 0.
    rig.host.info.setPpqPositionOfLastBarStart (6.0);
    rig.tempo.getLfoSync (1).setSyncMode (false, SyncableLfo::Midi);
    rig.block (100);
    // (7.5 - 6) x 60 / 90 x 44100, then the block
    EXPECT_EQ (rig.tempo.getBarPosition(), 44100.0f + 100.0f);

    // The same quarter-note position again does not move it back.
    rig.block (100);
    // 44100 + 100 + 100: an unchanged reading lets the position run on from its own count.
    EXPECT_EQ (rig.tempo.getBarPosition(), 44300.0f);
}

//==============================================================================
TEST (TempoAndSync, LfoSyncPostsPhaseAndPeriodOncePerBlock)
{
    // ENV Rate Clock: from clock 0 at 120 bpm / 48 kHz, a period of 24000 samples = 750
    // sub-blocks, the next sync point one period in.
    Rig rig;
    rig.setInternalClock (0, 120, 4, 0.5f);
    rig.tempo.getLfoSync (0).setSyncMode (false, SyncableLfo::EnvRateClock);
    rig.tempo.getLfoSync (1).setSyncMode (false, SyncableLfo::EnvRateClock);
    // Split at 100 to show that the sync events come once for the block, not once for each piece.
    rig.block (512, 100);

    // The value packs the LFO index from bit 24 up and a length in 32-sample sub-blocks below it:
    // 24000 >> 5 = 750.
    const std::vector<Posted> expected {
        { EventCode::LfoSyncPhase, 750, 0, 0 },
        { EventCode::LfoSyncPeriod, 750, 0, 0 },
        { EventCode::LfoSyncPhase, (1 << 24) + 750, 0, 0 },
        { EventCode::LfoSyncPeriod, (1 << 24) + 750, 0, 0 },
    };
    EXPECT_EQ (rig.posted, expected);

    // Next block: the sync point has come 512 samples closer (23488 >> 5 = 734).
    rig.posted.clear();
    rig.block (512);
    ASSERT_EQ (rig.posted.size(), 4u);
    EXPECT_EQ (rig.posted[0].value, 734);
    EXPECT_EQ (rig.posted[0].time, 0);
}

TEST (TempoAndSync, MidiLfoSyncCountsToTheHostBar)
{
    Rig rig (44100.0f);
    rig.advancePpq = false;
    rig.useHost (90.0, 3, 4, true, 1.5);   // 44100 samples into a bar of 88200
    rig.host.info.setPpqPositionOfLastBarStart (0.0);
    rig.tempo.getLfoSync (1).setSyncMode (false, SyncableLfo::Midi);
    rig.tempo.getLfoSync (0).setSyncMode (false, SyncableLfo::Lock);   // posts nothing
    rig.block (256);

    // A quarter note is 29400 samples, so 1.5 of them are 44100. The shift drops the remainder:
    // 44100 >> 5 = 1378 and 88200 >> 5 = 2756.
    const std::vector<Posted> expected {
        { EventCode::LfoSyncPhase, (1 << 24) + (44100 >> 5), 0, 0 },
        { EventCode::LfoSyncPeriod, (1 << 24) + (88200 >> 5), 0, 0 },
    };
    EXPECT_EQ (rig.posted, expected);
}

//==============================================================================
TEST (TempoAndSync, MessageThreadSettingsWaitForTheNextBlock)
{
    Rig rig;
    rig.setInternalClock (0, 120, 4, 0.5f);
    auto& clock = rig.tempo.getClock (0);
    auto& lfo = rig.tempo.getLfoSync (0);

    // Run by hand instead of through Rig::block, to change settings between two stops. blockStart
    // does not move here, so this test looks at the state of clock and LFO and not at absolute
    // times.
    rig.tempo.beginBlock();
    rig.tempo.processUpTo (100);

    // GateTime, Tempo and the sources change on the message thread mid-block.
    clock.setGateRatio (true, 0.25f);
    clock.setTempo (true, 60);
    lfo.setSyncMode (true, SyncableLfo::Midi);
    EXPECT_TRUE (rig.tempo.isSynced());   // raised at once

    rig.tempo.processUpTo (200);
    rig.tempo.advance (512);
    // The block in progress keeps the live values; the waiting ones can already be read with true.
    EXPECT_EQ (clock.getGateLength(), 12000);
    EXPECT_EQ (clock.getGateRatio (false), 0.5f);
    EXPECT_EQ (clock.getGateRatio (true), 0.25f);
    EXPECT_EQ (clock.getTempo (false), 120);
    EXPECT_EQ (lfo.getSyncMode (false), SyncableLfo::Free);

    rig.block (512);
    EXPECT_EQ (clock.getPeriod(), 48000);
    EXPECT_EQ (clock.getGateLength(), 12000);   // a quarter of the new period
    EXPECT_EQ (lfo.getSyncMode (false), SyncableLfo::Midi);

    // The block start recomputes the synced flag from the live settings.
    lfo.setSyncMode (true, SyncableLfo::Free);
    rig.block (512);
    EXPECT_FALSE (rig.tempo.isSynced());
}

//==============================================================================
TEST (TempoAndSync, DegenerateBarsAndPeriodsNeverHang)
{
    // Each reading would leave a clock or the bar wrap without a usable step; every
    // block must still return, with nothing out of the block and finite positions.
    struct Case
    {
        const char* what;
        float rate;
        double bpm;
        int num, den;
        double ppq, barStart;
    };

    // By the usual formula 1e9 bpm gives a bar of about 0.0115 samples and 1e-6 bpm one of about
    // 1.15e13, more than a 32-bit int holds.
    const Case cases[] {
        { "2/2 signature", 48000.0f, 100.0, 2, 2, 3.0, 0.0 },
        { "1/1 signature", 48000.0f, 100.0, 1, 1, 3.0, 0.0 },
        { "zero numerator", 48000.0f, 100.0, 0, 4, 3.0, 0.0 },
        { "not prepared for a rate", 0.0f, 120.0, 4, 4, 3.0, 0.0 },
        { "huge host tempo", 48000.0f, 1.0e9, 4, 4, 3.0, 0.0 },
        { "tiny host tempo", 48000.0f, 1.0e-6, 4, 4, 3.0, 0.0 },
        { "far from the bar start", 48000.0f, 120.0, 4, 4, 1.0e7, 0.0 },
        { "before the bar start", 48000.0f, 120.0, 4, 4, 0.0, 1.0e7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig (c.rate);
        rig.useHost (c.bpm, c.num, c.den, true, c.ppq);
        // These readings count for the first block; after it Rig::block moves the position on and
        // derives the bar start from it.
        rig.host.info.setPpqPositionOfLastBarStart (c.barStart);
        for (int i : { 0, 1 })
        {
            auto& clock = rig.tempo.getClock (i);
            clock.setRateFactor (64);
            clock.setTempoSource (false, SyncableClock::External);
            clock.setGateRatio (false, 0.5f);
        }
        rig.tempo.getLfoSync (0).setSyncMode (false, SyncableLfo::Midi);
        rig.tempo.getLfoSync (1).setSyncMode (false, SyncableLfo::EnvRateClock);

        // The sink checks the event times during the run, and getting back from the call at all is
        // part of the test.
        rig.runUntil (20000, { 2048, 1, 777 });
        EXPECT_TRUE (std::isfinite (rig.tempo.getBarLength()));
        EXPECT_GT (rig.tempo.getBeatsPerBar(), 0.0f);
    }
}

TEST (TempoAndSync, ClockWithoutRateOrTempoRestsUntilItGetsThem)
{
    Rig rig;
    rig.tempo.advance (512);   // before any block start: nothing scheduled yet

    // A source that is neither Internal nor External keeps the schedule it has.
    rig.tempo.getClock (1).setTempoSource (false, 2);
    rig.tempo.getClock (1).setRateFactor (4);
    rig.tempo.getClock (0).setGateRatio (false, 0.5f);   // no rate factor, no tempo yet
    rig.runUntil (100000, { 1024 });
    // Period 0 means there is no schedule, so the clock posts nothing instead of stepping by 0.
    EXPECT_EQ (rig.tempo.getClock (0).getPeriod(), 0);
    EXPECT_TRUE (rig.gatesOf (0).empty());
    EXPECT_TRUE (rig.gatesOf (1).empty());

    rig.setInternalClock (0, 120, 4, 0.5f);
    const int from = rig.blockStart;
    // 50000 samples cover two periods of 24000, time enough for the resting clock to open its
    // gate.
    rig.runUntil (from + 50000, { 1024 });
    const auto gates = rig.gatesOf (0);
    ASSERT_FALSE (gates.empty());
    EXPECT_EQ (gates.front().code, EventCode::ClockGateOn);
}

TEST (TempoAndSync, PostedTimesStayInsideTheBlock)
{
    Rig rig (48000.0f, 256);
    // No block has begun, so the range comes from the 256 samples given to prepare: 900 becomes
    // 255 and -5 becomes 0.
    const std::pair<int, int> cases[] { { -5, 0 }, { 0, 0 }, { 255, 255 }, { 900, 255 } };
    for (const auto& [given, expected] : cases)
    {
        rig.posted.clear();
        rig.tempo.post (EventCode::ClockGateOn, 0, given);
        ASSERT_EQ (rig.posted.size(), 1u);
        EXPECT_EQ (rig.posted[0].time, expected) << given;
    }
}

TEST (TempoAndSync, AudioThreadCallsDoNotAllocate)
{
    Rig rig (48000.0f, 1024);
    rig.useHost (120.0, 4, 4, true);
    rig.setInternalClock (0, 120, 16, 0.5f);
    rig.tempo.getClock (1).setRateFactor (8);
    rig.tempo.getClock (1).setTempoSource (false, SyncableClock::External);
    rig.tempo.getLfoSync (0).setSyncMode (false, SyncableLfo::Midi);
    rig.tempo.getLfoSync (1).setSyncMode (false, SyncableLfo::EnvRateClock);
    rig.block (64);

    tessel::test::AllocationCounter counter;
    // The record has room for 65536 events, far more than 200 blocks post, so push_back in the
    // sink does not allocate.
    for (int i = 0; i < 200; ++i)
    {
        rig.block (1000, 333);
        rig.tempo.getClock (0).setGateRatio (true, 0.25f);
        rig.tempo.getClock (0).setTempo (false, 100 + i);
    }
    // Read before the gatesOf calls, which build vectors and do allocate. The gates then show that
    // both clocks were running and the count of 0 was not for lack of work.
    EXPECT_EQ (counter.count(), 0);
    EXPECT_FALSE (rig.gatesOf (0).empty());
    EXPECT_FALSE (rig.gatesOf (1).empty());
}
