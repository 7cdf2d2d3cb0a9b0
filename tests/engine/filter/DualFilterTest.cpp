#include "engine/filter/DualFilter.h"
#include "engine/filter/FilterTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    constexpr float bias = 0.52800006f;

    // Cutoff coefficients at 48 kHz, as the bank computes them.
    std::vector<float> coefficientsAt48k()
    {
        std::vector<float> c (256);
        for (int i = 0; i < 256; ++i)
            c[static_cast<size_t> (i)] = static_cast<float> (2.0 * std::sin (3.141592653589793 * cutoffFrequencyTable[i] / (4.0 * 48000.0)));
        return c;
    }

    std::uint32_t controlWord (int cutoff0, int damping0, int cutoff1, int damping1)
    {
        return static_cast<std::uint32_t> (cutoff0 | (damping0 << 8) | (cutoff1 << 16) | (damping1 << 24));
    }

    // Runs one voice (voice 0 of the pair) of a filter over the given input.
    struct OneVoice
    {
        explicit OneVoice (int restType = 3)
        {
            filter.setCoefficientTable (coefficients.data());
            filter.setType (0, restType);
            filter.setType (1, restType);
        }

        // Filters `length` samples after `head` carried ones; in and out address the
        // first sample after the head.
        void run (const float* in, float* out, int head, int length, int type, const std::uint32_t* words)
        {
            tessel::FilterVoiceStream streams[2] = { { in, out }, {} };
            const std::uint32_t* control[2] = { words, words };
            filter.process (streams, control, 1, head, head, length, type);
            filter.activity = ~1;
        }

        std::vector<float> coefficients = coefficientsAt48k();
        DualFilterStandard filter;
    };
}

// One stage iteration computed by hand in single precision, step by step in the stated
// order: pins every constant and the order of the operations, in the linear region and at
// each clip.
TEST (DualFilterStandard, OneIterationMatchesTheHandComputedValues)
{
    struct Case
    {
        float x;
        float B, A, H, D, F, G;
        float expectB, expectA, expectX, expectT, expectH, expectD;
    };
    const Case cases[] = {
        // integrators and high pass clip at the top
        { 4.0f, 1.4f, 1.7f, 0.6f, -0.1f, 0.3f, 0.05f,
          0x1.c61524p+0f, 0x1.c61524p+0f, 0x1.ba9004p+0f, 0x1.3eea2p+0f, 0x1.3eea2p+0f, -0x1.d8fe98p-1f },
        // at the bottom, where the low-pass and band-pass floors hold
        { -4.0f, -1.4f, -1.7f, -0.6f, 0.1f, 0.3f, 0.05f,
          -0x1.c61524p+0f, -0x1.c61524p+0f, -0x1.ba9004p+0f, -0x1.d1758ep+0f, -0x1.b92b8p+0f, 0x1.67cf7p-2f },
        // linear region, residue inside the clip window
        { 0.25f, 0.7f, 0.6f, 0.1f, 0.02f, 0.12f, 1.5f,
          0x1.67620ep-1f, 0x1.395812p-1f, 0x1.0624ep-6f, 0x1.58106p-4f, 0x1.64302p-3f, 0.0f },
        // linear region, residue beyond the clip window feeding back
        { 0.5f, 0.7f, 0.6f, 0.5f, 0.1f, 0.12f, 0.3f,
          0x1.72f48cp-1f, 0x1.51eb86p-1f, 0x1.a28244p-3f, 0x1.0e56p-3f, 0x1.927a18p-3f, 0.0f },
    };

    for (const auto& c : cases)
    {
        DualFilterStandard f;
        auto& s = f.stage (1, 0);
        s.B = c.B;
        s.A = c.A;
        s.H = c.H;
        s.D = c.D;
        s.F = c.F;
        s.G = c.G;
        f.stepStage (c.x, 1, 0);
        EXPECT_EQ (s.B, c.expectB) << c.x;
        EXPECT_EQ (s.A, c.expectA) << c.x;
        EXPECT_EQ (s.X, c.expectX) << c.x;
        EXPECT_EQ (s.T, c.expectT) << c.x;
        EXPECT_EQ (s.H, c.expectH) << c.x;
        EXPECT_EQ (s.D, c.expectD) << c.x;
        EXPECT_EQ (s.F, c.F);
        EXPECT_EQ (s.G, c.G);
        EXPECT_EQ (f.stage (1, 1).B, bias);   // the other stage is untouched
    }
}

