/*
 * Exercises wavetables, LFO tables and the set of four through their public calls and their stored
 * trees. A table spreads its key sources over 256 frames of 256 samples; getFrameWave reads a
 * stored frame, while getFrame delivers one for a given frequency. The helpers build small trees
 * from sample functions, which the tests load with setState before comparing whole sets of frames,
 * exactly where two loads must agree and within a tolerance where rounding differs. One test runs
 * a reader thread against repeated loads.
 */
#include "engine/tables/TableFFT.h"
#include "engine/tables/TableIdentifiers.h"
#include "engine/tables/TableSet.h"
#include "engine/tables/Wavetable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <thread>

namespace TableIDs = tessel::TableIDs;
using tessel::TableSet;

namespace
{
using Frames = std::vector<std::vector<float>>;

// Copies the frames out of the table, so a snapshot taken before an edit can be compared with the
// table afterwards.
Frames allWaves (const TableBase& table)
{
    Frames frames;
    for (int k = 0; k < 256; ++k)
        frames.emplace_back (table.getFrameWave (k), table.getFrameWave (k) + 256);
    return frames;
}

// Goes through getFrame, the band-limited path that takes a frequency, where allWaves reads the
// stored frames.
std::vector<float> extractCycle (const TableBase& table, float frequency, int frame)
{
    std::vector<float> out (TableBase::outputFloats, 0.0f);
    table.getFrame (frequency, frame, out.data());
    out.resize (256);
    return out;
}

// Walks the frames of a, so b must hold at least as many. A tolerance of 0 asks for equal samples,
// and a NaN on either side fails.
void expectFramesNear (const Frames& a, const Frames& b, float tolerance)
{
    for (size_t k = 0; k < a.size(); ++k)
        for (size_t s = 0; s < 256; ++s)
            ASSERT_NEAR (a[k][s], b[k][s], tolerance) << "frame " << k << " sample " << s;
}

// Base64 "data" of a 2048-byte block (or of the first numBytes) holding the cycle.
juce::String dataOf (const std::function<float (int)>& cycle, int numBytes = 2048)
{
    // The cycle takes 1024 bytes and the rest stay zero. numBytes may be at most 2048; 1020 cuts
    // off the last sample of the cycle.
    std::vector<char> bytes (2048, 0);
    for (int i = 0; i < 256; ++i)
    {
        const float x = cycle (i);
        std::memcpy (bytes.data() + 4 * i, &x, 4);   // the machine is little-endian, as the format
    }
    return juce::Base64::toBase64 (bytes.data(), (size_t) numBytes);
}

juce::ValueTree waveSource (int position, const juce::String& data)
{
    return juce::ValueTree (TableIDs::waveSource, { { TableIDs::position, position }, { TableIDs::data, data } });
}

juce::ValueTree tableOf (std::initializer_list<juce::ValueTree> children, int interpolation = 1)
{
    juce::ValueTree tree (TableIDs::table, { { TableIDs::interpolationType, interpolation } });
    for (auto& child : children)
        tree.appendChild (child, nullptr);
    return tree;
}

float sineAt (int i) { return (float) std::sin (2.0 * M_PI * i / 256.0); }
// Starts one step above -1 and ends exactly at 1: sample 0 is -0.9921875, sample 255 is 1.
float rampAt (int i) { return -1.0f + (float) (i + 1) / 128.0f; }
}

TEST (Wavetable, NewTableIsASineMorphingSpectrallyIntoARamp)
{
    Wavetable table;
    EXPECT_EQ (table.getTableType(), 0);
    EXPECT_EQ (table.getFileExtension(), ".tswv");
    EXPECT_EQ (table.getInterpolationType(), 1);
    ASSERT_EQ (table.getNumSources(), 2);
    EXPECT_EQ (table.getSource (1)->getPosition(), 255);

    // The default sine accumulates its angle in float steps: a few 1e-6 off by the end.
    for (int s = 0; s < 256; ++s)
    {
        ASSERT_NEAR (table.getFrameWave (0)[s], sineAt (s), 3.0e-5) << s;
        ASSERT_NEAR (table.getFrameWave (255)[s], rampAt (s), 1.0e-5) << s;
    }

    // Square roots of the magnitudes move linearly.
    const float t = 128.0f / 255.0f;
    // The key sources sit at frames 0 and 255, so frame 128 is about 0.502 of the way from p to q.
    // Spectra are interleaved, real then imaginary, for bins 0..128.
    const float* p = table.getSource (0)->getSpectrum();
    const float* q = table.getSource (1)->getSpectrum();
    const float* frame = table.getFrameSpectrum (128);
    for (int b = 0; b <= 128; ++b)
    {
        const float rootP = std::sqrt (std::abs (std::complex<float> (p[2 * b], p[2 * b + 1])));
        const float rootQ = std::sqrt (std::abs (std::complex<float> (q[2 * b], q[2 * b + 1])));
        // With magnitudes 0 and 4 the roots are 0 and 2, the root at t is about 1.004 and the
        // magnitude about 1.008, where a linear blend would give about 2.008. Phases are not
        // compared.
        const float expected = std::pow ((rootQ - rootP) * t + rootP, 2.0f);
        EXPECT_NEAR (std::abs (std::complex<float> (frame[2 * b], frame[2 * b + 1])), expected, 1.0e-4 + 1.0e-5 * expected) << b;
    }
}

