#include "effects/echo/Echo.h"

#include "tests/effects/params/EffectsTestHost.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
    constexpr float engineRate = 96000.0f;

    // An echo at 96 kHz with plain settings: mix 100 %, no feedback, no filters.
    struct EchoRig
    {
        Echo echo;

        explicit EchoRig (float lengthMs = 125.0f, float rate = engineRate)
        {
            echo.setSampleRate (rate);
            for (int ch = 0; ch < 2; ++ch)
            {
                echo.setLength (ch, lengthMs);
                echo.setMix (ch, 100.0f);
                echo.setFeedback (ch, 0.0f);
            }
            echo.setHighpass (8.0f);
            echo.setLowpass (20000.0f);
            echo.setState (1);
            echo.resetDelayLines();
        }

        // Runs `frames` engine frames whose input is given per frame; returns the output.
        std::vector<float> run (int frames, const std::function<std::pair<float, float> (int)>& input, int blockFrames = 64)
        {
            std::vector<float> buffer (2 * static_cast<size_t> (frames));
            for (int n = 0; n < frames; ++n)
            {
                const auto [l, r] = input (n);
                buffer[static_cast<size_t> (2 * n)] = l;
                buffer[static_cast<size_t> (2 * n + 1)] = r;
            }
            for (int done = 0; done < frames; done += blockFrames)
            {
                const int n = std::min (blockFrames, frames - done);
                echo.process (buffer.data() + 2 * done, buffer.data() + 2 * done, n);
            }
            return buffer;
        }
    };

    std::pair<float, float> impulseAt0 (int n) { return { n == 0 ? 1.0f : 0.0f, n == 0 ? 1.0f : 0.0f }; }
}

TEST (Echo, DelayLengthsInSamplesForFreeAndSyncedSettings)
{
    struct Case { bool sync; int tempo; float ms; int choice; int expected; };
    const Case cases[] = {
        { false, 120, 125.0f, 0, 12000 },
        { false, 120, 1000.0f, 0, 96000 },
        { false, 120, 4000.0f, 0, 384000 },
        { true, 120, 0.0f, 8, 48000 },      // a quarter note at 120 BPM: 500 ms
        { true, 120, 0.0f, 0, 6000 },       // 1/32
        { true, 120, 0.0f, 1, 8000 },       // 1/16 triplet
        { true, 120, 0.0f, 4, 16000 },      // 1/8 triplet
        { true, 120, 0.0f, 7, 32000 },      // 1/4 triplet
        { true, 120, 0.0f, 10, 64000 },     // 2/4 triplet
        { true, 120, 0.0f, 13, 192000 },
        { true, 16, 0.0f, 13, 1440000 },    // 15 s, the longest legal delay
        { true, 8, 0.0f, 13, 1440000 },     // clamped to 16 BPM
        { true, 1000, 0.0f, 8, 7500 },      // clamped to 768 BPM
        { true, 120, 0.0f, 14, 0 },         // not a choice: 0 beats
    };

    EchoRig rig;
    for (const auto& c : cases)
    {
        rig.echo.setSync (c.sync);
        rig.echo.setTempo (c.tempo);
        rig.echo.setLength (0, c.ms);
        rig.echo.setSyncLength (0, c.choice);
        rig.run (1, [] (int) { return std::pair { 0.0f, 0.0f }; });   // takes up the tempo

        EXPECT_EQ (rig.echo.getDelaySamples (0), c.expected) << "tempo " << c.tempo << " choice " << c.choice << " ms " << c.ms;
        EXPECT_EQ (rig.echo.getSegmentCount (0), 1);
        EXPECT_EQ (rig.echo.getLineLength (0), 1800000);
    }
}

TEST (Echo, TapIsExactlyTheDelayBehindTheWrite)
{
    EchoRig rig (125.0f);
    const auto out = rig.run (13000, impulseAt0);
    for (int n = 0; n < 13000; ++n)
    {
        const float expected = n == 12000 ? 1.0f : 0.0f;
        ASSERT_EQ (out[static_cast<size_t> (2 * n)], expected) << n;
        ASSERT_EQ (out[static_cast<size_t> (2 * n + 1)], expected) << n;
    }
}

TEST (Echo, FeedbackRoutingInOwnAndCrossMode)
{
    // Impulse into the right channel only; left feedback 50 %, right feedback 0.
    constexpr int dl = 12000, dr = 24000;
    for (const int mode : { 0, 1 })
    {
        EchoRig rig;
        rig.echo.setLength (0, 125.0f);
        rig.echo.setLength (1, 250.0f);
        rig.echo.setFeedback (0, 50.0f);
        rig.echo.setFeedbackMode (mode);
        rig.echo.resetDelayLines();

        const auto out = rig.run (dl + dr + 100, [] (int n) { return std::pair { 0.0f, n == 0 ? 1.0f : 0.0f }; });
        for (int n = 0; n < dl + dr + 100; ++n)
        {
            // The right line receives only its input: one echo.
            ASSERT_EQ (out[static_cast<size_t> (2 * n + 1)], n == dr ? 1.0f : 0.0f) << "mode " << mode << " frame " << n;
            // In cross mode the left line receives the right tap of the previous frame
            // times the left feedback. (The very first write carries -1e-16 x feedback:
            // the anti-denormal offset of a tap that was reset to 0.)
            const float left = (mode == 1 && n == dr + 1 + dl) ? 0.5f : 0.0f;
            ASSERT_NEAR (out[static_cast<size_t> (2 * n)], left, 1e-15f) << "mode " << mode << " frame " << n;
        }
    }
}

