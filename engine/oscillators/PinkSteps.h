#pragma once

// Pink noise four samples at a time with its whole state in registers: the generator's
// next four states and the three filter states (lanes 0..2 of one register). Used by the
// noise runs and by the oscillator loops that carry a pink run along with their reads
// (NoiseRuns.h). Every function here has internal linkage, so a file compiled for a
// wider instruction set gets its own copy and never stands in for the baseline one.

#include "engine/oscillators/NoiseRuns.h"

#include <cstdint>
#include <emmintrin.h>

namespace zen3::noise::steps
{
// The generator's step, and its steps taken two, three and four at a time (all modulo
// 2^32): four consecutive states come from one without a chain of four steps.
constexpr std::uint32_t mul1 = 1234567u, add1 = 890123u;
constexpr std::uint32_t mul2 = mul1 * mul1, add2 = add1 * mul1 + add1;
constexpr std::uint32_t mul3 = mul2 * mul1, add3 = add2 * mul1 + add1;
constexpr std::uint32_t mul4 = mul3 * mul1, add4 = add3 * mul1 + add1;

constexpr std::uint32_t keepBits = 0xBF7FFF00u, exponentBits = 0x3F000000u;

// Lane-wise 32-bit product modulo 2^32 on SSE2 (which multiplies only even lanes).
static inline __attribute__ ((always_inline)) __m128i multiply (__m128i a, __m128i b) noexcept
{
    const __m128i even = _mm_mul_epu32 (a, b);
    const __m128i odd = _mm_mul_epu32 (_mm_srli_epi64 (a, 32), _mm_srli_epi64 (b, 32));
    return _mm_unpacklo_epi32 (_mm_shuffle_epi32 (even, _MM_SHUFFLE (0, 0, 2, 0)),
                               _mm_shuffle_epi32 (odd, _MM_SHUFFLE (0, 0, 2, 0)));
}

// Four consecutive generator states starting at `state`.
static inline __attribute__ ((always_inline)) __m128i fourStates (std::uint32_t state) noexcept
{
    const __m128i s = _mm_set1_epi32 (static_cast<int> (state));
    const __m128i m = _mm_setr_epi32 (1, static_cast<int> (mul1), static_cast<int> (mul2), static_cast<int> (mul3));
    const __m128i a = _mm_setr_epi32 (0, static_cast<int> (add1), static_cast<int> (add2), static_cast<int> (add3));
    return _mm_add_epi32 (multiply (s, m), a);
}

// White noise bits of four states.
static inline __attribute__ ((always_inline)) __m128i whiteBits (__m128i states) noexcept
{
    return _mm_or_si128 (_mm_and_si128 (states, _mm_set1_epi32 (static_cast<int> (keepBits))),
                         _mm_set1_epi32 (static_cast<int> (exponentBits)));
}

static inline __attribute__ ((always_inline)) __m128i nextFourStates (__m128i states) noexcept
{
    return _mm_add_epi32 (multiply (states, _mm_set1_epi32 (static_cast<int> (mul4))), _mm_set1_epi32 (static_cast<int> (add4)));
}

// One voice's pink run in registers: its generator and the shared filter.
struct Pink
{
    __m128i states;   // the next four generator states
    __m128 f;         // the filter states s1, s2, s3 (lane 3 idles at zero)
    __m128 k, p;      // gains and pole coefficients, likewise
};

static inline __attribute__ ((always_inline)) Pink startPink (std::uint32_t state, const PinkFilter& filter) noexcept
{
    return { fourStates (state), _mm_setr_ps (filter.s[0], filter.s[1], filter.s[2], 0.0f),
             _mm_setr_ps (filter.g[0], filter.g[1], filter.g[2], 0.0f), _mm_setr_ps (filter.p[0], filter.p[1], filter.p[2], 0.0f) };
}

// Four samples into out. The recursion itself stays one sample at a time; around it the
// white noise stays in a register and the four filter states are turned into rows, so
// (s2 + s1) + s3 is two vertical additions for four outputs (addition is commutative in
// IEEE arithmetic, so lane 0 + lane 1 is s2 + s1 exactly).
static inline __attribute__ ((always_inline)) void pinkFour (float* out, Pink& pink) noexcept
{
    const __m128 x = _mm_castsi128_ps (whiteBits (pink.states));
    pink.states = nextFourStates (pink.states);

    const __m128 k = pink.k, p = pink.p;
    const __m128 f0 = _mm_add_ps (_mm_mul_ps (k, _mm_shuffle_ps (x, x, _MM_SHUFFLE (0, 0, 0, 0))), _mm_mul_ps (p, pink.f));
    const __m128 f1 = _mm_add_ps (_mm_mul_ps (k, _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1))), _mm_mul_ps (p, f0));
    const __m128 f2 = _mm_add_ps (_mm_mul_ps (k, _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 2, 2, 2))), _mm_mul_ps (p, f1));
    const __m128 f3 = _mm_add_ps (_mm_mul_ps (k, _mm_shuffle_ps (x, x, _MM_SHUFFLE (3, 3, 3, 3))), _mm_mul_ps (p, f2));
    pink.f = f3;

    // Rows: filter 0, 1 and 2 of the four samples.
    const __m128 low01 = _mm_unpacklo_ps (f0, f1), low23 = _mm_unpacklo_ps (f2, f3);
    const __m128 high01 = _mm_unpackhi_ps (f0, f1), high23 = _mm_unpackhi_ps (f2, f3);
    const __m128 s1 = _mm_movelh_ps (low01, low23);
    const __m128 s2 = _mm_movehl_ps (low23, low01);
    const __m128 s3 = _mm_movelh_ps (high01, high23);
    _mm_storeu_ps (out, _mm_add_ps (_mm_add_ps (s2, s1), s3));
}

static inline __attribute__ ((always_inline)) void finishPink (const Pink& pink, std::uint32_t& state, PinkFilter& filter) noexcept
{
    state = static_cast<std::uint32_t> (_mm_cvtsi128_si32 (pink.states));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, pink.f);
    filter.s[0] = lanes[0];
    filter.s[1] = lanes[1];
    filter.s[2] = lanes[2];
}
}
