/*
 * Checks a two-to-one decimating filter from the outside: its frequency response, its gain for
 * constant input, how it counts down its working window, and its mono, stereo, replace and add
 * behaviour. Stereo input is interleaved at the engine rate, and each output sample uses up two
 * engine frames. The response tests go through one helper that measures a single tone with a new
 * filter, so no state passes between measurements.
 */
#include "effects/decimator/CHalfBandFilterStandard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr int period = 8192;   // engine samples; test tones are k / period cycles per sample

    // Gain in dB of a stereo tone at k / period of the engine rate, measured on the
    // decimated output over whole cycles after the filter has settled.
    double gainDb (int k, int channel)
    {
        CHalfBandFilterStandard filter;
        filter.setStereo();   // gain 0.5: unity

        // 16384 engine frames settle the filter and 8192 more are measured, which gives 12288
        // output samples, of which the last 4096 count.
        const int settle = 2 * period;
        const int total = settle + period;
        std::vector<float> input (2 * static_cast<size_t> (total));
        const double step = 2.0 * M_PI * k / period;
        for (int n = 0; n < total; ++n)
            input[static_cast<size_t> (2 * n + channel)] = static_cast<float> (std::sin (step * n));

        std::vector<float> left (static_cast<size_t> (total / 2)), right (left.size());
        filter.process (input.data(), left.data(), right.data(), total / 2, true);

        const auto& out = channel == 0 ? left : right;
        const auto& other = channel == 0 ? right : left;
        double energy = 0.0;
        // The window is period / 2 = 4096 output samples, in which a tone of integer k completes k
        // whole cycles, so its mean square has no error from a partial cycle. This also holds for
        // tones that fold when the rate is halved.
        for (int m = settle / 2; m < total / 2; ++m)
        {
            energy += static_cast<double> (out[static_cast<size_t> (m)]) * out[static_cast<size_t> (m)];
            EXPECT_EQ (other[static_cast<size_t> (m)], 0.0f);   // channels never leak
        }
        const double rms = std::sqrt (energy / (period / 2));
        // The reference is the RMS of a full-scale sine, so 0 dB means unity gain. Pure silence
        // gives minus infinity, which still passes an upper limit.
        return 20.0 * std::log10 (rms / std::sqrt (0.5));
    }
}

// The two chains wired the other way round make a high-pass: both tables below fail then.
TEST (HalfBandFilter, PassbandIsFlatUpToAQuarterOfTheEngineRateMinusTheTransition)
{
    for (const double fraction : { 0.001, 0.05, 0.125, 0.2, 0.24 })
        for (int channel = 0; channel < 2; ++channel)
        {
            // Truncation keeps k an integer: 0.001 x 8192 = 8.192 becomes 8 cycles per period.
            const int k = static_cast<int> (fraction * period);
            EXPECT_NEAR (gainDb (k, channel), 0.0, 0.001) << "fraction " << fraction;
        }
}

TEST (HalfBandFilter, StopbandIsAtLeast100DbDown)
{
    // 0.26 is just past the transition band; 0.375 is three quarters of the engine Nyquist.
    for (const double fraction : { 0.26, 0.3, 0.375, 0.45, 0.499 })
        for (int channel = 0; channel < 2; ++channel)
        {
            const int k = static_cast<int> (fraction * period);
            EXPECT_LT (gainDb (k, channel), -100.0) << "fraction " << fraction;
        }
}

TEST (HalfBandFilter, DirectCurrentSettlesToTheGain)
{
    struct Case { float setGainWith; float expected; };
    for (const auto c : { Case { 1.0f, 1.0f }, Case { 0.5f, 0.5f }, Case { 0.125f, 0.125f } })
    {
        CHalfBandFilterStandard filter;
        filter.setStereo();
        filter.setGain (c.setGainWith);
        // The stored gain is half the requested one: a request of 0.125 is held as 0.0625, yet
        // constant input of 1.0 settles at 0.125.
        EXPECT_FLOAT_EQ (filter.getGain(), c.setGainWith * 0.5f);

        std::vector<float> input (2 * 4000, 1.0f), left (2000), right (2000);
        filter.process (input.data(), left.data(), right.data(), 2000, true);
        // Exact in theory; single-precision rounding in the long recursions leaves ~2e-6.
        EXPECT_NEAR (left.back(), c.expected, 1e-5f);
        EXPECT_NEAR (right.back(), c.expected, 1e-5f);
    }
}

