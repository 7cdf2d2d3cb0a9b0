#include "engine/lfo/Lfo.h"
#include "engine/tables/LFOTable.h"
#include "model/Numbers.h"
#include "model/ParameterIndex.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ParamIndex = tessel::ParamIndex;

namespace
{
// One LFO index as the voice engine wires it: the shared record, the global LFO and
// two per-voice LFOs, on an LFO table, at 48 kHz.
struct LfoRig
{
    LFOTable table;
    LfoSettings settings;
    Lfo global;
    Lfo voiceA, voiceB;

    explicit LfoRig (int voiceIndexA = 1, int voiceIndexB = 10)
    {
        settings.table = &table;
        settings.sampleRate = 48000.0f;
        global.setReaderSlot (Lfo::globalReaderSlot);
        global.setSettings (&settings);
        for (auto [lfo, index] : { std::pair { &voiceA, voiceIndexA }, std::pair { &voiceB, voiceIndexB } })
        {
            lfo->setVoiceIndex (index);
            lfo->setSettings (&settings);
            lfo->setMaster (&global);
        }
    }

    void set (int code, ParameterValue value) { global.setParameter (code, value); }

    // waveform, rate in Hz, sync choice, retrigger
    void setUp (int waveform, float rate, int sync, bool retrigger)
    {
        set (ParamIndex::LFO1Waveform, waveform);
        set (ParamIndex::LFO1Retrigger, retrigger ? 1 : 0);
        set (ParamIndex::LFO1Sync, sync);
        set (ParamIndex::LFO1Rate, rate);
    }

    // One control step as the engine runs it: the global LFO, then the voices.
    void step()
    {
        global.process();
        voiceA.process();
        voiceB.process();
    }
};

int valueOf (Lfo& lfo, std::int32_t envelope2Level = 0, float velocityFactor = 1.0f)
{
    std::uint8_t held = 0x80;
    return lfo.computeValue (held, envelope2Level, velocityFactor);
}
}

TEST (Lfo, SettingsEventsGiveTheIncrementsAndRates)
{
    LfoRig rig;
    rig.setUp (Lfo::triangle, 1.0f, LfoSettings::free, true);
    EXPECT_EQ (rig.settings.freeIncrement, 22370);   // 1 Hz at 48 kHz
    EXPECT_EQ (rig.settings.increment, 22370);
    EXPECT_EQ (rig.settings.tableRate, 32);
    EXPECT_EQ (rig.settings.mode, 4);
    EXPECT_EQ (rig.settings.spreadMask, 0);

    rig.set (ParamIndex::LFO1Intro, 1.0f);
    EXPECT_EQ (rig.settings.introIncrement, 11184);
    rig.set (ParamIndex::LFO1Intro, 0.0f);
    EXPECT_EQ (rig.settings.introIncrement, 1073741760);

    rig.set (ParamIndex::LFO1TablePosition, 77);
    EXPECT_EQ (rig.settings.tablePosition, 77);

    // The waveforms that complete a cycle per 24-bit wrap halve the increment.
    for (int w = 0; w < Lfo::numWaveforms; ++w)
    {
        rig.set (ParamIndex::LFO1Waveform, w);
        const bool halves = w == Lfo::sawtooth || w == Lfo::saw4Step || w == Lfo::saw8Step || w == Lfo::pattern1;
        EXPECT_EQ (rig.settings.shift, halves ? 1 : 0) << w;
        EXPECT_EQ (rig.settings.notFilterEnvelope, w != Lfo::filterEnvelope) << w;
    }

    // The table waveform's free rate moves in whole 1/32 Hz.
    rig.set (ParamIndex::LFO1Rate, 0.03f);
    EXPECT_EQ (rig.settings.tableRate, 0);
}

