/*
 * Tests the reverb on its own: the delay line lengths, the dry and wet mix, the tone filter, the
 * presets, and the two ways of clearing it. A small rig sends one mono signal into both channels
 * in blocks and returns the two outputs, while the network tests call the delay network directly.
 * Several tests run two reverbs or networks with different histories or code paths over the same
 * input and demand equal samples. Rate and buffers have to be set before processing, and a change
 * of rate is followed by a new prepare call.
 */
#include "effects/reverb/ReverbEngine.h"
#include "effects/reverb/ReverbPresets.h"

#include "tests/effects/params/EffectsTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ReverbPresets = tessel::ReverbPresets;

namespace
{
    // Sample counts below assume this rate, for example 6.5 ms * 48 = 312 samples.
    constexpr float rate = 48000.0f;
    constexpr int block = 512;

    struct ReverbRig
    {
        // Has to come before reverb, whose initialiser takes host.access from it.
        tessel::test::ReverbParameterHost host;
        ReverbEngine reverb { host.access, 48000.0f };

        ReverbRig()
        {
            reverb.setSampleRate (rate);
            reverb.prepare (4 * block);
        }

        // Runs a mono signal into both channels; returns {left, right}.
        std::pair<std::vector<float>, std::vector<float>> run (const std::vector<float>& input)
        {
            // Each channel gets its own copy of the input and is processed in place, so input and
            // output share a buffer. The last block is cut short when the length is no multiple of
            // 512.
            std::vector<float> left (input), right (input);
            for (size_t done = 0; done < input.size(); done += block)
            {
                const int n = static_cast<int> (std::min<size_t> (block, input.size() - done));
                reverb.process (left.data() + done, right.data() + done, left.data() + done, right.data() + done, n);
            }
            return { left, right };
        }
    };

    std::vector<float> impulse (size_t length)
    {
        std::vector<float> v (length, 0.0f);
        v[0] = 1.0f;
        return v;
    }

    // Returns an index, not a level. The comparison is strict, so the first of several equally
    // loud samples wins.
    size_t loudestAfter (const std::vector<float>& v, size_t from)
    {
        size_t best = from;
        for (size_t i = from; i < v.size(); ++i)
            if (std::abs (v[i]) > std::abs (v[best]))
                best = i;
        return best;
    }
}

TEST (Reverb, LineLengthsAtSizeZeroAndTwo)
{
    ReverbRig rig;
    const auto& left = rig.reverb.getCore().network (0);
    const auto& right = rig.reverb.getCore().network (1);

    const float leftMs[] = { 6.5f, 11.5f, 12.5f, 17.5f, 18.5f, 23.5f, 28.5f, 31.5f };
    const float rightMs[] = { 7.5f, 10.5f, 13.5f, 16.5f, 19.5f, 22.5f, 29.5f, 30.5f };
    const auto l0 = left.lineDelays (0.0f, -0.0005f);
    const auto r0 = right.lineDelays (0.0f, 0.0005f);
    for (size_t k = 0; k < 8; ++k)
    {
        EXPECT_NEAR (l0[k] * 1000.0f, leftMs[k], 1e-4f) << k;
        EXPECT_NEAR (r0[k] * 1000.0f, rightMs[k], 1e-4f) << k;
    }

    // The largest size stretches the lines 19 times (line 7: 589 ms, +-0.5 ms).
    EXPECT_NEAR (left.lineDelays (2.0f, -0.0005f)[7], 0.5895f, 1e-6f);
    // Size stretches the base length but not the offset: 7 ms * 19 = 133 ms, plus 0.5 ms gives
    // 133.5 ms.
    EXPECT_NEAR (right.lineDelays (2.0f, 0.0005f)[0], 0.1335f, 1e-6f);
}

// Size, decay and modulation are set high on purpose: at mix 0 none of it may reach the output,
// and the dry signal may not be changed by even one rounding.
TEST (Reverb, MixZeroPassesTheInputUnchanged)
{
    ReverbRig rig;
    rig.reverb.size = 1.0f;
    rig.reverb.decay = 0.9f;
    rig.reverb.modDepth = 1.0f;
    rig.reverb.modFreq = 2.0f;
    rig.reverb.mix = 0.0f;

    const auto noise = tessel::test::stereoNoise (20000, 3);
    const auto [left, right] = rig.run (noise);
    EXPECT_EQ (left, noise);
    EXPECT_EQ (right, noise);
}