TEST (HalfBandFilter, RoomCountsDownAndMovesTheWindowAtItsEnd)
{
    CHalfBandFilterStandard filter;
    EXPECT_FALSE (filter.isStereo());
    EXPECT_EQ (filter.getRoom(), 236);

    filter.setStereo();
    filter.setStereo();   // the second call changes nothing
    EXPECT_TRUE (filter.isStereo());
    EXPECT_EQ (filter.getRoom(), 108);
    EXPECT_EQ (filter.getRoomAfterMove(), 108);

    std::vector<float> input (4 * 200, 0.25f), left (200), right (200);
    filter.process (input.data(), left.data(), right.data(), 5, true);
    // Room is counted in engine frames, so 5 output samples take 10: 108 - 10 = 98.
    EXPECT_EQ (filter.getRoom(), 98);
    filter.process (input.data(), left.data(), right.data(), 49, true);   // exactly the room left
    EXPECT_EQ (filter.getRoom(), 108);
    filter.process (input.data(), left.data(), right.data(), 130, true);  // two moves
    // 130 outputs need 260 frames. Two full windows cover 216, and the remaining 44 leave 108 - 44
    // = 64.
    EXPECT_EQ (filter.getRoom(), 108 - (260 - 216));

    filter.setMono();
    EXPECT_EQ (filter.getRoom(), 236);
    filter.reset();
    EXPECT_EQ (filter.getRoom(), 236);
}

TEST (HalfBandFilter, CallSizesDoNotChangeTheOutput)
{
    std::vector<float> input (2 * 2 * 1000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.37f * static_cast<float> (i)) * (i % 3 == 0 ? 1.0f : -0.5f);

    CHalfBandFilterStandard whole, pieces;
    whole.setStereo();
    pieces.setStereo();
    std::vector<float> l1 (1000), r1 (1000), l2 (1000), r2 (1000);
    whole.process (input.data(), l1.data(), r1.data(), 1000, true);

    int done = 0;
    // A stereo window of 108 frames lasts 54 outputs. So 1 + 53 ends exactly on a move, 54 and 108
    // fill one and two windows, 7 leaves one partly used, and the last two calls cross several
    // moves.
    for (const int size : { 1, 53, 54, 108, 7, 300, 477 })
    {
        // Each output sample advances the input by four floats: two engine frames of two channels.
        pieces.process (input.data() + 4 * done, l2.data() + done, r2.data() + done, size, true);
        done += size;
    }
    ASSERT_EQ (done, 1000);
    EXPECT_EQ (l1, l2);
    EXPECT_EQ (r1, r2);
}

TEST (HalfBandFilter, MonoFeedsBothOutputsAndAddModeAdds)
{
    // A new filter is mono, so these 600 floats are 600 engine samples and yield 300 outputs.
    std::vector<float> input (2 * 300);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::cos (0.11f * static_cast<float> (i));

    CHalfBandFilterStandard replacing, adding;
    std::vector<float> l1 (300), r1 (300), l2 (300, 1.0f), r2 (300, -1.0f);
    replacing.process (input.data(), l1.data(), r1.data(), 300, true);
    adding.process (input.data(), l2.data(), r2.data(), 300, false);

    EXPECT_EQ (l1, r1);
    for (size_t m = 0; m < 300; ++m)
    {
        // The differing start values, 1 and -1, show that each output adds to its own old content.
        // The tolerance allows for rounding in the sum.
        EXPECT_NEAR (l2[m], 1.0f + l1[m], 1e-6f);
        EXPECT_NEAR (r2[m], -1.0f + l1[m], 1e-6f);
    }
}
