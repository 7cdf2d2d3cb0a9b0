#include "effects/chorus/Chorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using Tap = ChorusIntIndex::Tap;

    // Runs silence through the chorus in calls of `frames` host frames.
    int runSilence (Chorus& chorus, int frames)
    {
        std::vector<float> buffer (4 * static_cast<size_t> (frames), 0.0f);
        return chorus.process (buffer.data(), buffer.data(), frames);
    }
}

TEST (Chorus, FixedPointPositionsAt44100)
{
    ChorusIntReference chorus;
    chorus.setSampleRate (44100.0f);
    chorus.setDepth (1.0f);
    chorus.setRate (1.0f);

    EXPECT_EQ (chorus.getCentre(), 837u * 65536u);
    EXPECT_EQ (chorus.getCentre(), 54853632u);
    EXPECT_FLOAT_EQ (chorus.getDepthSamples(), 88.2f);
    EXPECT_EQ (chorus.getUpperLimit(), 60633907u);
    EXPECT_EQ (chorus.getStep (Tap::tapA), 262);
    EXPECT_EQ (chorus.getStep (Tap::tapC), -262);
    EXPECT_EQ (chorus.getStep (Tap::tapB), 317);
    EXPECT_EQ (chorus.getStep (Tap::tapD), -317);
    for (int tap = 0; tap < 4; ++tap)
        EXPECT_EQ (chorus.getOffset (tap), 54853632u);
}

TEST (Chorus, TrianglePeriodAndSweepOfTapsAAndC)
{
    ChorusIntReference chorus;
    chorus.setSampleRate (44100.0f);
    chorus.reset();
    chorus.setDepth (1.0f);
    chorus.setRate (1.0f);
    chorus.setMode (2);
    chorus.setLevel (50);

    // Record the host frame of every turn of tap A from rising to falling. Calls of one
    // host frame keep the overshoot (one block's movement) negligible.
    std::vector<int> turns;
    const std::int64_t centre = chorus.getCentre();
    std::int64_t lowest = centre, highest = centre;
    int previousStep = chorus.getStep (Tap::tapA);
    for (int frame = 0; frame < 44100 * 4; ++frame)
    {
        runSilence (chorus, 1);
        const int step = chorus.getStep (Tap::tapA);
        if (previousStep > 0 && step < 0)
            turns.push_back (frame);
        previousStep = step;
        lowest = std::min<std::int64_t> (lowest, chorus.getOffset (Tap::tapA));
        highest = std::max<std::int64_t> (highest, chorus.getOffset (Tap::tapA));
    }

    ASSERT_GE (turns.size(), 3u);
    for (size_t i = 1; i < turns.size(); ++i)
        EXPECT_NEAR ((turns[i] - turns[i - 1]) / 44100.0, 1.0005, 0.0002);   // plus a few frames of overshoot

    // Sweeps centre +- depth, overshooting by at most one block's movement.
    const std::int64_t depth = static_cast<std::int64_t> (88.2 * 65536);
    const std::int64_t blockMove = 2 * 262;
    EXPECT_LE (highest, centre + depth + blockMove);
    EXPECT_GE (highest, centre + depth);
    EXPECT_GE (lowest, centre - depth - blockMove);
    EXPECT_LE (lowest, centre - depth);
}

