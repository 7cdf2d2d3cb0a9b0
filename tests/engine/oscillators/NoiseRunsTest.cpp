/*
 * Runs the scalar and vector forms of the white and pink noise generators side by side from equal
 * seeds and filters. Samples, generator state and filter state must agree after each run, and the
 * states carry over from one count to the next, so an early difference would spread into the later
 * runs.
 */
#include "engine/oscillators/NoiseRuns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace zen3::noise;

namespace
{
PinkFilter pinkAt48k()
{
    PinkFilter f;
    const float a = 0.99784255f, b = 0.96589494f, c = 0.59663880f;
    f.p[0] = a, f.p[1] = b, f.p[2] = c;
    f.g[0] = (1.0f - a) * 4.0f, f.g[1] = (1.0f - b) * 4.0f * 0.19f, f.g[2] = (1.0f - c) * 4.0f * 0.058f;
    return f;
}
}

// The vector runs give the scalar reference's bits, generator state and filter state,
// run after run (the pink filter chains on as it does from voice to voice).
TEST (NoiseRuns, VectorRunsMatchTheScalarReferenceBitForBit)
{
    for (std::uint32_t seed : { 0u, 11u, 0x80000000u, 0xFFFFFFFFu, 2654435761u })
    {
        std::uint32_t whiteScalar = seed, whiteVector = seed, pinkScalar = seed, pinkVector = seed;
        PinkFilter filterScalar = pinkAt48k(), filterVector = pinkAt48k();
        for (int count : { 4, 64, 128, 8, 512 })
        {
            // The vector buffer starts at 7.0, so a sample the first vector run leaves unwritten
            // shows up as a mismatch.
            std::vector<float> a ((size_t) count), b ((size_t) count, 7.0f);
            whiteRunScalar (a.data(), count, whiteScalar);
            whiteRunVector (b.data(), count, whiteVector);
            ASSERT_EQ (std::memcmp (a.data(), b.data(), sizeof (float) * a.size()), 0) << seed << " white " << count;
            ASSERT_EQ (whiteScalar, whiteVector);

            pinkRunScalar (a.data(), count, pinkScalar, filterScalar);
            pinkRunVector (b.data(), count, pinkVector, filterVector);
            ASSERT_EQ (std::memcmp (a.data(), b.data(), sizeof (float) * a.size()), 0) << seed << " pink " << count;
            ASSERT_EQ (pinkScalar, pinkVector);
            // Comparing bytes also tells 0.0 from -0.0, which == would let pass.
            ASSERT_EQ (std::memcmp (filterScalar.s, filterVector.s, sizeof (filterScalar.s)), 0);
        }
    }
}