// A new key source has to take over what the table already has at its position; with other content
// the frames on both sides of it would change.
TEST (Wavetable, AddingAKeySourceBetweenTwoLeavesTheFramesAlone)
{
    for (int interpolation : { 0, 1 })
    {
        SCOPED_TRACE (interpolation);
        Wavetable table;
        table.setInterpolationType (interpolation);
        table.rebuildTable();
        const auto before = allWaves (table);

        auto* added = table.addSource (100);
        ASSERT_EQ (table.getNumSources(), 3);
        // Sources are kept in order of position: 100 goes between 0 and 255 and becomes index 1.
        EXPECT_EQ (table.getSource (1), added);
        expectFramesNear (allWaves (table), before, 1.0e-5f);

        // The second insertion splits the stretch from 0 to 100 that the first one made, and is
        // still measured against the original frames.
        table.addSource (40);
        expectFramesNear (allWaves (table), before, 1.0e-5f);
    }
}

TEST (Wavetable, BandLimitKeepsTheBinsBelowHalfTheRate)
{
    Wavetable table;
    table.setSampleRate (48000.0f);
    // Half the rate over the frequency: 24000 / 1000 = 24. At 10 Hz this would be 2400, so it is
    // held at 128, the highest bin of a 256-sample cycle.
    EXPECT_EQ (table.getBinLimit (1000.0f), 24);
    EXPECT_EQ (table.getBinLimit (10.0f), 128);

    auto limited = extractCycle (table, 1000.0f, 255);
    // TableFFT::forward works in place on 512 floats, so the 256 samples are padded.
    limited.resize (512, 0.0f);
    tessel::TableFFT::forward (limited.data());

    const float* full = table.getFrameSpectrum (255);
    for (int b = 0; b <= 128; ++b)
    {
        const float expectedReal = b <= 24 ? full[2 * b] : 0.0f;
        const float expectedImag = b <= 24 && b > 0 && b < 128 ? full[2 * b + 1] : 0.0f;
        EXPECT_NEAR (limited[(size_t) (2 * b)], expectedReal, 2.0e-4) << b;
        EXPECT_NEAR (limited[(size_t) (2 * b + 1)], expectedImag, 2.0e-4) << b;
    }
}

TEST (Wavetable, TreeRoundTrip)
{
    Wavetable table;
    // A property set on the live tree from outside must survive updateStateTree and the trip
    // through getState.
    table.getStateTree().setProperty (TableIDs::name, "Mine", nullptr);
    table.updateStateTree();
    const auto tree = table.getState();

    EXPECT_EQ (tree.getType(), TableIDs::table);
    EXPECT_EQ ((int) tree.getProperty (TableIDs::interpolationType), 1);
    EXPECT_EQ (tree.getProperty (TableIDs::name).toString(), "Mine");
    ASSERT_EQ (tree.getNumChildren(), 2);

    const auto ramp = tree.getChild (1);
    EXPECT_EQ (ramp.getType(), TableIDs::waveSource);
    EXPECT_EQ ((int) ramp.getProperty (TableIDs::position), 255);
    const auto data = ramp.getProperty (TableIDs::data).toString();
    // Base64 writes 4 characters for each started group of 3 bytes: 2048 bytes make 683 groups,
    // 2732 characters.
    EXPECT_EQ (data.length(), 2732);

    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, data));
    ASSERT_EQ (decoded.getDataSize(), 2048u);
    for (int i = 0; i < 256; ++i)
    {
        const auto* b = static_cast<const unsigned char*> (decoded.getData()) + 4 * i;
        // The bytes are put together by hand, so the check of the stored order does not depend on
        // the byte order of the machine.
        const std::uint32_t bits = (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24);
        float sample;
        std::memcpy (&sample, &bits, 4);
        ASSERT_EQ (sample, table.getSource (1)->getWave()[i]) << "little-endian sample " << i;
    }

    // A loaded table derives its spectra from the stored cycles, so it plays the same as
    // any other load of the tree, and writes the tree back unchanged.
    Wavetable copy, again;
    ASSERT_TRUE (copy.setState (tree));
    ASSERT_TRUE (again.setState (copy.getState()));
    EXPECT_EQ (copy.getStateTree().getProperty (TableIDs::name).toString(), "Mine");
    expectFramesNear (allWaves (copy), allWaves (again), 0.0f);
    for (int k : { 0, 255 })
        for (int s = 0; s < 256; ++s)
            ASSERT_NEAR (copy.getFrameWave (k)[s], table.getFrameWave (k)[s], 1.0e-5);
    EXPECT_TRUE (copy.getState().isEquivalentTo (tree));
}