TEST (Lfo, ByteWaveformsAtATableOfPhases)
{
    struct Case { int waveform, p, h, expected; };
    const Case cases[] = {
        { Lfo::triangle, 0, 0, -128 }, { Lfo::triangle, 127, 0, -1 }, { Lfo::triangle, 255, 0, 127 },
        { Lfo::triangle, 0, 1, 127 }, { Lfo::triangle, 100, 1, 27 }, { Lfo::triangle, 255, 1, -128 },
        { Lfo::triangle3Step, 0, 0, -128 }, { Lfo::triangle3Step, 63, 0, -128 }, { Lfo::triangle3Step, 64, 0, 0 },
        { Lfo::triangle3Step, 191, 0, 0 }, { Lfo::triangle3Step, 192, 0, 127 }, { Lfo::triangle3Step, 64, 1, -1 },
        { Lfo::triangle3Step, 192, 1, -128 },
        { Lfo::triangle5Step, 31, 0, -128 }, { Lfo::triangle5Step, 32, 0, -64 }, { Lfo::triangle5Step, 96, 0, 0 },
        { Lfo::triangle5Step, 160, 0, 64 }, { Lfo::triangle5Step, 224, 0, 127 }, { Lfo::triangle5Step, 32, 1, 63 },
        { Lfo::sawtooth, 0, 0, -128 }, { Lfo::sawtooth, 128, 1, 0 }, { Lfo::sawtooth, 255, 0, 127 },
        { Lfo::saw4Step, 0, 0, -96 }, { Lfo::saw4Step, 64, 0, -32 }, { Lfo::saw4Step, 128, 1, 32 }, { Lfo::saw4Step, 255, 0, 96 },
        { Lfo::saw8Step, 0, 0, -112 }, { Lfo::saw8Step, 32, 0, -80 }, { Lfo::saw8Step, 255, 1, 112 },
        { Lfo::square, 0, 0, 0 }, { Lfo::square, 255, 0, 0 }, { Lfo::square, 0, 1, 127 }, { Lfo::square, 200, 1, 127 },
        { Lfo::pattern1, 0, 0, 40 }, { Lfo::pattern1, 0x10, 0, 56 }, { Lfo::pattern1, 0xA0, 0, -120 },
        { Lfo::pattern1, 0xF0, 1, -40 }, { Lfo::pattern1, 0xFF, 0, -40 },
        { Lfo::pattern2, 0, 0, 32 }, { Lfo::pattern2, 8, 0, 48 }, { Lfo::pattern2, 0x98, 0, -128 },
        { Lfo::pattern2, 250, 0, -33 }, { Lfo::pattern2, 0, 1, -33 },
        { Lfo::guitar, 0, 0, 126 }, { Lfo::guitar, 64, 0, 108 }, { Lfo::guitar, 128, 0, 63 }, { Lfo::guitar, 192, 0, 18 },
        { Lfo::guitar, 255, 0, 0 }, { Lfo::guitar, 0, 1, 0 }, { Lfo::guitar, 255, 1, 126 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Lfo::byteWaveform (c.waveform, c.p, c.h), c.expected) << "waveform " << c.waveform << " p " << c.p << " h " << c.h;

    // Every value fits a signed byte; Square and Guitar are unipolar.
    for (int w = 0; w <= Lfo::guitar; ++w)
        for (int h = 0; h < 2; ++h)
            for (int p = 0; p < 256; ++p)
            {
                const int v = Lfo::byteWaveform (w, p, h);
                ASSERT_GE (v, w == Lfo::square || w == Lfo::guitar ? 0 : -128) << w << " " << p << " " << h;
                ASSERT_LE (v, w == Lfo::guitar ? 126 : 127) << w << " " << p << " " << h;
                if (w == Lfo::square)
                {
                    ASSERT_TRUE (v == 0 || v == 127);
                }
            }
}

TEST (Lfo, RaisedCosineTableRunsFrom126DownTo0)
{
    const auto& t = raisedCosineTable();
    EXPECT_EQ (t[0], 126);
    EXPECT_EQ (t[128], 63);
    EXPECT_EQ (t[255], 0);
    for (size_t i = 1; i < 256; ++i)
        EXPECT_LE (t[i], t[i - 1]) << i;
}

// Free at 1 Hz with retrigger: the triangle starts at -1 going up, peaks a quarter second
// later, bottoms at three quarters; 1500 control steps are one second at 48 kHz, and the
// rounded increment runs 568 phase units ahead per cycle.
TEST (Lfo, TriangleTimingAtOneHertz)
{
    LfoRig rig;
    rig.setUp (Lfo::triangle, 1.0f, LfoSettings::free, true);
    rig.voiceA.retrigger();
    EXPECT_EQ (rig.voiceA.getPhase(), 0x7FFFFF);
    EXPECT_EQ (valueOf (rig.voiceA), -1);

    std::vector<int> values { -1 };
    for (int k = 1; k <= 3000; ++k)
    {
        rig.step();
        values.push_back (valueOf (rig.voiceA));
    }

    EXPECT_EQ (values[375], 127);
    EXPECT_EQ (values[750], -1);
    EXPECT_EQ (values[1125], -128);
    EXPECT_EQ (values[1500], 0);
    EXPECT_EQ (rig.voiceA.getPhase(), (0x7FFFFF + 3000 * 22370) % (1 << 24));

    // The peak plateau and the trough lie where a quarter and three quarters fall.
    for (int k = 0; k < 1500; ++k)
    {
        if (values[(size_t) k] == 127)
        {
            EXPECT_TRUE (k >= 373 && k <= 377) << k;
        }
        if (values[(size_t) k] == -128)
        {
            EXPECT_TRUE (k >= 1123 && k <= 1127) << k;
        }
    }
}

TEST (Lfo, FreeWithoutRetriggerSpreadsTheVoicesRates)
{
    tessel::Random15::seed (7);
    LfoRig rig (1, 10);
    rig.setUp (Lfo::triangle, 1.0f, LfoSettings::free, false);
    EXPECT_EQ (rig.settings.spreadMask, -1);
    EXPECT_EQ (rig.voiceA.getVoiceOffset(), 64);
    EXPECT_EQ (rig.voiceB.getVoiceOffset(), -128);

    // Choosing Free without retrigger gives the global LFO a random start phase.
    tessel::Random15::seed (7);
    const int expectedStart = tessel::Random15::next() << 9;
    tessel::Random15::seed (7);
    rig.set (ParamIndex::LFO1Sync, LfoSettings::free);
    EXPECT_EQ (rig.global.getPhase(), expectedStart);

    rig.voiceA.retrigger();   // retrigger off: nothing moves
    rig.voiceB.retrigger();
    rig.step();
    EXPECT_EQ (rig.voiceA.getPhase(), 23069);   // 22370 × (1 + 64/2048)
    EXPECT_EQ (rig.voiceB.getPhase(), 20971);   // 22370 × (1 − 128/2048), floored
    EXPECT_EQ (rig.global.getPhase(), expectedStart + 22370);

    // With retrigger on the voices run in step at the global rate.
    rig.set (ParamIndex::LFO1Retrigger, 1);
    rig.voiceA.retrigger();
    rig.voiceB.retrigger();
    for (int k = 0; k < 100; ++k)
        rig.step();
    EXPECT_EQ (rig.voiceA.getPhase(), rig.voiceB.getPhase());
    EXPECT_EQ (rig.voiceA.getPhase(), (0x7FFFFF + 100 * 22370) % (1 << 24));

    // Voice offsets cover -132..119 over the 128 voices.
    int lo = 0, hi = 0;
    for (int v = 0; v < 128; ++v)
    {
        lo = std::min (lo, Lfo::voiceOffsetFor (v));
        hi = std::max (hi, Lfo::voiceOffsetFor (v));
    }
    EXPECT_EQ (lo, -132);
    EXPECT_EQ (hi, 119);
}

// The voice's rate modulation scales the increment by up to ±99 %, before the spread;
// the table oscillator's frequency follows the same way.
TEST (Lfo, RateModulationScalesTheStep)
{
    LfoRig rig;
    rig.setUp (Lfo::userTable, 1.0f, LfoSettings::free, true);
    struct Case { float modulation; int step; float tableFrequency; };
    for (auto c : { Case { 0.5f, 33443, 47.84f }, Case { -1.0f, 223, 0.32f }, Case { 1.0f, 44516, 63.68f } })
    {
        rig.voiceA.retrigger();
        rig.voiceA.setRateModulation (c.modulation);
        rig.voiceA.process();
        EXPECT_EQ (rig.voiceA.getPhase(), 0x7FFFFF + c.step) << c.modulation;
        EXPECT_FLOAT_EQ (rig.voiceA.getOscillator().getFrequency(), c.tableFrequency) << c.modulation;
    }

    // Free without retrigger: the voice's spread applies to the modulated increment.
    rig.set (ParamIndex::LFO1Retrigger, 0);
    const int before = rig.voiceA.getPhase();
    rig.voiceA.setRateModulation (0.5f);
    rig.voiceA.process();
    EXPECT_EQ (rig.voiceA.getPhase(), (before + 34488) & 0xFFFFFF);   // 33443 × (1 + 64/2048)
}

TEST (Lfo, LockCopiesTheMasterExactly)
{
    LfoRig rig;
    rig.setUp (Lfo::triangle, 3.7f, LfoSettings::lock, false);
    rig.set (ParamIndex::LFO1TablePosition, 255);
    for (int w : { (int) Lfo::triangle, (int) Lfo::sawtooth, (int) Lfo::pattern2, (int) Lfo::userTable })
    {
        rig.set (ParamIndex::LFO1Waveform, w);
        for (int k = 0; k < 700; ++k)
        {
            rig.settings.rateModulation = 0.5f;   // a voice's modulation must not move a locked voice
            rig.step();
            ASSERT_EQ (rig.voiceA.getPhase(), rig.global.getPhase());
            ASSERT_EQ (rig.voiceB.getHalfCycle(), rig.global.getHalfCycle());
            ASSERT_EQ (rig.voiceB.getWrapped(), rig.global.getWrapped());
            ASSERT_EQ (valueOf (rig.voiceA), valueOf (rig.global)) << "waveform " << w << " step " << k;
            ASSERT_EQ (valueOf (rig.voiceB), valueOf (rig.global)) << "waveform " << w << " step " << k;
        }
    }
    EXPECT_NE (rig.global.getTableOutput(), 0);

    // Lock with retrigger: a voice's note start restarts the global LFO too.
    rig.set (ParamIndex::LFO1Waveform, Lfo::triangle);
    rig.set (ParamIndex::LFO1Retrigger, 1);
    EXPECT_EQ (rig.settings.mode, 5);
    rig.voiceA.retrigger();
    EXPECT_EQ (rig.global.getPhase(), 0x7FFFFF);
    EXPECT_EQ (rig.global.getHalfCycle(), 0);
}

TEST (Lfo, SyncedRateFollowsTheSyncPeriod)
{
    LfoRig rig;
    rig.setUp (Lfo::triangle, 1.0f, LfoSettings::free, false);
    ASSERT_EQ (rig.settings.increment, 22370);

    // Synced before any period is known: the increment stays where it was.
    rig.set (ParamIndex::LFO1Sync, LfoSettings::envRateClock);
    rig.set (ParamIndex::LFO1Rate, 2.0f);   // two cycles per sync unit
    EXPECT_EQ (rig.settings.mode, 2);
    EXPECT_EQ (rig.settings.increment, 22370);

    rig.settings.setSyncPeriod (375);
    EXPECT_EQ (rig.settings.syncedIncrement, 178957);
    EXPECT_EQ (rig.settings.increment, 178957);
    EXPECT_EQ (rig.settings.tableRate, 256);   // 48000 × 2 / 375
    EXPECT_FLOAT_EQ (rig.settings.stepsPerCycle, 187.5f);

    // v cycles of the 25-bit phase every P steps.
    rig.global.retrigger();
    const int start = rig.global.getPhase();
    const int startHalf = rig.global.getHalfCycle();
    int halfCycleFlips = 0;
    for (int k = 0; k < 375; ++k)
    {
        const int before = rig.global.getHalfCycle();
        rig.global.process();
        halfCycleFlips += rig.global.getHalfCycle() != before ? 1 : 0;
    }
    EXPECT_EQ (halfCycleFlips, 4);
    EXPECT_EQ (rig.global.getHalfCycle(), startHalf);
    EXPECT_NEAR (rig.global.getPhase(), start, 375 * 2);

    // Without retrigger a voice's note start takes the global LFO's phase.
    rig.voiceA.retrigger();
    EXPECT_EQ (rig.voiceA.getPhase(), rig.global.getPhase());
    EXPECT_EQ (rig.voiceA.getHalfCycle(), rig.global.getHalfCycle());

    // A period of 0 (a clock too fast to count) keeps the running rate.
    rig.settings.setSyncPeriod (0);
    EXPECT_EQ (rig.settings.increment, 178957);
    EXPECT_EQ (rig.settings.tableRate, 256);
    rig.set (ParamIndex::LFO1Rate, 4.0f);
    EXPECT_EQ (rig.settings.increment, 178957);

    // Filter Env never takes the synced increment; a later period change leaves it too.
    rig.set (ParamIndex::LFO1Waveform, Lfo::filterEnvelope);
    rig.settings.setSyncPeriod (1500);
    EXPECT_EQ (rig.settings.syncedIncrement, 89478);   // 4 / 1500 of a 25-bit cycle
    EXPECT_EQ (rig.settings.increment, 178957);

    // Back to Free: the free increment is in use again.
    rig.set (ParamIndex::LFO1Sync, LfoSettings::free);
    EXPECT_EQ (rig.settings.increment, 22370);
}

TEST (Lfo, RetriggerStartsEachShapeWhereItShould)
{
    LfoRig rig;
    rig.setUp (Lfo::sawtooth, 1.0f, LfoSettings::free, true);
    for (int k = 0; k < 10; ++k)
        rig.step();
    rig.voiceA.retrigger();
    EXPECT_EQ (rig.voiceA.getPhase(), 0);   // a sawtooth starts at its bottom
    EXPECT_EQ (valueOf (rig.voiceA), -128);
    EXPECT_NE (rig.global.getPhase(), 0);   // Free with retrigger leaves the global LFO alone

    rig.step();
    EXPECT_EQ (rig.voiceA.getPhase(), 11185);   // half the increment: one cycle per wrap
}

TEST (Lfo, FilterEnvelopeAndRandomWaveforms)
{
    LfoRig rig;
    rig.setUp (Lfo::filterEnvelope, 1.0f, LfoSettings::free, true);
    rig.step();
    EXPECT_EQ (valueOf (rig.voiceA, 0xFF0000, 1.0f), 127);
    EXPECT_EQ (valueOf (rig.voiceA, 0x80FFFF, 1.0f), 64);
    EXPECT_EQ (valueOf (rig.voiceA, 0xFF0000, 0.5f), 63);
    EXPECT_EQ (valueOf (rig.voiceA, 0, 1.9f), 0);
    // A loud note with velocity on envelope 2 pushes e × s past 255: the value holds at
    // the top instead of folding back.
    EXPECT_EQ (valueOf (rig.voiceA, 0xFF0000, 1.98f), 127);
    EXPECT_EQ (valueOf (rig.voiceA, 0xC00000, 1.5f), 127);

    // Random: a new byte in each step that wraps (twice per cycle), held in between.
    rig.set (ParamIndex::LFO1Waveform, Lfo::random);
    rig.voiceA.retrigger();
    tessel::Random15::seed (99);
    std::vector<int> expectedDraws;
    {
        tessel::Random15::seed (99);
        for (int i = 0; i < 4; ++i)
            expectedDraws.push_back ((tessel::Random15::next() >> 7) - 128);
        tessel::Random15::seed (99);
    }
    std::uint8_t held = 0x80;
    std::vector<int> seen;
    int previous = rig.voiceA.computeValue (held, 0, 1.0f);
    EXPECT_EQ (previous, 0);
    int changes = 0;
    for (int k = 0; k < 1500; ++k)
    {
        rig.voiceA.process();
        const int v = rig.voiceA.computeValue (held, 0, 1.0f);
        if (rig.voiceA.getWrapped() != 0)
        {
            ++changes;
            seen.push_back (v);
        }
        else
        {
            ASSERT_EQ (v, previous) << k;
        }
        previous = v;
    }
    EXPECT_EQ (changes, 2);
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0], expectedDraws[0]);
    EXPECT_EQ (seen[1], expectedDraws[1]);
}