TEST (Echo, HighFeedbackWithFiltersStaysStableAndDecays)
{
    EchoRig rig (250.0f);
    for (int ch = 0; ch < 2; ++ch)
        rig.echo.setFeedback (ch, 95.0f);
    rig.echo.setFeedbackMode (1);
    rig.echo.setHighpass (2000.0f);
    rig.echo.setLowpass (1000.0f);
    rig.echo.setDucking (30);

    const auto noise = tessel::test::stereoNoise (48000, 7, 1.0f);
    const int frames = 20 * 96000;
    const auto out = rig.run (frames, [&] (int n) {
        if (n >= 48000)
            return std::pair { 0.0f, 0.0f };
        return std::pair { noise[static_cast<size_t> (2 * n)], noise[static_cast<size_t> (2 * n + 1)] };
    }, 512);

    ASSERT_TRUE (tessel::test::allFinite (out.data(), out.size()));
    auto energy = [&] (int second)
    {
        double e = 0.0;
        for (size_t i = static_cast<size_t> (2 * second * 96000); i < static_cast<size_t> (2 * (second + 1) * 96000); ++i)
            e += static_cast<double> (out[i]) * out[i];
        return e;
    };
    EXPECT_GT (energy (1), 0.0);
    EXPECT_LT (energy (10), energy (1));
    EXPECT_LT (energy (19), energy (10));
    for (const float x : out)
        ASSERT_LT (std::abs (x), 4.0f);
}

TEST (Echo, DuckingTurnsTheWetLevelIntoAGateOrADucker)
{
    // Delay 1 s; input 1.0 for half a second, then either silence or 2.0. At 1.4 s the
    // tap plays 1.0 and the follower has settled on the present input, so the wet weight
    // w is the output (silence) or 2 - output (input 2.0).
    struct Case { int percent; float quietWeight; float loudWeight; };
    for (const auto c : { Case { 50, 0.5f, 1.0f }, Case { -50, 1.0f, 0.5f }, Case { 0, 1.0f, 1.0f } })
        for (const float later : { 0.0f, 2.0f })
        {
            EchoRig rig (1000.0f);
            rig.echo.setDucking (c.percent);
            EXPECT_EQ ((rig.echo.getFlags() & Echo::duckingOn) != 0, c.percent != 0);

            const int at = static_cast<int> (1.4f * engineRate);
            const auto out = rig.run (at + 1, [&] (int n) {
                const float x = n < 48000 ? 1.0f : later;
                return std::pair { x, x };
            }, 256);

            const float y = out[static_cast<size_t> (2 * at)];
            const float weight = later == 0.0f ? y : 2.0f - y;
            EXPECT_NEAR (weight, later == 0.0f ? c.quietWeight : c.loudWeight, 1e-4f) << "ducking " << c.percent << " later " << later;
        }
}

TEST (Echo, LengthChangeCrossfadesOver20Ms)
{
    EchoRig rig (500.0f);
    const auto ramp = [] (int n) { const float x = static_cast<float> (n) * 1e-6f; return std::pair { x, x }; };

    std::vector<float> input;
    const int before = 60000, after = 40000;
    auto out = rig.run (before, ramp);
    rig.echo.setLength (0, 250.0f);
    rig.echo.setLength (1, 250.0f);
    const auto rest = rig.run (after, [&] (int n) { return ramp (before + n); });
    out.insert (out.end(), rest.begin(), rest.end());

    float largestStep = 0.0f;
    for (int n = before - 100; n < before + 3000; ++n)
        largestStep = std::max (largestStep, std::abs (out[static_cast<size_t> (2 * n)] - out[static_cast<size_t> (2 * (n - 1))]));
    EXPECT_LT (largestStep, 1e-4f);   // a jump between the taps would be 0.024

    EXPECT_EQ (rig.echo.getAppliedDelay (0), 24000);
    EXPECT_EQ (rig.echo.getFadeLength(), 1920);
    for (int n = before + 2000; n < before + after; ++n)
        ASSERT_EQ (out[static_cast<size_t> (2 * n)], ramp (n - 24000).first) << n;
}