// The integrators start on the bias for every type (the rest state, so a voice's first
// note starts clean); everything else starts at zero.
TEST (DualFilterStandard, SetTypePlacesTheIntegrators)
{
    DualFilterStandard f;
    f.stage (0, 1).H = 0.3f;
    f.setType (0, 2);
    f.setType (1, 3);
    EXPECT_EQ (f.stage (0, 0).A, bias);
    EXPECT_EQ (f.stage (0, 1).A, bias);
    EXPECT_EQ (f.stage (0, 1).B, bias);
    EXPECT_EQ (f.stage (0, 1).H, 0.0f);
    EXPECT_EQ (f.stage (1, 1).A, bias);
    EXPECT_EQ (f.stage (1, 1).B, bias);
}

// With the state at rest and a silent input, every type stays exactly at zero.
TEST (DualFilterStandard, RestStateStaysExactlyAtZero)
{
    const std::vector<float> silence (64 * 40, 0.0f);
    std::vector<std::uint32_t> words (40);
    for (size_t j = 0; j < words.size(); ++j)
        words[j] = controlWord (static_cast<int> (j * 6), static_cast<int> (j * 3), 255 - static_cast<int> (j * 6), 0);

    for (int type = 0; type < 9; ++type)
    {
        OneVoice v;
        std::vector<float> out (silence.size(), 1.0f);
        v.run (silence.data(), out.data(), 0, static_cast<int> (out.size()), type, words.data());
        for (float y : out)
            ASSERT_EQ (y, 0.0f) << "type " << type;
        for (int s = 0; s < 2; ++s)
        {
            const auto& st = v.filter.stage (0, s);
            EXPECT_EQ (st.A, bias);
            EXPECT_EQ (st.B, bias);
            EXPECT_EQ (st.T, 0.0f);
            EXPECT_EQ (st.H, 0.0f);
            EXPECT_EQ (st.X, 0.0f);
        }
    }
}

// Type 9 copies the input, head and body, and leaves the state alone.
TEST (DualFilterStandard, BypassCopiesTheInput)
{
    OneVoice v;
    std::vector<float> in (200), out (200, 0.0f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float> (i) * 0.25f - 7.0f;
    const std::uint32_t words[2] = { 0xFFFFFFFFu, 0xFFFFFFFFu };
    v.filter.stage (0, 0).H = 0.125f;
    v.run (in.data() + 10, out.data() + 10, 10, 100, 9, words);
    for (size_t i = 0; i < 110; ++i)
        EXPECT_EQ (out[i], in[i]) << i;
    EXPECT_EQ (out[110], 0.0f);
    EXPECT_EQ (v.filter.stage (0, 0).H, 0.125f);
    EXPECT_EQ (v.filter.stage (0, 0).F, 0.0f);
}

// A large input saturates: the high-pass output stays within +-1.72876, the low-pass and
// band-pass outputs never fall below their floors and the integrators stay clipped.
TEST (DualFilterStandard, LargeInputsSaturateWithinTheBounds)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> coefficient (0.0f, 0.6f), damping (0.0f, 3.0f);
    for (int run = 0; run < 40; ++run)
    {
        DualFilterStandard f;
        auto& s = f.stage (0, run & 1);
        s.F = coefficient (random);
        s.G = damping (random);
        for (int i = 0; i < 2000; ++i)
        {
            const float x = (i / (1 + run % 7)) % 2 == 0 ? 100.0f : -100.0f;
            f.stepStage (x, 0, run & 1);
            ASSERT_LE (std::abs (s.X), 1.72876f);
            ASSERT_LE (std::abs (s.A), 1.7737601f);
            ASSERT_LE (std::abs (s.B), 1.7737601f);
            ASSERT_GE (s.T, -1.8182f);
            ASSERT_GE (s.H, -1.72332f);
            ASSERT_TRUE (std::isfinite (s.D));
        }
    }
}