TEST (Wavetable, StoredDataBeyondTheCycleDoesNotSound)
{
    // Three sine periods in the first 1024 bytes, then a byte pattern. With numBytes 1024 the
    // pattern is cut off, which leaves the same cycle alone.
    auto garbage = [] (int numBytes)
    {
        std::vector<char> bytes (2048, 0);
        for (int i = 0; i < 256; ++i)
        {
            const float x = 0.5f * sineAt (3 * i);
            std::memcpy (bytes.data() + 4 * i, &x, 4);
        }
        for (int i = 1024; i < 2048; ++i)
            bytes[(size_t) i] = (char) (i * 7);
        return juce::Base64::toBase64 (bytes.data(), (size_t) numBytes);
    };

    Wavetable full, cycleOnly;
    ASSERT_TRUE (full.setState (tableOf ({ waveSource (0, garbage (2048)), waveSource (255, garbage (2048)) })));
    ASSERT_TRUE (cycleOnly.setState (tableOf ({ waveSource (0, garbage (1024)), waveSource (255, garbage (1024)) })));
    expectFramesNear (allWaves (full), allWaves (cycleOnly), 0.0f);
}

// A missing type means 0, a plain blend of samples, although a new table starts with 1.
TEST (Wavetable, TreeWithoutInterpolationTypeCrossfades)
{
    auto tree = tableOf ({ waveSource (0, dataOf (sineAt)), waveSource (255, dataOf (rampAt)) });
    tree.removeProperty (TableIDs::interpolationType, nullptr);

    Wavetable table;
    ASSERT_TRUE (table.setState (tree));
    EXPECT_EQ (table.getInterpolationType(), 0);

    // At sample 64 the sine is 1 and the ramp about -0.492, so frame 77, about 0.302 of the way,
    // holds about 0.549.
    const float t = 77.0f / 255.0f;
    for (int s = 0; s < 256; ++s)
        ASSERT_NEAR (table.getFrameWave (77)[s], sineAt (s) + (rampAt (s) - sineAt (s)) * t, 1.0e-6) << s;
}

// With as many key sources as frames there is nothing to interpolate: frame k takes source k.
TEST (Wavetable, OneKeySourcePerFrameIsCopiedInListOrder)
{
    juce::ValueTree tree (TableIDs::table);
    for (int k = 0; k < 256; ++k)
    {
        // 37 is odd, so the 256 positions are all different, but out of order: source 1 sits at 37
        // and source 7 at 3.
        const int position = (k * 37) % 256;   // positions are not what places them
        tree.appendChild (waveSource (position, dataOf ([k] (int) { return (float) k / 256.0f; })), nullptr);
    }

    Wavetable table;
    ASSERT_TRUE (table.setState (tree));
    // The cycles are constant, so one sample stands for the whole frame.
    for (int k : { 0, 1, 100, 255 })
        EXPECT_FLOAT_EQ (table.getFrameWave (k)[17], (float) k / 256.0f) << k;
}

TEST (Wavetable, RemoveSourceTellsListeners)
{
    struct Listener : Wavetable::Listener
    {
        int removed = 0;
        void wavetableSourceRemoved() override { ++removed; }
    } listener;

    Wavetable table;
    table.addListener (&listener);
    table.addSource (100);
    // The argument is a position, not an index. No source sits at 99, so nothing is removed and no
    // listener is told.
    table.removeSource (99);
    EXPECT_EQ (listener.removed, 0);
    EXPECT_EQ (table.getNumSources(), 3);

    table.removeSource (100);
    EXPECT_EQ (listener.removed, 1);
    EXPECT_EQ (table.getNumSources(), 2);
    table.removeListener (&listener);
}

