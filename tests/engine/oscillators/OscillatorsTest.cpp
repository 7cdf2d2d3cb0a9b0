/*
 * Drives a zen3::Oscillators bank block by block and checks its output and state against known
 * frequencies, fixed bits and scalar reference runs. The Bank fixture joins the tables, the
 * settings, the bank and 128 voice wirings: a test queues wave types, writes pitches into the
 * wiring, marks voices in a bit mask and renders. Mip-map rebuilds are spread over several blocks,
 * so tests that measure the sound settle the bank first. The tests at the end need no fixture and
 * hold the vector forms of the cubic readers and the wavetable oscillator to their scalar forms.
 */
#include "engine/oscillators/CubicReaders.h"
#include "engine/oscillators/CubicReadersWide.h"
#include "engine/oscillators/Oscillators.h"
#include "model/Numbers.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <numeric>
#include <random>

namespace CubicReaders = tessel::CubicReaders;
using tessel::TableSet;

namespace
{
class Bank : public ::testing::Test
{
protected:
    static constexpr int subBlocks = 8;

    void SetUp() override
    {
        bank.setSettings (&settings);
        settings.allocateSegments (subBlocks);
        settings.setSampleRate (48000.0f);
        tables.setSampleRate (48000.0f);
        bank.allocate (subBlocks);
        bank.connectOutputs (wiring);
        // The array has no initialiser, so both words are cleared here; a stray bit would start a
        // voice the test never asked for.
        active[0] = active[1] = 0;
    }

    // Two 64-bit words cover the 128 voices: voice 77 is bit 13 of word 1.
    void setActive (int voice, bool on)
    {
        const auto bit = std::uint64_t (1) << (voice & 63);
        active[voice >> 6] = on ? (active[voice >> 6] | bit) : (active[voice >> 6] & ~bit);
    }

    // Pitches are fixed-point semitones with 65536 units to the semitone. The same pitch goes into
    // all eight sub-blocks, so a test that needs movement within a block writes the wiring itself.
    void setPitch (int osc, int voice, int pitch)
    {
        auto* array = osc == 0 ? wiring[voice].pitch1 : wiring[voice].pitch2;
        for (int s = 0; s < subBlocks; ++s)
            array[s] = pitch;
    }

    // One block of whole sub-blocks, as the voice engine drives it.
    void renderBlock (int count = subBlocks)
    {
        // Closing gives the last segment its end before the bank walks the list, and clearing
        // afterwards lets the next block start a new one. The build step comes after the
        // rendering, so a mip-map rebuild started by this block advances once per block from here
        // on.
        settings.closeSegment (count);
        bank.renderSegments (active);
        settings.clearSegments();
        bank.getMipMap().runBuildStep();
    }

    // Renders at least one block, because a queued wave type starts its rebuild only when its
    // segment is rendered. The limit of 100 blocks keeps a build that never finishes from hanging
    // the test.
    void settle()
    {
        for (int i = 0; i < 100 && (i == 0 || bank.getMipMap().isBuilding()); ++i)
            renderBlock();
    }

    // A negative osc selects the noise, 0 the first oscillator and any other value the second. The
    // samples are copied, so they outlast the next block, which overwrites the buffers.
    std::vector<float> output (int osc, int voice, int count = subBlocks * 64) const
    {
        const float* out = osc < 0 ? wiring[voice].noiseOutput : (osc == 0 ? wiring[voice].osc1Output : wiring[voice].osc2Output);
        return std::vector<float> (out, out + count);
    }

