#pragma once

// The inner loops of the mip-map oscillators: 64 samples of a 4-point cubic read of one
// level, and the pulse (the read minus a second read a pulse width later). Fixed-point
// position q: the table index in bits 16 and up (masked), the fraction in bits 0..15;
// q runs one table sample behind the wanted point, so the cubic between y1 and y2 lands
// on it.
//
// Each loop exists twice: the scalar reference and an SSE2 form that reads four samples
// at a time. Both do the same float operations in the same order, so their results are
// identical bit for bit (a test compares them); the bank uses the SSE2 form.

#include <cstdint>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace tessel::CubicReaders
{
constexpr int blockSize = 64;

inline float cubic (const float* table, int i, float f) noexcept
{
    const float y0 = table[i], y1 = table[i + 1], y2 = table[i + 2], y3 = table[i + 3];
    const float c1 = 0.5f * (y2 - y0);
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    const float c2 = (y0 - y1) + c1 - c3;
    return ((c3 * f + c2) * f + c1) * f + y1;
}

inline void readScalar (float* out, const float* table, std::uint32_t q, std::uint32_t step, std::uint32_t mask) noexcept
{
    for (int n = 0; n < blockSize; ++n, q += step)
        out[n] = cubic (table, (int) ((q >> 16) & mask), (float) (q & 0xFFFFu) * (1.0f / 65536.0f));
}

inline void pulseScalar (float* out, const float* table, std::uint32_t q, std::uint32_t step, std::uint32_t mask,
                         std::uint32_t offset) noexcept
{
    for (int n = 0; n < blockSize; ++n, q += step)
    {
        const std::uint32_t i = (q >> 16) & mask;
        const float f = (float) (q & 0xFFFFu) * (1.0f / 65536.0f);
        out[n] = cubic (table, (int) i, f) - cubic (table, (int) ((i + offset) & mask), f);
    }
}

namespace detail
{
    // Four cubic reads at the given table indices, fractions f.
    inline __m128 cubic4 (const float* table, std::uint32_t i0, std::uint32_t i1, std::uint32_t i2, std::uint32_t i3,
                          __m128 f) noexcept
    {
        __m128 y0 = _mm_loadu_ps (table + i0);
        __m128 y1 = _mm_loadu_ps (table + i1);
        __m128 y2 = _mm_loadu_ps (table + i2);
        __m128 y3 = _mm_loadu_ps (table + i3);
        _MM_TRANSPOSE4_PS (y0, y1, y2, y3);

        const __m128 half = _mm_set1_ps (0.5f), oneAndHalf = _mm_set1_ps (1.5f);
        const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (y2, y0));
        const __m128 c3 = _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y3, y0)), _mm_mul_ps (oneAndHalf, _mm_sub_ps (y1, y2)));
        const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (y0, y1), c1), c3);
        return _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (c3, f), c2), f), c1), f), y1);
    }

    inline __m128i lanes (std::uint32_t q, std::uint32_t step) noexcept
    {
        return _mm_add_epi32 (_mm_set1_epi32 ((int) q),
                              _mm_setr_epi32 (0, (int) step, (int) (2 * step), (int) (3 * step)));
    }

    inline __m128 fractions (__m128i q) noexcept
    {
        return _mm_mul_ps (_mm_cvtepi32_ps (_mm_and_si128 (q, _mm_set1_epi32 (0xFFFF))), _mm_set1_ps (1.0f / 65536.0f));
    }
}

// The lane indices are computed in scalar registers alongside the vector arithmetic, so
// the loads never wait for a vector-to-memory round trip.
inline void read (float* out, const float* table, std::uint32_t q, std::uint32_t step, std::uint32_t mask) noexcept
{
    __m128i qs = detail::lanes (q, step);
    const __m128i advance = _mm_set1_epi32 ((int) (4 * step));

    for (int n = 0; n < blockSize; n += 4, q += 4 * step)
    {
        const std::uint32_t i0 = (q >> 16) & mask, i1 = ((q + step) >> 16) & mask;
        const std::uint32_t i2 = ((q + 2 * step) >> 16) & mask, i3 = ((q + 3 * step) >> 16) & mask;
        _mm_storeu_ps (out + n, detail::cubic4 (table, i0, i1, i2, i3, detail::fractions (qs)));
        qs = _mm_add_epi32 (qs, advance);
    }
}

inline void pulse (float* out, const float* table, std::uint32_t q, std::uint32_t step, std::uint32_t mask,
                   std::uint32_t offset) noexcept
{
    __m128i qs = detail::lanes (q, step);
    const __m128i advance = _mm_set1_epi32 ((int) (4 * step));

    for (int n = 0; n < blockSize; n += 4, q += 4 * step)
    {
        const std::uint32_t i0 = (q >> 16) & mask, i1 = ((q + step) >> 16) & mask;
        const std::uint32_t i2 = ((q + 2 * step) >> 16) & mask, i3 = ((q + 3 * step) >> 16) & mask;
        const __m128 f = detail::fractions (qs);
        const __m128 direct = detail::cubic4 (table, i0, i1, i2, i3, f);
        const __m128 shifted = detail::cubic4 (table, (i0 + offset) & mask, (i1 + offset) & mask, (i2 + offset) & mask,
                                               (i3 + offset) & mask, f);
        _mm_storeu_ps (out + n, _mm_sub_ps (direct, shifted));
        qs = _mm_add_epi32 (qs, advance);
    }
}
}
