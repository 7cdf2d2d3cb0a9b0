#include "engine/oscillators/NoiseRuns.h"

#include <cstring>
#include <emmintrin.h>

namespace zen3::noise
{
namespace
{
    // The generator's step, and its steps taken two, three and four at a time (all
    // modulo 2^32): four consecutive states come from one without a chain of four steps.
    constexpr std::uint32_t mul1 = 1234567u, add1 = 890123u;
    constexpr std::uint32_t mul2 = mul1 * mul1, add2 = add1 * mul1 + add1;
    constexpr std::uint32_t mul3 = mul2 * mul1, add3 = add2 * mul1 + add1;
    constexpr std::uint32_t mul4 = mul3 * mul1, add4 = add3 * mul1 + add1;

    constexpr std::uint32_t keepBits = 0xBF7FFF00u, exponentBits = 0x3F000000u;

    inline float sampleOf (std::uint32_t state) noexcept
    {
        const std::uint32_t bits = (state & keepBits) | exponentBits;
        float x;
        std::memcpy (&x, &bits, sizeof (float));
        return x;
    }

    // Lane-wise 32-bit product modulo 2^32 on SSE2 (which multiplies only even lanes).
    inline __m128i multiply (__m128i a, __m128i b) noexcept
    {
        const __m128i even = _mm_mul_epu32 (a, b);
        const __m128i odd = _mm_mul_epu32 (_mm_srli_epi64 (a, 32), _mm_srli_epi64 (b, 32));
        return _mm_unpacklo_epi32 (_mm_shuffle_epi32 (even, _MM_SHUFFLE (0, 0, 2, 0)),
                                   _mm_shuffle_epi32 (odd, _MM_SHUFFLE (0, 0, 2, 0)));
    }

    // Four consecutive generator states starting at `state`.
    inline __m128i fourStates (std::uint32_t state) noexcept
    {
        const __m128i s = _mm_set1_epi32 (static_cast<int> (state));
        const __m128i m = _mm_setr_epi32 (1, static_cast<int> (mul1), static_cast<int> (mul2), static_cast<int> (mul3));
        const __m128i a = _mm_setr_epi32 (0, static_cast<int> (add1), static_cast<int> (add2), static_cast<int> (add3));
        return _mm_add_epi32 (multiply (s, m), a);
    }

    // White noise into out, four samples at a time; state is the generator's next state.
    inline void whiteInto (float* out, int count, std::uint32_t& state) noexcept
    {
        __m128i states = fourStates (state);
        const __m128i m4 = _mm_set1_epi32 (static_cast<int> (mul4)), a4 = _mm_set1_epi32 (static_cast<int> (add4));
        const __m128i keep = _mm_set1_epi32 (static_cast<int> (keepBits)), exponent = _mm_set1_epi32 (static_cast<int> (exponentBits));
        for (int n = 0; n < count; n += 4)
        {
            const __m128i bits = _mm_or_si128 (_mm_and_si128 (states, keep), exponent);
            _mm_storeu_ps (out + n, _mm_castsi128_ps (bits));
            states = _mm_add_epi32 (multiply (states, m4), a4);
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
        out[n] = f2 + f1 + f3;
    }

    filter.s[0] = f1;
    filter.s[1] = f2;
    filter.s[2] = f3;
}

void pinkRunVector (float* out, int count, std::uint32_t& state, PinkFilter& filter) noexcept
{
    // The white noise first, in place; then the three filters as lanes 0..2 of one
    // register (lane 3 idles at zero). (s2 + s1) + s3: addition is commutative in IEEE
    // arithmetic, so lane 0 + lane 1 is s2 + s1 exactly.
    whiteInto (out, count, state);

    const __m128 k = _mm_setr_ps (filter.g[0], filter.g[1], filter.g[2], 0.0f);
    const __m128 p = _mm_setr_ps (filter.p[0], filter.p[1], filter.p[2], 0.0f);
    __m128 f = _mm_setr_ps (filter.s[0], filter.s[1], filter.s[2], 0.0f);

    for (int n = 0; n < count; ++n)
    {
        const __m128 x = _mm_load1_ps (out + n);
        f = _mm_add_ps (_mm_mul_ps (k, x), _mm_mul_ps (p, f));
        const __m128 pair = _mm_add_ss (f, _mm_shuffle_ps (f, f, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (out + n, _mm_add_ss (pair, _mm_movehl_ps (f, f)));
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, f);
    filter.s[0] = lanes[0];
    filter.s[1] = lanes[1];
    filter.s[2] = lanes[2];
}
}