TEST (Chorus, LevelRampsOver100MsAndReportsInactiveAtTheEndOfAFadeToZero)
{
    ChorusIntReference chorus;
    chorus.setSampleRate (48000.0f);
    chorus.reset();
    chorus.setDepth (1.0f);
    chorus.setRate (0.5f);
    chorus.setMode (2);
    ASSERT_EQ (chorus.getRampLength(), 4800);

    chorus.setLevel (100);
    EXPECT_EQ (chorus.isActive(), 1);
    EXPECT_EQ (runSilence (chorus, 4800), 1);   // a call as long as the ramp ends it exactly
    EXPECT_EQ (chorus.getRampRemaining(), 0);
    // 4800 single-precision steps leave about 1e-4 of rounding.
    EXPECT_NEAR (chorus.getDryGain(), 0.5f, 1e-3f);
    EXPECT_NEAR (chorus.getWetGain(), 0.5f, 1e-3f);
    EXPECT_NEAR (chorus.getToneAmount(), 1.0f, 1e-3f);

    chorus.setLevel (0);
    EXPECT_EQ (runSilence (chorus, 4799), 1);
    EXPECT_EQ (chorus.getRampRemaining(), 1);
    EXPECT_EQ (runSilence (chorus, 300), 0);   // the ramp ends inside this call
    EXPECT_EQ (chorus.isActive(), 0);
    EXPECT_NEAR (chorus.getDryGain(), 1.0f, 1e-3f);
    EXPECT_NEAR (chorus.getWetGain(), 0.0f, 1e-3f);
}

TEST (Chorus, RightInputReachesTheLeftOutputAtTheCentreDelay)
{
    ChorusIntReference chorus;
    chorus.setSampleRate (44100.0f);
    chorus.setDepth (0.0f);   // taps stay at the centre
    chorus.setRate (1.0f);
    chorus.setMode (2);
    chorus.setLevel (100);
    runSilence (chorus, chorus.getRampLength());
    chorus.reset();

    // The dry path is heard at once; the taps read zeros until 9.5 ms have been written.
    constexpr int hostFrames = 600;
    std::vector<float> block (4 * hostFrames, 0.0f);
    block[1] = 1.0f;   // right input, engine frame 0
    chorus.process (block.data(), block.data(), hostFrames);

    EXPECT_GT (std::abs (block[1]), 0.4f);   // dry right (tone-shaped, halved)
    const int centreFrames = 837;            // (int) (9.5 ms x 88200 Hz)
    for (int j = 0; j < centreFrames + 1; ++j)
        ASSERT_LT (std::abs (block[static_cast<size_t> (2 * j)]), 1e-6f) << "engine frame " << j;
    // Taps A and B both read the right input at the centre, each at wet gain 0.5.
    EXPECT_NEAR (block[static_cast<size_t> (2 * (centreFrames + 1))], 1.0f, 1e-3f);
}

TEST (Chorus, OutOfRangeModeIsIgnored)
{
    ChorusIntReference chorus;
    chorus.setMode (3);
    chorus.setMode (0);
    chorus.setMode (5);
    EXPECT_EQ (chorus.getMode(), 3);
}

TEST (Chorus, VectorTapsAreBitIdenticalToTheScalarLoop)
{
    for (int mode = 1; mode <= 4; ++mode)
    {
        ChorusIntReference fast, scalar;
        scalar.useScalarTaps (true);
        for (auto* c : { &fast, &scalar })
        {
            c->setSampleRate (48000.0f);
            c->reset();
            c->setMode (mode);
            c->setDepth (2.7f);
            c->setRate (1.9f);
            c->setLevel (80);
        }

        // Long enough for several turns of the modulation; odd call sizes.
        std::vector<float> a (4 * 48000), b;
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = std::sin (0.001f * static_cast<float> (i)) * ((i * 2654435761u) % 1000 < 500 ? 0.6f : -0.4f);
        b = a;

        size_t done = 0;
        for (int call = 0; done < 48000; ++call)
        {
            const int n = std::min<int> (48000 - static_cast<int> (done), 37 + 211 * (call % 5));
            if (call == 20)
            {
                fast.setLevel (30);
                scalar.setLevel (30);
            }
            fast.process (a.data() + 4 * done, a.data() + 4 * done, n);
            scalar.process (b.data() + 4 * done, b.data() + 4 * done, n);
            done += static_cast<size_t> (n);
        }
        EXPECT_EQ (a, b) << "mode " << mode;
        for (int tap = 0; tap < 4; ++tap)
            EXPECT_EQ (fast.getOffset (tap), scalar.getOffset (tap)) << "mode " << mode;
    }
}