    TableSet tables;
    OscillatorSettings settings;
    zen3::Oscillators bank { tables };
    VoiceWiring wiring[128];
    std::uint64_t active[2];
};

// Counts rising zero crossings: n of them span n - 1 periods, so the frequency is n - 1 over the
// time from first to last. The signal needs at least two crossings, or the division is by zero.
double measuredFrequency (const std::vector<float>& signal, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < signal.size(); ++i)
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            // Places the crossing between two samples on a straight line: from -0.25 to 0.75 it
            // falls 0.25 of a sample after the first.
            const double t = (double) (i - 1) + signal[i - 1] / (double) (signal[i - 1] - signal[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return (crossings - 1) / ((last - first) / rate);
}
}

TEST_F (Bank, Pitch189TimesSemitoneSounds440HzAtA48kHzHost)
{
    for (int waveform : { 1, 10 })
    {
        SCOPED_TRACE (waveform);
        settings.setWaveType (OscillatorSettings::osc1Kind, waveform, 0);
        setActive (0, true);
        // 189 is MIDI note 69, the A at 440 Hz, plus the 120 that other tests here also add to a
        // note number.
        setPitch (0, 0, 189 * 65536);
        settle();

        std::vector<float> signal;
        // Ten seconds at 96 kHz, twice the host rate: 960000 / 512 = 1875 blocks. The long stretch
        // is what makes a tolerance of 0.02 Hz meaningful.
        const int blocks = 10 * 96000 / (subBlocks * 64);
        for (int b = 0; b < blocks; ++b)
        {
            renderBlock();
            const auto block = output (0, 0);
            signal.insert (signal.end(), block.begin(), block.end());
        }
        EXPECT_NEAR (measuredFrequency (signal, 96000.0), 440.0, 0.02);
    }
}

TEST_F (Bank, WhiteNoiseGoldenFromSeedZero)
{
    settings.setWaveType (OscillatorSettings::noiseKind, 0, 0);
    bank.setNoiseSeed (3, 0);
    setActive (3, true);
    renderBlock (1);

    const std::uint32_t expected[] = { 0x3F000000, 0x3F0D9500, 0xBF145F00, 0x3F1AAF00, 0x3F4B8000, 0x3F664E00 };
    const auto noise = output (-1, 3, 6);
    for (int i = 0; i < 6; ++i)
    {
        std::uint32_t bits;
        // Copying the bytes gives the float's exact pattern without reading it through a pointer
        // of another type.
        std::memcpy (&bits, &noise[(size_t) i], 4);
        EXPECT_EQ (bits, expected[i]) << i;
    }
    EXPECT_EQ (noise[0], 0.5f);

    // The generator, taken one step at a time, ends the sub-block where the bank does
    // (the bank takes its steps four at a time).
    std::uint32_t state = 0;
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. One sub-block takes 64
    // steps, the first of them from 0 to 890123.
    for (int i = 0; i < 64; ++i)
        state = state * 1234567u + 890123u;
    EXPECT_EQ (bank.getNoiseSeed (3), state);
}

TEST_F (Bank, AllocateSeedsEachVoiceFromTheGenerator)
{
    tessel::Random15::seed (1);
    bank.allocate (subBlocks);
    // A seed takes two 15-bit draws, the first in the upper half: 41 × 65536 + 18467 = 2705443.
    // Voice 1 takes the next two, so drawing in another voice order would change the seeds.
    EXPECT_EQ (bank.getNoiseSeed (0), 41u * 65536u + 18467u);
    EXPECT_EQ (bank.getNoiseSeed (1), 6334u * 65536u + 26500u);

    bank.reset();
    EXPECT_EQ (bank.getNoiseSeed (0), 0u);
}

TEST_F (Bank, PinkNoiseFilterRunsThroughTheVoicesInOrder)
{
    settings.setWaveType (OscillatorSettings::noiseKind, 1, 0);
    setActive (0, true);
    setActive (1, true);
    bank.setNoiseSeed (0, 11);
    bank.setNoiseSeed (1, 22);
    renderBlock (2);
    const auto both = output (-1, 1, 128);

    // The same voice 1 alone: its filter starts from rest instead of from voice 0's end.
    bank.reset();
    // Voice 1 gets the same seed as before, so its white input is unchanged and any difference
    // must come from the filter state it inherits.
    setActive (0, false);
    bank.setNoiseSeed (1, 22);
    renderBlock (2);
    const auto alone = output (-1, 1, 128);
    EXPECT_NE (both[0], alone[0]);

    // Bounded and much smoother than the white noise it comes from.
    const auto& pink = alone;
    double roughness = 0;
    for (size_t i = 1; i < pink.size(); ++i)
    {
        roughness += std::abs (pink[i] - pink[i - 1]);
        ASSERT_LT (std::abs (pink[i]), 4.0f);
    }
    // 128 samples have 127 steps between neighbours, and this is their mean size.
    EXPECT_LT (roughness / 127.0, 0.3);
}

// Noise nobody hears is not rendered: a sub-block whose noise level is zero keeps its
// buffer, and neither the voice's generator nor the pink filter moves through it.
namespace
{
// The bank's pink filter at 48 kHz, at rest.
zen3::noise::PinkFilter oscillatorPinkAt48k()
{
    zen3::noise::PinkFilter pink;
    // Each pole is exp (-w / rate), so the first is exp (-103.67256 / 48000), about 0.99784.
    // Results from this filter are compared bit for bit, so even a change in rounding here would
    // fail the tests that use it.
    const float poles[3] = { std::exp (-103.67256f / 48000.0f), std::exp (-1665.0442f / 48000.0f), std::exp (-24787.166f / 48000.0f) };
    for (int k = 0; k < 3; ++k)
        pink.p[k] = poles[k];
    pink.g[0] = (1.0f - poles[0]) * 4.0f;
    pink.g[1] = (1.0f - poles[1]) * 4.0f * 0.19f;
    pink.g[2] = (1.0f - poles[2]) * 4.0f * 0.058f;
    return pink;
}
}

TEST_F (Bank, SilentNoiseSubBlocksAreNotRendered)
{
    const zen3::noise::PinkFilter pink = oscillatorPinkAt48k();

    for (int type : { 0, 1 })
    {
        bank.reset();
        settings.setWaveType (OscillatorSettings::noiseKind, type, 0);
        // Sub-blocks 1, 4 and 5 are audible. The -0.0 in sub-block 2 must count as silence too,
        // which a test on the sign bit or on the raw bits would get wrong.
        float levels[subBlocks] = { 0.0f, 0.5f, -0.0f, 0.0f, 0.25f, 1.0f, 0.0f, 0.0f };
        wiring[3].noiseLevel = levels;
        // The level array lives for one pass of the loop, so each pass connects its own before it
        // renders.
        bank.connectNoiseLevels (wiring);
        setActive (3, true);
        // 9.0 marks samples that must stay untouched; the expected buffer starts from the same
        // value.
        std::fill (wiring[3].noiseOutput, wiring[3].noiseOutput + subBlocks * 64, 9.0f);
        renderBlock();
        const auto heard = output (-1, 3);

        // The reference: seed 0 and a filter at rest through sub-blocks 1, 4 and 5 only.
        std::vector<float> expected (subBlocks * 64, 9.0f);
        std::uint32_t state = 0;
        zen3::noise::PinkFilter filter = pink;
        // Pairs of first sub-block and count: samples 64 to 127, then 256 to 383. Generator and
        // filter go straight from the first stretch to the second, as if the silence between them
        // took no time.
        for (auto [first, count] : { std::pair { 1, 1 }, std::pair { 4, 2 } })
        {
            if (type == 0)
                zen3::noise::whiteRunScalar (expected.data() + first * 64, count * 64, state);
            else
                zen3::noise::pinkRunScalar (expected.data() + first * 64, count * 64, state, filter);
        }
        ASSERT_EQ (std::memcmp (heard.data(), expected.data(), sizeof (float) * expected.size()), 0) << "type " << type;
        EXPECT_EQ (bank.getNoiseSeed (3), state);
    }
}

// Pink noise is rendered beside the oscillators' reads where the processor allows; its
// bits, chained from voice to voice, stay those of the scalar reference whatever the
// oscillators play (mip-map, pulse, wavetable).
TEST_F (Bank, PinkNoiseKeepsItsBitsWhateverTheOscillatorsPlay)
{
    struct Case { int osc1; int osc2; };
    for (const Case c : { Case { 1, 2 }, Case { 3, 0 }, Case { 10, 1 }, Case { 10, 10 } })
    {
        SCOPED_TRACE (std::to_string (c.osc1) + " " + std::to_string (c.osc2));
        bank.reset();
        settings.setWaveType (OscillatorSettings::noiseKind, 1, 0);
        settings.setWaveType (OscillatorSettings::osc1Kind, c.osc1, 0);
        settings.setWaveType (OscillatorSettings::osc2Kind, c.osc2, 0);
        for (int v : { 2, 5 })
        {
            setActive (v, true);
            setPitch (0, v, (60 + 120 + v) * 65536);
            setPitch (1, v, (67 + 120) * 65536);
            // The seeds 1002 and 1005 that the reference states below start from.
            bank.setNoiseSeed (v, 1000u + (std::uint32_t) v);
            for (int s = 0; s < subBlocks; ++s)
                wiring[v].pulseWidth1[s] = 300;
        }

        std::vector<float> expected[2];
        std::uint32_t states[2] = { 1002u, 1005u };
        // One filter serves both voices: in each block it passes through voice 2 and then voice 5.
        // Swapping the two loops below, or keeping a filter per voice, would give other bits.
        zen3::noise::PinkFilter filter = oscillatorPinkAt48k();
        for (int block = 0; block < 3; ++block)
        {
            renderBlock();
            for (int k = 0; k < 2; ++k)
            {
                // Each block overwrites the last, so just the third is compared sample by sample;
                // the first two count through the generator and filter states they leave.
                expected[k].assign (subBlocks * 64, 0.0f);
                zen3::noise::pinkRunScalar (expected[k].data(), subBlocks * 64, states[k], filter);
            }
        }
        const int voices[2] = { 2, 5 };
        for (int k = 0; k < 2; ++k)
        {
            const auto noise = output (-1, voices[k]);
            ASSERT_EQ (std::memcmp (noise.data(), expected[k].data(), sizeof (float) * noise.size()), 0) << voices[k];
            EXPECT_EQ (bank.getNoiseSeed (voices[k]), states[k]);
        }
    }
}

TEST_F (Bank, PulseIsSawMinusShiftedSaw)
{
    settings.setWaveType (OscillatorSettings::osc1Kind, 3, 0);
    setActive (0, true);
    setPitch (0, 0, (48 + 120) * 65536);   // about 131 Hz

    struct Case { int width; float lowest; float highest; float typical; };
    // A saw two units high minus its shifted copy has the levels -2w and 2 - 2w, w being the width
    // as a fraction of the cycle. The figures fit a width in 1/1024: 512 gives -1 and 1, 10 gives
    // -0.0195 and 1.98. The limits leave room for overshoot at the edges.
    for (const Case c : { Case { 512, -1.35f, 1.35f, 1.0f }, Case { 10, -0.35f, 2.3f, -0.0195f } })
    {
        SCOPED_TRACE (c.width);
        for (int s = 0; s < subBlocks; ++s)
            wiring[0].pulseWidth1[s] = (std::int16_t) c.width;
        settle();

        std::vector<float> signal;
        for (int b = 0; b < 100; ++b)
        {
            renderBlock();
            const auto block = output (0, 0);
            signal.insert (signal.end(), block.begin(), block.end());
        }

        const auto [low, high] = std::minmax_element (signal.begin(), signal.end());
        EXPECT_GT (*low, c.lowest);
        EXPECT_LT (*high, c.highest);
        EXPECT_GT (*high, c.highest - 0.4f);
        // Both saws have the same mean, so their difference averages zero at any width.
        EXPECT_NEAR (std::accumulate (signal.begin(), signal.end(), 0.0) / (double) signal.size(), 0.0, 0.02);

        std::vector<float> magnitudes;
        // At half width the signal spends equal time near -1 and 1, so the median is taken of the
        // magnitudes. The narrow pulse rests at its low level for nearly the whole cycle, and
        // there the signed median finds that level.
        for (float x : signal)
            magnitudes.push_back (c.width == 512 ? std::abs (x) : x);
        std::nth_element (magnitudes.begin(), magnitudes.begin() + (long) magnitudes.size() / 2, magnitudes.end());
        EXPECT_NEAR (magnitudes[magnitudes.size() / 2], c.typical, 0.03f);
    }
}

TEST_F (Bank, WaveformSegments)
{
    // The first block changes both types from none: both rebuilt, oscillator 1 forced.
    settings.setWaveType (OscillatorSettings::osc2Kind, 5, 0);
    renderBlock();
    EXPECT_EQ (bank.getWaveType (0), 0);
    EXPECT_EQ (bank.getWaveType (1), 5);
    EXPECT_EQ (bank.getMipMap().getWaveType (1), 5);
    EXPECT_TRUE (bank.getMipMap().isBuilding());

    // Two changes in one sub-block: one segment; the later value applies from there.
    settings.setWaveType (OscillatorSettings::osc1Kind, 2, 3);
    settings.setWaveType (OscillatorSettings::osc1Kind, 7, 3);
    settings.closeSegment (subBlocks);
    // Segment 0 keeps the old type for sub-blocks 0 to 2 and segment 1 has type 7 for 3 to 7; the
    // short-lived type 2 leaves no segment.
    ASSERT_EQ (settings.segmentCount, 2);
    EXPECT_EQ (settings.segments[0].osc1Type, 0);
    EXPECT_EQ (settings.segments[0].endSubBlock, 3);
    EXPECT_EQ (settings.segments[1].osc1Type, 7);
    EXPECT_EQ (settings.segments[1].endSubBlock, subBlocks);
    settings.clearSegments();

    // A change in every sub-block, the first included, still leaves the close in place.
    for (int s = 0; s < subBlocks; ++s)
        settings.setWaveType (OscillatorSettings::osc1Kind, s % 2 == 0 ? 1 : 2, s);
    settings.closeSegment (subBlocks);
    // Eight changes and the close make nine entries, so the list needs room for one more than the
    // number of sub-blocks. The last change, at s = 7, sets type 2.
    ASSERT_EQ (settings.segmentCount, subBlocks + 1);
    EXPECT_EQ (settings.segments[(size_t) subBlocks].endSubBlock, subBlocks);
    EXPECT_EQ (settings.segments[(size_t) subBlocks].osc1Type, 2);
    settings.clearSegments();
}

TEST_F (Bank, VoicesThatSoundKeepTheirPhaseThroughAChangeOthersRestart)
{
    settings.setWaveType (OscillatorSettings::osc1Kind, 1, 0);
    setActive (0, true);
    setActive (1, true);
    setPitch (0, 0, 180 * 65536);
    setPitch (0, 1, 180 * 65536);
    renderBlock();
    // Voice 1 must have moved first, or finding its phase at 0 after the change would prove
    // nothing.
    ASSERT_NE (bank.getPhase (0, 1), 0u);

    setActive (1, false);
    const std::uint32_t before = bank.getPhase (0, 0);
    settings.setWaveType (OscillatorSettings::osc1Kind, 2, 4);
    renderBlock();

    // The phase is compared modulo 2^24. The 32-bit product may wrap without harm, because 2^24
    // divides 2^32 and the low 24 bits stay right.
    const std::uint32_t advance = (std::uint32_t) bank.getMipMap().incrementOf (180 * 65536) * 64u * subBlocks;
    EXPECT_EQ ((bank.getPhase (0, 0) - before) & 0xFFFFFFu, advance & 0xFFFFFFu);
    EXPECT_EQ (bank.getPhase (0, 1), 0u);
}

TEST_F (Bank, WavetableModeFramesAndFineTuning)
{
    settings.setWaveType (OscillatorSettings::osc1Kind, 10, 0);
    setActive (0, true);
    auto& reader = bank.getWavetableOscillator (0, 0);
    EXPECT_EQ (reader.getReaderIndex(), 0);
    // Both indices fit 2 × voice + oscillator: 2 × 5 + 1 = 11.
    EXPECT_EQ (bank.getWavetableOscillator (1, 5).getReaderIndex(), 11);
    EXPECT_EQ (bank.getWavetableOscillator (1, 5).getTable(), &tables.wavetable (1));

    struct Case { int base, offset, frame; };
    // The frame is position plus offset, held to 0..255: 20 - 300 gives 0, 250 + 100 gives 255.
    // The last case leaves frame 107, which the comparison at the end of this test uses.
    for (const auto c : { Case { 20, -300, 0 }, Case { 250, 100, 255 }, Case { 100, 7, 107 } })
    {
        bank.setTablePosition (0, c.base);
        for (int s = 0; s < subBlocks; ++s)
            wiring[0].position1[s] = c.offset;
        // The fraction 0xFFFF is just short of a semitone, 99.998 cents, and counts as 99 whole
        // cents. The expected frequency is therefore 440 × 2^(99/1200), about 465.9 Hz.
        setPitch (0, 0, (189 << 16) | 0xFFFF);
        renderBlock();
        EXPECT_EQ (reader.getFrame(), c.frame) << c.base << " " << c.offset;
    }

    EXPECT_EQ (reader.getFrequency(), (float) (440.0 * WavetableOscillator::centRatio (99)));
    EXPECT_FLOAT_EQ (WavetableOscillator::centRatio (99), std::pow (2.0f, 99.0f / 1200.0f));
    EXPECT_EQ (reader.getSampleRate(), 96000.0f);

    // What the reader plays is the band-limited frame at its frequency.
    std::vector<float> expected (TableBase::outputFloats);
    tables.wavetable (0).getFrame (reader.getFrequency(), 107, expected.data());
    for (int s = 0; s < 256; ++s)
        ASSERT_EQ (reader.getFrameBuffer()[s], expected[(size_t) s]);
}

TEST_F (Bank, RenderingNeverAllocatesAndSurvivesAnyPitch)
{
    setActive (0, true);
    setActive (77, true);
    for (int s = 0; s < subBlocks; ++s)
    {
        wiring[0].pitch1[s] = s * 40 * 65536;
        // Pitches at both ends of the int range, where careless arithmetic would overflow; adding
        // or subtracting s moves inwards and stays in range.
        wiring[0].pitch2[s] = INT_MIN + s;
        wiring[77].pitch1[s] = INT_MAX - s;
        wiring[77].pitch2[s] = -s * 65536;
        wiring[0].pulseWidth2[s] = wiring[77].pulseWidth2[s] = 1013;
        wiring[0].position1[s] = wiring[77].position1[s] = s * 70 - 255;
    }
    // One block runs before counting starts, so the work of the first block is not held against
    // the steady state.
    renderBlock();

    tessel::test::AllocationCounter allocations;
    int kinds[][3] = { { 1, 3, 0 }, { 10, 4, 1 }, { 9, 10, 0 }, { 2, 3, 1 } };
    for (auto& k : kinds)
    {
        settings.setWaveType (OscillatorSettings::osc1Kind, k[0], 1);
        settings.setWaveType (OscillatorSettings::osc2Kind, k[1], 2);
        settings.setWaveType (OscillatorSettings::noiseKind, k[2], 3);
        // Thirty blocks per set bring the segment changes and the rebuild steps that follow them
        // into the counted stretch.
        for (int b = 0; b < 30; ++b)
            renderBlock();
    }
    EXPECT_EQ (allocations.count(), 0);

    // Reading the output builds vectors, so it has to wait until the allocation count has been
    // checked.
    for (int osc : { -1, 0, 1 })
        for (int voice : { 0, 77 })
            for (float x : output (osc, voice))
                ASSERT_TRUE (std::isfinite (x));
}

TEST (CubicReaders, VectorReadsMatchTheScalarReferenceBitForBit)
{
    std::mt19937 generator (3);
    std::uniform_real_distribution<float> sample (-1.3f, 1.3f);
    std::uniform_int_distribution<std::uint32_t> any;

    for (int size : { 256, 512, 32768 })
    {
        // Four extra samples follow the cycle, since a cubic read near the end takes neighbours
        // beyond it. They are random like the rest, so a read that takes the wrong one is likely
        // to show.
        std::vector<float> table ((size_t) size + 4);
        for (auto& x : table)
            x = sample (generator);

        for (int trial = 0; trial < 50; ++trial)
        {
            // The shift of 0 to 19 bits varies the step from the full 32-bit range down to below
            // 2^13, so both leaps across the table and slow reads between neighbouring samples
            // occur.
            const std::uint32_t q = any (generator), step = any (generator) >> (trial % 20);
            const std::uint32_t offset = any (generator) & 0xFFFFu;
            float scalar[64], vector[64];

            // The sizes are powers of two, so size - 1 has all its low bits set, as an index mask
            // needs: 256 gives 0xFF.
            CubicReaders::readScalar (scalar, table.data(), q, step, (std::uint32_t) size - 1);
            CubicReaders::read (vector, table.data(), q, step, (std::uint32_t) size - 1);
            for (int n = 0; n < 64; ++n)
                ASSERT_EQ (vector[n], scalar[n]) << size << " " << trial << " " << n;

            CubicReaders::pulseScalar (scalar, table.data(), q, step, (std::uint32_t) size - 1, offset);
            CubicReaders::pulse (vector, table.data(), q, step, (std::uint32_t) size - 1, offset);
            for (int n = 0; n < 64; ++n)
                ASSERT_EQ (vector[n], scalar[n]) << size << " " << trial << " " << n;

            // The 256-bit reads, where this processor runs them.
            if (! CubicReaders::wideReadersAvailable())
                continue;
            // The scalar buffer holds the pulse result by now, so the plain read is computed
            // afresh.
            CubicReaders::readScalar (scalar, table.data(), q, step, (std::uint32_t) size - 1);
            CubicReaders::readWide (vector, table.data(), q, step, (std::uint32_t) size - 1);
            ASSERT_EQ (std::memcmp (vector, scalar, sizeof (scalar)), 0) << size << " " << trial;
            CubicReaders::pulseScalar (scalar, table.data(), q, step, (std::uint32_t) size - 1, offset);
            CubicReaders::pulseWide (vector, table.data(), q, step, (std::uint32_t) size - 1, offset);
            ASSERT_EQ (std::memcmp (vector, scalar, sizeof (scalar)), 0) << size << " " << trial;
        }
    }
}

TEST (WavetableOscillator, BlockRenderMatchesSampleBySampleBitForBit)
{
    Wavetable table;
    WavetableOscillator vector, scalar;
    for (auto* osc : { &vector, &scalar })
    {
        osc->setTable (&table);
        osc->setSampleRate (96000.0f);
        osc->setFrame (90);
        osc->setFrequency (1234.5f);
        // The frame is extracted after frame number, sample rate and frequency are set, because
        // the band-limited content depends on them.
        osc->extractFrame();
        osc->setPhase (255.99998f);   // the last float below 256: the reads wrap oddly there
    }

    // 203 = 50 × 4 + 3, so a block render in groups of four also has a remainder to deal with.
    std::vector<float> a (203), b (203);
    vector.render (a.data(), 203);
    scalar.renderScalar (b.data(), 203);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;
    EXPECT_EQ (vector.getPhase(), scalar.getPhase());
}

// Readers in the lanes of one register, four (SSE2) or eight (256-bit, where the
// processor has it): each gives its own sample-by-sample bits, whatever its frame,
// increment and phase. Phases sit where the reads turn irregular: a fraction just below
// a whole number where x + k rounds up past it (below 64, 128 and 256), the wrap past
// 255, and phases outside the cycle that only setPhase can give.
TEST (WavetableOscillator, ReadersInLanesMatchSampleBySampleBitForBit)
{
    Wavetable table;
    constexpr int maxLanes = 8;
    const int frames[maxLanes] = { 0, 90, 200, 255, 17, 128, 64, 3 };
    const float frequencies[maxLanes] = { 1234.5f, 55.0f, 11025.0f, 30000.0f, 440.0f, 7.5f, 3000.0f, 96.25f };
    const float startSets[][maxLanes] = {
        { 255.99998f, 0.0f, 17.25f, 128.5f, 127.99999f, 63.999996f, 253.5f, 1.0f },
        { 127.99999f, 255.99998f, 63.999996f, 254.75f, -2.5f, 300.25f, -3.0f, 0.999f },
    };

    for (const int width : { 4, 8 })
        for (const auto& starts : startSets)
        {
            if (width == 8 && ! WavetableOscillator::eightAtOnce())
                continue;

            WavetableOscillator lanes[maxLanes], scalar[maxLanes];
            // With four lanes only the first four frames, frequencies and phases are used. Each
            // lane has a scalar twin with the same settings.
            for (int l = 0; l < width; ++l)
                for (auto* osc : { &lanes[l], &scalar[l] })
                {
                    osc->setTable (&table);
                    osc->setSampleRate (96000.0f);
                    osc->setFrame (frames[l]);
                    osc->setFrequency (frequencies[l]);
                    osc->extractFrame();
                    osc->setPhase (starts[l]);
                }

            std::vector<float> a ((size_t) width * 256), b ((size_t) width * 256);
            WavetableOscillator* group[maxLanes];
            for (int l = 0; l < width; ++l)
                group[l] = &lanes[l];
            // Four runs of 64 fill the 256 floats of each lane. The phase is set once, before the
            // first run, so an error in the phase a run leaves behind reaches the next one's
            // samples.
            for (int run = 0; run < 4; ++run)
            {
                float* outs[maxLanes];
                for (int l = 0; l < width; ++l)
                    outs[l] = a.data() + 256 * l + run * 64;
                if (width == 4)
                    WavetableOscillator::renderFour (group, outs, 64);
                else
                    WavetableOscillator::renderEight (group, outs, 64);
                for (int l = 0; l < width; ++l)
                    scalar[l].renderScalar (b.data() + 256 * l + run * 64, 64);
            }
            ASSERT_EQ (std::memcmp (a.data(), b.data(), sizeof (float) * a.size()), 0) << width << " " << starts[0];
            for (int l = 0; l < width; ++l)
                EXPECT_EQ (lanes[l].getPhase(), scalar[l].getPhase()) << width << " " << l;
        }
}