// A new cutoff index in the control word is reached over exactly 64 engine samples, in
// equal steps; the next sub-block with the same word holds it.
TEST (DualFilterStandard, CutoffChangeRampsLinearlyOverOneSubBlock)
{
    OneVoice v;
    const std::uint32_t settled[1] = { controlWord (40, 100, 60, 100) };
    std::vector<float> in (64 * 8, 0.0f), out (64 * 8);
    for (int j = 0; j < 3; ++j)
        v.run (in.data(), out.data(), 0, 64, 0, settled);
    const auto& s = v.filter.stage (0, 0);
    const float from = s.F;
    ASSERT_NEAR (from, v.coefficients[40], 1.0e-6f * v.coefficients[40]);

    // First sample of the new sub-block, then one carried sample per call: the head
    // continues the ramp without aiming it again.
    const std::uint32_t moved[1] = { controlWord (200, 100, 60, 100) };
    const float to = v.coefficients[200];
    v.run (in.data(), out.data(), 0, 1, 0, moved);
    const float step = s.dF;
    EXPECT_EQ (step, (to - from) / 64.0f);
    for (int k = 2; k <= 64; ++k)
    {
        v.run (in.data() + k, out.data() + k, 1, 0, 0, moved);
        EXPECT_EQ (s.dF, step);
        EXPECT_NEAR (s.F, from + static_cast<float> (k) * step, 1.0e-5f * to) << k;
    }
    EXPECT_NEAR (s.F, to, 1.0e-5f * to);

    v.run (in.data(), out.data(), 0, 64, 0, moved);
    EXPECT_NEAR (s.F, to, 1.0e-5f * to);
    EXPECT_LT (std::abs (s.dF), 1.0e-6f * to);
}

// A voice that sat out the previous call starts its ramps from zero so that they arrive
// at the first word's targets exactly when its head ends.
TEST (DualFilterStandard, ComebackRestartsTheRampsOverTheHead)
{
    OneVoice v;
    const std::uint32_t words[2] = { controlWord (128, 10, 150, 20), controlWord (128, 10, 150, 20) };
    std::vector<float> in (128, 0.0f), out (128);
    v.filter.activity = -1;
    tessel::FilterVoiceStream streams[2] = { { in.data() + 24, out.data() + 24 }, {} };
    const std::uint32_t* control[2] = { words, words };
    v.filter.process (streams, control, 1, 24, 24, 0, 3);

    const auto& s0 = v.filter.stage (0, 0);
    const auto& s1 = v.filter.stage (0, 1);
    EXPECT_EQ (s0.dF, v.coefficients[128] / 64.0f);
    EXPECT_EQ (s0.dG, resonanceDampingTable[10] / 64.0f);
    EXPECT_EQ (s1.dF, v.coefficients[150] / 64.0f);
    EXPECT_EQ (s1.dG, resonanceDampingTable[20] / 64.0f);
    EXPECT_NEAR (s0.F, v.coefficients[128], 1.0e-6f);
    EXPECT_NEAR (s1.G, resonanceDampingTable[20], 1.0e-6f);
}

TEST (FilterTables, PassThroughTheAnchorsAndRiseMonotonically)
{
    const float damping[17] = { 0.00189f, 0.00329f, 0.0057f, 0.00989f, 0.01712f, 0.02957f, 0.05084f, 0.08685f, 0.14663f,
                                0.24327f, 0.39326f, 0.61471f, 0.92189f, 1.32213f, 1.81471f, 2.39154f, 3.0f };
    const float cutoff[17] = { 17.125f, 30.846f, 55.715f, 99.319f, 174.974f, 304.859f, 524.21f, 884.673f, 1454.2f,
                               2308.9f, 3509.4f, 5088.4f, 7033.4f, 9306.4f, 11845.0f, 14593.0f, 17318.0f };
    for (int k = 0; k < 17; ++k)
    {
        const int index = k == 16 ? 255 : 16 * k;
        EXPECT_EQ (resonanceDampingTable[index], damping[k]) << index;
        EXPECT_EQ (cutoffFrequencyTable[index], cutoff[k]) << index;
    }

    for (int i = 1; i < 256; ++i)
    {
        EXPECT_GT (resonanceDampingTable[i], resonanceDampingTable[i - 1]) << i;
        // Neighbouring cutoffs lie between 1.0103 and 1.0384 times apart.
        const float ratio = cutoffFrequencyTable[i] / cutoffFrequencyTable[i - 1];
        EXPECT_GE (ratio, 1.0103f) << i;
        EXPECT_LE (ratio, 1.0384f) << i;
    }
}