// The default LFO table has a triangle line at frame 0 and a rising ramp at frame 255.
TEST (Lfo, TableWaveformPlaysTheTableAtTheFreeRate)
{
    LfoRig rig;
    rig.setUp (Lfo::userTable, 1.0f, LfoSettings::free, true);
    rig.set (ParamIndex::LFO1TablePosition, 255);
    rig.voiceA.retrigger();

    std::vector<int> out;
    for (int k = 0; k < 1500; ++k)
    {
        rig.step();
        out.push_back (valueOf (rig.voiceA));
        ASSERT_EQ (out.back(), rig.voiceA.getTableOutput());
    }
    // The oscillator's read runs one table sample in: out[k] is the ramp at k × 256 / 1500 + 1.
    EXPECT_EQ (out[0], -127);
    EXPECT_NEAR (out[375], -63, 1);
    EXPECT_NEAR (out[750], 0, 1);
    EXPECT_NEAR (out[1480], 124, 1);
    for (size_t k = 1; k < 1480; ++k)
        ASSERT_GE (out[k], out[k - 1]) << k;   // one rising cycle per second
    EXPECT_EQ (rig.global.getDisplayedFrame(), 255);

    // Other waveforms leave the table output at 0.
    rig.set (ParamIndex::LFO1Waveform, Lfo::triangle);
    rig.step();
    EXPECT_EQ (rig.voiceA.getTableOutput(), 0);

    // 0.03 Hz rounds the table rate to 0: the table waveform stands still.
    rig.setUp (Lfo::userTable, 0.03f, LfoSettings::free, true);
    rig.step();
    const int still = rig.voiceA.getTableOutput();
    for (int k = 0; k < 50; ++k)
    {
        rig.step();
        ASSERT_EQ (rig.voiceA.getTableOutput(), still);
    }
}