// A tree that cannot be used must make setState return false and leave the default table, not the
// previous one and not a half-loaded one.
TEST (TableTrees, HostileTreesGiveTheDefaultTable)
{
    const auto sine = dataOf (sineAt);
    const auto nanData = dataOf ([] (int i) { return i == 9 ? std::nanf ("") : 0.0f; });
    // Each sample is below the float limit of about 3.4e38, but the sum of two with the same sign
    // already overflows.
    const auto hugeData = dataOf ([] (int i) { return i % 2 == 0 ? 2.7e38f : -2.7e38f; });   // made NaN frames

    struct Case { const char* what; juce::ValueTree tree; };
    // The short block has 1020 bytes, which is 255 samples, one too few.
    const Case cases[] = {
        { "no key source", tableOf ({}) },
        { "one key source", tableOf ({ waveSource (0, sine) }) },
        { "shared position", tableOf ({ waveSource (0, sine), waveSource (0, sine) }) },
        { "position above 255", tableOf ({ waveSource (0, sine), waveSource (300, sine) }) },
        { "negative position", tableOf ({ waveSource (-1, sine), waveSource (255, sine) }) },
        { "short data", tableOf ({ waveSource (0, sine), waveSource (255, dataOf (sineAt, 1020)) }) },
        { "not Base64", tableOf ({ waveSource (0, sine), waveSource (255, "!!not base64!!") }) },
        { "missing data", tableOf ({ waveSource (0, sine), juce::ValueTree (TableIDs::waveSource, { { TableIDs::position, 255 } }) }) },
        { "non-finite sample", tableOf ({ waveSource (0, sine), waveSource (255, nanData) }) },
        { "huge finite sample", tableOf ({ waveSource (0, sine), waveSource (255, hugeData) }) },
        { "invalid tree", juce::ValueTree() },
    };

    const Wavetable reference;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Wavetable table;
        // A table of two sines is loaded first, so frames left over from it would differ from the
        // default sine and ramp.
        table.setState (tableOf ({ waveSource (0, sine), waveSource (255, sine) }));
        EXPECT_FALSE (table.setState (c.tree));
        EXPECT_EQ (table.getNumSources(), 2);
        EXPECT_EQ (table.getInterpolationType(), 1);
        expectFramesNear (allWaves (table), allWaves (reference), 0.0f);
    }

    // The boundary: exactly the 1024 bytes of the cycle are enough.
    Wavetable table;
    EXPECT_TRUE (table.setState (tableOf ({ waveSource (0, dataOf (sineAt, 1024)), waveSource (255, sine) })));

    const juce::var notANumber (std::nan (""));
    auto badLine = juce::ValueTree (TableIDs::lineSource, { { TableIDs::position, 255 } });
    badLine.appendChild (juce::ValueTree (TableIDs::point, { { TableIDs::x, notANumber }, { TableIDs::y, 0.5 }, { TableIDs::power, 0.0 } }), nullptr);
    badLine.appendChild (juce::ValueTree (TableIDs::point, { { TableIDs::x, 1.0 }, { TableIDs::y, 0.5 }, { TableIDs::power, 0.0 } }), nullptr);
    auto goodLine = juce::ValueTree (TableIDs::lineSource, { { TableIDs::position, 0 } });
    auto hugeLine = juce::ValueTree (TableIDs::lineSource, { { TableIDs::position, 255 } });
    hugeLine.appendChild (juce::ValueTree (TableIDs::point, { { TableIDs::x, 0.0 }, { TableIDs::y, 2.7e38 }, { TableIDs::power, 0.0 } }), nullptr);
    hugeLine.appendChild (juce::ValueTree (TableIDs::point, { { TableIDs::x, 1.0 }, { TableIDs::y, 0.5 }, { TableIDs::power, 0.0 } }), nullptr);

    const LFOTable lfoReference;
    // Each table gets its own copy of goodLine, because a node that already has a parent cannot
    // also belong to another tree.
    for (const auto& tree : { tableOf ({ goodLine.createCopy() }),
                              tableOf ({ goodLine.createCopy(), goodLine.createCopy() }),
                              tableOf ({ goodLine.createCopy(), badLine }),
                              tableOf ({ goodLine.createCopy(), hugeLine }) })
    {
        LFOTable lfo;
        EXPECT_FALSE (lfo.setState (tree));
        EXPECT_EQ (lfo.getNumSources(), 2);
        expectFramesNear (allWaves (lfo), allWaves (lfoReference), 0.0f);
    }
}

