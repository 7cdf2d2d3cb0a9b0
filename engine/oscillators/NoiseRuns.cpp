/*
 * Turns generator states into noise samples, reading each state before stepping it. A run takes
 * the state by reference and leaves it advanced past its last sample, so calls made one after
 * another continue a single sequence. The pink runs also hand back the filter states, so the order
 * of calls affects the result.
 */
#include "engine/oscillators/NoiseRuns.h"

#include "engine/oscillators/PinkSteps.h"

#include <cstring>

namespace zen3::noise
{
namespace
{
    using namespace steps;

    inline float sampleOf (std::uint32_t state) noexcept
    {
        const std::uint32_t bits = (state & keepBits) | exponentBits;
        float x;
        // Copies the bit pattern as it is; a cast would convert the number instead.
        std::memcpy (&x, &bits, sizeof (float));
        return x;
    }

    // White noise into out, four samples at a time; state is the generator's next state.
    inline void whiteInto (float* out, int count, std::uint32_t& state) noexcept
    {
        __m128i states = fourStates (state);
        // Works in whole groups of four: a count of 6 would write eight samples and advance the
        // state by eight.
        for (int n = 0; n < count; n += 4)
        {
            _mm_storeu_ps (out + n, _mm_castsi128_ps (whiteBits (states)));
            states = nextFourStates (states);
        }
        state = static_cast<std::uint32_t> (_mm_cvtsi128_si32 (states));
    }
}

void whiteRunScalar (float* out, int count, std::uint32_t& state) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        out[n] = sampleOf (state);
        state = state * mul1 + add1;
    }
}

void whiteRunVector (float* out, int count, std::uint32_t& state) noexcept
{
    whiteInto (out, count, state);
}

void pinkRunScalar (float* out, int count, std::uint32_t& state, PinkFilter& filter) noexcept
{
    float f1 = filter.s[0], f2 = filter.s[1], f3 = filter.s[2];
    const float k1 = filter.g[0], k2 = filter.g[1], k3 = filter.g[2];
    const float p1 = filter.p[0], p2 = filter.p[1], p3 = filter.p[2];

    for (int n = 0; n < count; ++n)
    {
        const float x = sampleOf (state);
        state = state * mul1 + add1;
        f1 = k1 * x + p1 * f1;
        f2 = k2 * x + p2 * f2;
        f3 = k3 * x + p3 * f3;
        // Float addition depends on its order, so regrouping this sum could break the bit match
        // with the vector form.
        out[n] = f2 + f1 + f3;
    }

    filter.s[0] = f1;
    filter.s[1] = f2;
    filter.s[2] = f3;
}

void pinkRunVector (float* out, int count, std::uint32_t& state, PinkFilter& filter) noexcept
{
    // The three filters are lanes of one register and share every voice's samples one
    // after the other (PinkSteps.h).
    Pink pink = startPink (state, filter);
    for (int n = 0; n < count; n += 4)
        pinkFour (out + n, pink);
    finishPink (pink, state, filter);
}
}