TEST (Lfo, TablePositionOffsetsAreClampedAndMoveTheMaster)
{
    LfoRig rig;
    rig.setUp (Lfo::userTable, 1.0f, LfoSettings::free, true);
    rig.set (ParamIndex::LFO1TablePosition, 200);
    rig.step();
    EXPECT_EQ (rig.voiceA.getOscillator().getFrame(), 200);

    rig.voiceA.setTablePositionOffset (100.7f);
    EXPECT_EQ (rig.voiceA.getTableOffset(), 100);
    EXPECT_EQ (rig.voiceA.getOscillator().getFrame(), 255);
    EXPECT_EQ (rig.global.getTableOffset(), 100);
    EXPECT_EQ (rig.global.getOscillator().getFrame(), 255);
    EXPECT_EQ (rig.global.getDisplayedFrame(), 255);
    EXPECT_EQ (rig.voiceB.getOscillator().getFrame(), 200);   // another voice keeps its own

    rig.voiceB.setTablePositionOffset (-255.0f);
    EXPECT_EQ (rig.voiceB.getOscillator().getFrame(), 0);
    EXPECT_EQ (rig.global.getOscillator().getFrame(), 0);

    // A frame at the clamp plays what the table holds there.
    rig.set (ParamIndex::LFO1TablePosition, 0);
    rig.voiceB.setTablePositionOffset (-255.0f);
    rig.voiceB.retrigger();
    rig.step();
    EXPECT_EQ (rig.voiceB.getOscillator().getFrame(), 0);
    EXPECT_EQ (rig.voiceB.getTableOutput(), -1);   // the triangle line, just past its middle going down
}