// The index runs over both wavetables first, then both LFO tables, and the children of the stored
// tree keep that order: wavetable (1) is child 1, lfoTable (1) is child 3.
TEST (TableSet, WavetableDataHoldsTheFourTablesInOrder)
{
    TableSet tables;
    EXPECT_EQ (tables.getTable (0)->getParameterID(), "Osc1WavetablePosition");
    EXPECT_EQ (tables.getTable (1)->getParameterID(), "Osc2WavetablePosition");
    EXPECT_EQ (tables.getTable (2)->getParameterID(), "LFO1TablePosition");
    EXPECT_EQ (tables.getTable (3)->getParameterID(), "LFO2TablePosition");

    tables.wavetable (1).addSource (60);
    tables.lfoTable (1).addSource (10);
    const auto data = tables.createWavetableData();
    EXPECT_EQ (data.getType(), TableIDs::wavetableData);
    ASSERT_EQ (data.getNumChildren(), 4);
    EXPECT_EQ (data.getChild (0).getChild (0).getType(), TableIDs::waveSource);
    EXPECT_EQ (data.getChild (1).getNumChildren(), 3);
    EXPECT_EQ (data.getChild (2).getChild (0).getType(), TableIDs::lineSource);
    EXPECT_EQ (data.getChild (3).getNumChildren(), 3);

    TableSet restored;
    EXPECT_TRUE (restored.applyWavetableData (data));
    EXPECT_TRUE (restored.createWavetableData().isEquivalentTo (data));

    // A tree with a missing child: that table falls back to its default.
    auto partial = data.createCopy();
    partial.removeChild (3, nullptr);
    // The return value covers the whole set: one missing table makes it false, yet the others are
    // still loaded and wavetable (1) has its three sources.
    EXPECT_FALSE (restored.applyWavetableData (partial));
    EXPECT_EQ (restored.lfoTable (1).getNumSources(), 2);
    EXPECT_EQ (restored.wavetable (1).getNumSources(), 3);
}

TEST (Wavetable, ReadersNeverSeeAHalfWrittenFrame)
{
    // Two tables whose frame 128 differ everywhere; the audio side reads while the
    // message side keeps replacing one with the other.
    Wavetable first;
    ASSERT_TRUE (first.setState (Wavetable().getState()));
    auto negatedRamp = tableOf ({ waveSource (0, dataOf ([] (int i) { return -rampAt (i); })),
                                  waveSource (255, dataOf ([] (int i) { return 0.5f * sineAt (2 * i); })) });
    Wavetable second;
    ASSERT_TRUE (second.setState (negatedRamp));
    const auto firstTree = first.getState();

    const auto expectedFirst = extractCycle (first, 20.0f, 128);
    const auto expectedSecond = extractCycle (second, 20.0f, 128);

    Wavetable table;
    ASSERT_TRUE (table.setState (firstTree));
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 }, reads { 0 };

    std::thread reader ([&]
    {
        std::vector<float> out (TableBase::outputFloats);
        while (! done.load())
        {
            table.getFrame (20.0f, 128, out.data());
            // A frame that matches neither table in full is a mixture of the two or otherwise
            // incomplete, and counts as torn.
            bool matchesFirst = true, matchesSecond = true;
            for (int s = 0; s < 256; ++s)
            {
                matchesFirst = matchesFirst && std::abs (out[(size_t) s] - expectedFirst[(size_t) s]) < 1.0e-4f;
                matchesSecond = matchesSecond && std::abs (out[(size_t) s] - expectedSecond[(size_t) s]) < 1.0e-4f;
            }
            if (! matchesFirst && ! matchesSecond)
                ++torn;
            ++reads;
        }
    });

    // The table already holds the first tree, so even rounds switch to the second one and each
    // round changes the frames.
    for (int i = 0; i < 60; ++i)
        table.setState (i % 2 == 0 ? negatedRamp : firstTree);

    // The reader leaves its loop only on this flag, so it has to be set before join.
    done = true;
    reader.join();
    // Without a single read the count of torn frames would be 0 and prove nothing.
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (torn.load(), 0);
}
