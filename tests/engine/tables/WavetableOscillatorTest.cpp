/*
 * Checks the oscillator against frames taken straight from its table. The oscillator holds one
 * frame in a buffer, interpolates in it at a running phase, and refreshes it through extractFrame,
 * retune or setFrequency. A table rebuild reaches it through a flag kept for its reader index.
 */
#include "engine/tables/LFOTable.h"
#include "engine/tables/Wavetable.h"
#include "engine/tables/WavetableOscillator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<float> extract (const TableBase& table, float frequency, int frame)
{
    std::vector<float> out (TableBase::outputFloats, 0.0f);
    table.getFrame (frequency, frame, out.data());
    out.resize (256);
    return out;
}

void expectBufferIs (const WavetableOscillator& osc, const std::vector<float>& expected)
{
    // ASSERT_EQ leaves only this helper, so a caller that must stop as well wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    for (int s = 0; s < 256; ++s)
        ASSERT_EQ (osc.getFrameBuffer()[s], expected[(size_t) s]) << s;
}
}

TEST (WavetableOscillator, HermiteReadOneSampleAfterThePhaseAndClamped)
{
    LFOTable table;
    WavetableOscillator osc;
    EXPECT_EQ (osc.renderSample(), 0.0f);   // no table yet

    osc.setTable (&table);
    osc.setReaderIndex (130);
    osc.setSampleRate (256.0f);             // one table sample per hertz
    osc.extractFrame();
    const auto frame = extract (table, 1.0f, 0);

    osc.setFrequency (3.0f);
    EXPECT_FLOAT_EQ (osc.getIncrement(), 3.0f);
    // Reading starts one sample after the phase: 255 reads index 256, which wraps to 0, and the
    // step of 3 takes the phase to 258, or 2.
    osc.setPhase (255.0f);
    EXPECT_EQ (osc.renderSample(), frame[0]);   // integer phase: y1, wrapping
    EXPECT_FLOAT_EQ (osc.getPhase(), 2.0f);
    EXPECT_EQ (osc.renderSample(), frame[3]);

    osc.setPhase (10.25f);
    const float y0 = frame[10], y1 = frame[11], y2 = frame[12], y3 = frame[13], fr = 0.25f;
    // The cubic gives y1 at fr = 0 and y2 at fr = 1. The comparison below is exact, so regrouping
    // these terms could break it through rounding.
    const float c = 0.5f * (y2 - y0), v = y1 - y2, w = c + v, a = w + v + 0.5f * (y3 - y1), b = w + a;
    EXPECT_EQ (osc.renderSample(), ((a * fr - b) * fr + c) * fr + y1);

    // The step would be 1000 table samples; it is held at 128, half the table.
    osc.setFrequency (1000.0f);
    EXPECT_EQ (osc.getIncrement(), 128.0f);
}

TEST (WavetableOscillator, OutputIsClampedToPlusMinusOne)
{
    Wavetable table;
    auto* loud = table.getSource (0);
    for (int i = 0; i < 256; ++i)
        loud->getWave()[i] = i < 128 ? 1.6f : -1.6f;
    // The wave was written directly, so first its harmonics and then the frames are derived from
    // it.
    loud->updateHarmonicsFromWave();
    table.rebuildTable();

    WavetableOscillator osc;
    osc.setTable (&table);
    osc.setSampleRate (96000.0f);
    osc.setFrequency (100.0f);
    osc.extractFrame();

    float highest = 0.0f;
    // The step is 100 x 256 / 96000, about 0.27 table samples, so 2000 samples cover about two
    // cycles.
    for (int i = 0; i < 2000; ++i)
        highest = std::max (highest, std::abs (osc.renderSample()));
    EXPECT_EQ (highest, 1.0f);
}

TEST (WavetableOscillator, HeldFrameAlwaysEqualsAFreshExtraction)
{
    // Vibrato, frame moves and table edits: whatever the cache skips, the buffer must be
    // what a fresh extraction at the current frequency and frame gives.
    Wavetable table;
    table.setSampleRate (48000.0f);
    WavetableOscillator osc;
    osc.setTable (&table);
    osc.setReaderIndex (4);
    osc.setSampleRate (96000.0f);
    osc.setFrame (200);
    osc.extractFrame();

    for (int step = 0; step < 200; ++step)
    {
        // Half a semitone either way, about 427.5 to 452.9 Hz.
        const float frequency = 440.0f * (float) std::pow (2.0, 0.5 * std::sin (step * 0.3) / 12.0);
        if (step == 50)
            osc.setFrame (30);
        if (step == 80)
            table.addSource (128);
        if (step == 120)
            table.getSource (0)->setPosition (5);   // moves a key source: frames change

        // Retune alone, and setFrequency followed by extractFrame, must leave the same buffer.
        if (step % 3 == 0)
        {
            osc.retune (frequency);
        }
        else
        {
            osc.setFrequency (frequency);
            osc.extractFrame();
        }
        ASSERT_NO_FATAL_FAILURE (expectBufferIs (osc, extract (table, osc.getFrequency(), osc.getFrame()))) << step;
    }

    // The same frequency picks up a rebuild through the reader flag, once.
    const float frequency = osc.getFrequency();
    table.setInterpolationType (0);
    table.rebuildTable();
    EXPECT_TRUE (table.isReaderFlagSet (4));
    osc.setFrequency (frequency);
    EXPECT_FALSE (table.isReaderFlagSet (4));
    expectBufferIs (osc, extract (table, frequency, osc.getFrame()));
}