TEST (Echo, RestartPlaysNewInputExactlyAsAClearedLineDoes)
{
    // Feedback through both filters, cross mode and ducking: every state a restart must
    // leave as a cleared line does. 123 ms is 11808 frames, so the silence ends inside a
    // call. The restart runs on a line full of old sound; the other line was cleared.
    const auto configure = [] (EchoRig& rig)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            rig.echo.setLength (ch, 123.0f);
            rig.echo.setMix (ch, 60.0f);
            rig.echo.setFeedback (ch, 70.0f);
        }
        rig.echo.setFeedbackMode (1);
        rig.echo.setHighpass (120.0f);
        rig.echo.setLowpass (3000.0f);
        rig.echo.setDucking (-30);
    };
    EchoRig restarted, cleared;
    configure (restarted);
    configure (cleared);
    cleared.echo.resetDelayLines();

    const auto old = tessel::test::stereoNoise (200000, 3, 1.0f);
    restarted.run (200000, [&] (int n) { return std::pair { old[static_cast<size_t> (2 * n)], old[static_cast<size_t> (2 * n + 1)] }; });
    restarted.echo.restartTaps();
    restarted.echo.clearFilters();

    const auto fresh = tessel::test::stereoNoise (60000, 4, 1.0f);
    const auto input = [&] (int n) { return std::pair { fresh[static_cast<size_t> (2 * n)], fresh[static_cast<size_t> (2 * n + 1)] }; };
    EXPECT_EQ (restarted.run (60000, input), cleared.run (60000, input));
    EXPECT_EQ (restarted.echo.getTapState (0), 0);
}

TEST (Echo, FilterSwitchPoints)
{
    struct Case { bool highpass; float hz; bool on; };
    const Case cases[] = { { true, 9.0f, false }, { true, 10.0f, true }, { true, 2000.0f, true },
                           { false, 19000.0f, true }, { false, 19500.0f, false }, { false, 1000.0f, true } };
    for (const auto& c : cases)
    {
        Echo echo;
        echo.setSampleRate (engineRate);
        if (c.highpass)
            echo.setHighpass (c.hz);
        else
            echo.setLowpass (c.hz);
        const int bit = c.highpass ? Echo::highpassOn : Echo::lowpassOn;
        EXPECT_EQ ((echo.getFlags() & bit) != 0, c.on) << c.hz;
    }
    EXPECT_FLOAT_EQ (Echo::dampingFor (10.0f), 0.078125f);
    EXPECT_FLOAT_EQ (Echo::dampingFor (64.0f), 0.5f);
}

TEST (Echo, SlowHostTempoNeverGrowsTheLineWhileProcessing)
{
    EchoRig rig;
    rig.echo.setSync (true);
    rig.echo.setSyncLength (0, 13);
    rig.echo.setSyncLength (1, 13);
    rig.echo.setTempo (5);
    EXPECT_EQ (rig.echo.getTempo(), 16);
    EXPECT_TRUE (rig.echo.isTempoChanged());

    std::vector<float> block (2 * 256, 0.1f);
    {
        tessel::test::AllocationCounter allocations;
        rig.echo.process (block.data(), block.data(), 256);
        EXPECT_EQ (allocations.count(), 0);
    }
    EXPECT_FALSE (rig.echo.isTempoChanged());
    EXPECT_EQ (rig.echo.getDelaySamples (0), 1440000);
    EXPECT_EQ (rig.echo.getSegmentCount (0), 1);
}

TEST (Echo, ALengthBeyondTheLineIsHeldAtItsLongestDelayWithoutTouchingTheHeap)
{
    // A low engine rate keeps this cheap: the line holds 150,000 samples.
    constexpr float rate = 8000.0f;
    EchoRig rig (1000.0f, rate);
    ASSERT_EQ (rig.echo.getLineLength (0), 150000);

    std::vector<float> block (2 * 500, 0.0f);
    const auto play = [&] (int frames)
    {
        for (int done = 0; done < frames; done += 500)
            rig.echo.process (block.data(), block.data(), 500);
    };
    {
        tessel::test::AllocationCounter allocations;
        rig.echo.setLength (0, 20000.0f);   // 160,000 samples: more than the line holds
        play (4000);
        rig.echo.setLength (0, 1000.0f);
        play (4000);
        rig.echo.setLength (0, 20000.0f);
        EXPECT_EQ (allocations.count(), 0);
    }
    EXPECT_EQ (rig.echo.getDelaySamples (0), 149999);
    EXPECT_EQ (rig.echo.getSegmentCount (0), 1);
    EXPECT_EQ (rig.echo.getLineLength (0), 150000);

    // Once the fade to it is done, the tap sits exactly the longest delay behind the write.
    rig.run (300000, [] (int) { return std::pair { 0.0f, 0.0f }; }, 500);
    ASSERT_EQ (rig.echo.getAppliedDelay (0), 149999);
    const auto out = rig.run (151000, [] (int n) { return std::pair { n == 0 ? 1.0f : 0.0f, 0.0f }; }, 500);
    for (int n = 0; n < 151000; ++n)
        ASSERT_EQ (out[static_cast<size_t> (2 * n)], n == 149999 ? 1.0f : 0.0f) << n;
}