TEST (Lfo, NewTableContentReachesARunningTableWaveform)
{
    LfoRig rig;
    rig.setUp (Lfo::userTable, 1.0f, LfoSettings::free, true);
    rig.set (ParamIndex::LFO1TablePosition, 0);
    rig.voiceA.retrigger();
    rig.step();
    EXPECT_EQ (rig.voiceA.getTableOutput(), -1);   // triangle line, just past its middle

    rig.table.getSource (0)->resetToRamp();       // the editor redraws frame 0 as a ramp
    rig.voiceA.retrigger();
    rig.step();
    EXPECT_EQ (rig.voiceA.getTableOutput(), -127);
}

TEST (Lfo, ControlStepsAllocateNothing)
{
    LfoRig rig;
    rig.setUp (Lfo::userTable, 2.0f, LfoSettings::free, false);
    tessel::test::AllocationCounter counter;
    for (int k = 0; k < 200; ++k)
    {
        rig.set (ParamIndex::LFO1TablePosition, k & 255);
        rig.voiceA.setTablePositionOffset ((float) (k % 40));
        rig.voiceA.setRateModulation (0.25f);
        rig.step();
        valueOf (rig.voiceA);
        rig.voiceB.retrigger();
    }
    rig.settings.setSyncPeriod (300);
    rig.set (ParamIndex::LFO1Sync, LfoSettings::midi);
    rig.set (ParamIndex::LFO1Rate, 1.0f);
    EXPECT_EQ (counter.count(), 0);
}