TEST (Reverb, DecayZeroGivesOnlyLineZeroAfterThePreDelay)
{
    // g = 0: the wet signal is the pre-delayed input through line 0 and the tone filter,
    // times 0.35, with no recirculation. Line 0 is 6.5 ms (left) and 7.5 ms (right).
    struct Case { float predelay; size_t leftPeak; size_t rightPeak; };
    // The peaks are the line length plus the pre-delay: 6.5 ms is 312 samples and 7.5 ms is 360,
    // and a pre-delay of 1 s adds 48000 to both.
    for (const auto c : { Case { 0.0f, 312, 360 }, Case { 1.0f, 48312, 48360 } })
    {
        ReverbRig rig;
        rig.reverb.predelay = c.predelay;
        rig.reverb.mix = 1.0f;
        const auto [left, right] = rig.run (impulse (c.leftPeak + 4000));

        // The search starts at 1 because the dry impulse stays in the output at sample 0, even at
        // mix 1, and would be the loudest.
        EXPECT_EQ (loudestAfter (left, 1), c.leftPeak);
        EXPECT_EQ (loudestAfter (right, 1), c.rightPeak);
        EXPECT_NEAR (left[c.leftPeak], 0.35f * 0.927f, 0.01f);   // the tone filter's first step
        // Exact silence is required up to three samples before the peak; the two samples right
        // before it are not checked.
        for (size_t i = 1; i + 2 < c.leftPeak; ++i)
            ASSERT_EQ (left[i], 0.0f) << i;

        // Nothing recirculates: far after the peak only the tone filter's tail remains.
        EXPECT_LT (std::abs (left[c.leftPeak + 3000]), 1e-3f);
    }
}

TEST (Reverb, DampingShapesTheTone)
{
    // Wet level of a low (100 Hz) and a high (8 kHz) tone, relative to damping 0.
    auto wetLevel = [] (float damping, float hz)
    {
        ReverbRig rig;
        rig.reverb.damping = damping;
        rig.reverb.decay = 0.0f;
        rig.reverb.mix = 1.0f;
        std::vector<float> tone (48000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = std::sin (6.2831853f * hz * static_cast<float> (i) / rate);
        const auto [left, right] = rig.run (tone);
        double e = 0.0;
        // The dry tone is still in the output at mix 1, so it is subtracted to leave the wet part.
        // The first half second is skipped to let filter and lines settle, and the remaining 24000
        // samples hold whole cycles of both tones, 50 at 100 Hz and 4000 at 8 kHz.
        for (size_t i = 24000; i < tone.size(); ++i)
            e += static_cast<double> (left[i] - tone[i]) * (left[i] - tone[i]);
        return std::sqrt (e / 24000.0);
    };

    const double low = wetLevel (0.0f, 100.0f), high = wetLevel (0.0f, 8000.0f);
    EXPECT_GT (low, 0.1);
    EXPECT_GT (high, 0.1);
    // Each limit is relative to the same tone at damping 0, so the reverb's own gain at that
    // frequency cancels out. Negative damping takes away the highs and positive damping the lows.
    EXPECT_LT (wetLevel (-1.0f, 100.0f), 0.25 * low);     // low-pass at 20 Hz
    EXPECT_LT (wetLevel (-1.0f, 8000.0f), 0.01 * high);
    EXPECT_LT (wetLevel (1.0f, 100.0f), 0.1 * low);       // high-pass at 2 kHz
    EXPECT_GT (wetLevel (1.0f, 8000.0f), 0.8 * high);
}

// A reverb moved to another rate sounds as a fresh one at that rate: its tone filter does
// not keep the old rate's coefficients until the damping moves.
TEST (Reverb, ARateChangeSoundsAsAFreshReverbAtTheNewRate)
{
    // Sets the same damping each time. On the second run of a moved reverb the value is therefore
    // unchanged, and only the change of rate can bring the filter up to date.
    const auto impulseResponse = [] (ReverbRig& rig)
    {
        rig.reverb.damping = -0.3f;
        rig.reverb.modDepth = 0.0f;
        rig.reverb.mix = 1.0f;
        return rig.run (impulse (8192)).first;
    };

    ReverbRig moved;
    moved.reverb.setSampleRate (44100.0f);
    moved.reverb.prepare (4 * block);
    // The result is dropped; this run makes the reverb work at 44.1 kHz first, so it has old
    // filter settings and an old tail to get rid of.
    impulseResponse (moved);
    moved.reverb.setSampleRate (96000.0f);
    moved.reverb.prepare (4 * block);

    ReverbRig fresh;
    fresh.reverb.setSampleRate (96000.0f);
    fresh.reverb.prepare (4 * block);

    const auto heard = impulseResponse (moved), expected = impulseResponse (fresh);
    float largest = 0.0f;
    for (size_t i = 0; i < expected.size(); ++i)
        largest = std::max (largest, std::abs (heard[i] - expected[i]));
    // Exactly zero is required, so the old tail must be gone too, not just the old coefficients.
    EXPECT_EQ (largest, 0.0f);
}

// Puts decay at 1 with a large size and modulation, where a feedback gain slightly too high would
// build up over time.
TEST (Reverb, LongDecayStaysFiniteAndBounded)
{
    ReverbRig rig;
    rig.reverb.size = 2.0f;
    rig.reverb.decay = 1.0f;
    rig.reverb.modDepth = 1.0f;
    rig.reverb.modFreq = 5.0f;
    rig.reverb.damping = -0.2f;
    rig.reverb.mix = 1.0f;

    // stereoNoise (48000) returns 96000 floats, used here as one mono signal, so there are 2 s of
    // noise followed by 8 s of silence in which the tail runs by itself.
    auto input = tessel::test::stereoNoise (48000, 11);
    input.resize (10 * 48000, 0.0f);
    const auto [left, right] = rig.run (input);
    ASSERT_TRUE (tessel::test::allFinite (left.data(), left.size()));
    // This also catches NaN on the right channel, since a comparison with NaN is false.
    for (const float x : right)
        ASSERT_LT (std::abs (x), 10.0f);
}

// The texts built into the program have to stay equal to the files in the source tree, so a preset
// must be edited in both places. An index outside 0 to 4 gives a null text.
TEST (Reverb, PresetTextsMatchTheResourceFiles)
{
    for (int i = 0; i < ReverbPresets::count; ++i)
    {
        const auto file = juce::File (ZEN_SOURCE_DIR).getChildFile ("resources/reverb").getChildFile (ReverbPresets::fileName (i));
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_EQ (file.loadFileAsString(), juce::String::fromUTF8 (ReverbPresets::text (i))) << i;
    }
    EXPECT_EQ (ReverbPresets::text (5), nullptr);
    EXPECT_EQ (ReverbPresets::text (-1), nullptr);
    EXPECT_STREQ (ReverbPresets::fileName (0), "01 Reverb - Slapback.xml");
    EXPECT_STREQ (ReverbPresets::fileName (4), "05 Reverb - Fucking Large.xml");
}

// The order of the children is checked as well as their values, because each one is fetched by
// position and then compared with the id expected there.
TEST (Reverb, PresetValuesInOrder)
{
    const char* const ids[] = { "ReverbPredelay", "ReverbSize", "ReverbDecay", "ReverbModFreq",
                                "ReverbModDepth", "ReverbDamping", "ReverbMix" };
    const double values[5][7] = {
        { 0.07999999821186066, 0.0, 0.429999977350235, 1.919999957084656, 0.3499999940395355, 0.2799999713897705, 0.5 },
        { 0.0, 0.199999988079071, 0.3599999845027924, 0.7099999785423279, 0.2800000011920929, -0.2800000309944153, 0.5 },
        { 0.07999999821186066, 0.6100000143051147, 0.449999988079071, 1.409999966621399, 0.25, -0.4800000190734863, 0.4899999797344208 },
        { 0.09999999403953552, 0.699999988079071, 0.5899999737739563, 1.079999923706055, 0.2800000011920929, 0.2099999189376831, 0.4799999892711639 },
        { 0.01999999955296516, 0.3499999940395355, 0.9799999594688416, 2.43999981880188, 0.1499999910593033, -0.2100000381469727, 0.5099999904632568 },
    };

    ReverbRig rig;
    for (int p = 0; p < 5; ++p)
    {
        const auto& preset = rig.reverb.getPreset (p);
        ASSERT_TRUE (preset.hasType ("savedParams")) << p;
        ASSERT_EQ (preset.getNumChildren(), 7) << p;
        for (int k = 0; k < 7; ++k)
        {
            const auto child = preset.getChild (k);
            EXPECT_TRUE (child.hasType ("PARAM"));
            EXPECT_EQ (child["id"].toString(), ids[k]) << p;
            // Both sides are narrowed to float first. The long decimals are floats written out as
            // doubles, so 0.07999999821186066 becomes the same float as 0.08f and an exact
            // comparison works.
            EXPECT_EQ (static_cast<float> (static_cast<double> (child["value"])), static_cast<float> (values[p][k])) << p << " " << ids[k];
        }
    }
}

// The on/off state is not among the seven values of a preset, so loading one may not switch the
// reverb on or off.
TEST (Reverb, LoadPresetSetsTheParametersAndLeavesTheStateAlone)
{
    ReverbRig rig;
    auto& host = rig.host;
    host.state.getParameter ("ReverbState")->setValueNotifyingHost (0.0f);

    rig.reverb.loadPreset (4);
    EXPECT_NEAR (host.plain ("ReverbDecay"), 0.98f, 1e-6f);
    EXPECT_NEAR (host.plain ("ReverbSize"), 0.35f, 1e-6f);
    EXPECT_NEAR (host.plain ("ReverbDamping"), -0.21f, 1e-6f);
    EXPECT_NEAR (host.plain ("ReverbModFreq"), 2.44f, 1e-6f);
    EXPECT_EQ (host.state.getParameter ("ReverbState")->getValue(), 0.0f);

    // An index without a preset must leave the values of the last one, here the 0.98 of preset 4.
    for (const int outside : { 5, -1, 100 })
    {
        rig.reverb.loadPreset (outside);
        EXPECT_NEAR (host.plain ("ReverbDecay"), 0.98f, 1e-6f) << outside;
    }

    rig.reverb.loadPreset (0);
    EXPECT_NEAR (host.plain ("ReverbDecay"), 0.43f, 1e-6f);
    EXPECT_NEAR (host.plain ("ReverbPredelay"), 0.08f, 1e-6f);
}

// The fast path and the plain reference get the same input, gains and modulation, and each keeps
// its own state. One differing sample would feed back through the lines, so the outputs are
// compared for equality without a tolerance.
TEST (Reverb, VectorNetworkIsBitIdenticalToTheReference)
{
    ReverbNetwork fast, reference;
    fast.setSampleRate (rate);
    reference.setSampleRate (rate);

    const auto noise = tessel::test::stereoNoise (24000, 21);
    std::vector<float> a (noise.begin(), noise.begin() + 48000), b (a);
    std::vector<float> gains (48000), modulation (48000);
    for (size_t i = 0; i < gains.size(); ++i)
    {
        gains[i] = 0.34f;
        modulation[i] = 0.001f * std::sin (0.0003f * static_cast<float> (i));
    }

    // Blocks of varying length and settings, so the write index wraps and the damping changes.
    size_t done = 0;
    int step = 0;
    // The lengths add up to the 48000 samples of the buffers, which the check after the loop
    // confirms. Over the six blocks damping goes from -1 to 1 in steps of 0.4 and size from 0 to
    // 2.5 in steps of 0.5. A changed list must keep the sum, or the buffers are overrun or left
    // partly unprocessed.
    for (const int n : { 1, 511, 4096, 7, 20000, 23385 })
    {
        const float size = 0.5f * static_cast<float> (step);
        const float damping = -1.0f + 0.4f * static_cast<float> (step);
        fast.process (a.data() + done, n, size, gains.data() + done, modulation.data() + done, damping, -0.0005f);
        reference.processReference (b.data() + done, n, size, gains.data() + done, modulation.data() + done, damping, -0.0005f);
        done += static_cast<size_t> (n);
        ++step;
    }
    ASSERT_EQ (done, a.size());
    EXPECT_EQ (a, b);
}

// A gradual clear sounds exactly as a full reset from its first block on: an impulse 0, 4
// or 8 ms after it gets the very tail it gets after the reset, while the old sound is
// still being zeroed, also when the size and the pre-delay jump up or down 10 ms in and
// the blocks come in odd lengths. The clear ends well within a second.
TEST (Reverb, AfterAGradualClearEveryBlockSoundsAsAfterAFullReset)
{
    struct Case
    {
        const char* name;
        int impulseAt;                   // samples after the reset
        float size, predelay;            // from the reset on
        float laterSize, laterPredelay;  // from 10 ms on
        std::vector<int> blocks;         // repeated
    };
    const Case cases[] = {
        { "impulse at once", 0, 1.0f, 0.02f, 1.0f, 0.02f, { 64 } },
        { "impulse after 4 ms", 192, 1.0f, 0.02f, 1.0f, 0.02f, { 64 } },
        { "impulse after 8 ms", 384, 1.0f, 0.02f, 1.0f, 0.02f, { 64 } },
        { "size and pre-delay jump up", 192, 0.0f, 0.0f, 2.0f, 0.5f, { 64 } },
        { "size and pre-delay jump down", 600, 2.0f, 0.5f, 0.0f, 0.0f, { 64 } },
        { "odd blocks", 100, 0.5f, 0.01f, 2.0f, 0.9f, { 1, 37, 256, 5, 511 } },
    };

    for (const auto& c : cases)
    {
        // Two reverbs full of the same noise tail; one is reset at once, the other clears
        // gradually.
        ReverbRig reset, gradual;
        for (auto* rig : { &reset, &gradual })
        {
            rig->reverb.size = 2.0f;
            rig->reverb.decay = 0.98f;
            rig->reverb.modDepth = 1.0f;
            rig->reverb.modFreq = 2.0f;
            rig->reverb.predelay = 1.0f;
            rig->reverb.mix = 0.5f;
            // These are 96000 samples, 2 s, so even with a pre-delay of 1 s the noise has reached
            // the network and filled it before the clear.
            rig->run (tessel::test::stereoNoise (48000, 5));
            rig->reverb.size = c.size;
            rig->reverb.predelay = c.predelay;
        }
        // The only difference between the two: from here on they get the same input, settings and
        // block lengths.
        reset.reverb.reset();
        gradual.reverb.clearGradually();

        std::vector<float> input (48000, 0.0f);
        input[static_cast<size_t> (c.impulseAt)] = 1.0f;
        std::vector<float> resetOut[2] = { input, input }, gradualOut[2] = { input, input };
        int clearedAt = -1;
        for (size_t done = 0, k = 0; done < input.size(); ++k)
        {
            const int n = static_cast<int> (std::min<size_t> (static_cast<size_t> (c.blocks[k % c.blocks.size()]), input.size() - done));
            // The settings change at the first block that starts at or after sample 480. With
            // blocks of 64 that is sample 512; with the odd lengths it is 1 + 37 + 256 + 5 + 511 =
            // 810.
            if (done >= 480)
            {
                for (auto* rig : { &reset, &gradual })
                {
                    rig->reverb.size = c.laterSize;
                    rig->reverb.predelay = c.laterPredelay;
                }
            }
            reset.reverb.process (resetOut[0].data() + done, resetOut[1].data() + done,
                                  resetOut[0].data() + done, resetOut[1].data() + done, n);
            gradual.reverb.process (gradualOut[0].data() + done, gradualOut[1].data() + done,
                                    gradualOut[0].data() + done, gradualOut[1].data() + done, n);
            done += static_cast<size_t> (n);
            // Notes the end of the first block after which clearing is over. It stays at -1 if
            // that doesn't happen, and the check for a positive value then fails.
            if (clearedAt < 0 && ! gradual.reverb.isClearing())
                clearedAt = static_cast<int> (done);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_EQ (gradualOut[ch][i], resetOut[ch][i]) << c.name << ", channel " << ch << ", sample " << i;
        // Half a second after the impulse the fully reset reverb must still sound; otherwise the
        // equality above could be met by two silent outputs.
        EXPECT_GT (std::abs (resetOut[0][static_cast<size_t> (c.impulseAt) + 24000]), 0.0f) << c.name << ": the tail rings";
        EXPECT_GT (clearedAt, 0) << c.name;
        EXPECT_LT (clearedAt, 24000) << c.name;
    }
}
