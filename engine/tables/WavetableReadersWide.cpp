// Eight wavetable readers per 256-bit register. Everything here sits in this file's
// anonymous namespace or is an entry point of WavetableReadersWide.h, and nothing here
// calls an inline function of another header, so nothing compiled for the wider
// instruction set can stand in for a baseline function elsewhere.
//
// The sample-by-sample read takes its four indices as (int) (x + k) & 255, k = 0..3, with
// x + k rounded to single precision. For 0 <= fraction < 0.999 and |x| < 256 those are
// the integer part plus k (the rounding of x + k can reach the next whole number only
// when the fraction lies within 2^-16 of 1), so one unaligned load per lane fetches
// y0..y3, the four guard samples after the cycle standing in for the wrap past 255. A
// step where any lane falls outside that range (about one in a thousand per lane, or a
// phase far outside the cycle) takes the indices exactly as the scalar read does.

#include "engine/tables/WavetableReadersWide.h"

#include "engine/isa/InstructionSet.h"
#include "engine/oscillators/CubicReadersWide.h"

#include <cstdint>
#include <immintrin.h>

ZEN_BEGIN_INSTRUCTION_SET ("avx,avx2")

namespace
{
    constexpr int lanes = 8;

    // One lane's cubic neighbours: r holds y0..y3 of lane l in its low half and of lane
    // l + 4 in its high half; the transpose gives y0..y3 of all eight lanes.
    inline __attribute__ ((always_inline)) void transposeNeighbours (__m256 r0, __m256 r1, __m256 r2, __m256 r3, __m256& y0,
                                                                      __m256& y1, __m256& y2, __m256& y3) noexcept
    {
        const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpacklo_ps (r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps (r0, r1), t3 = _mm256_unpackhi_ps (r2, r3);
        y0 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0));
        y1 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
        y2 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0));
        y3 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));
    }

    inline __attribute__ ((always_inline)) __m256 pair (const float* low, const float* high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (low)), _mm_loadu_ps (high), 1);
    }

    // The eight lanes' reads at positions x, clamped to [-1, 1]; lane l's cycle starts
    // offsets[l] floats after base.
    inline __attribute__ ((always_inline)) __m256 readEight (__m256 x, const float* base, __m256i offsets) noexcept
    {
        const __m256i whole = _mm256_cvttps_epi32 (x);
        const __m256i first = _mm256_add_epi32 (_mm256_and_si256 (whole, _mm256_set1_epi32 (255)), offsets);
        const __m256 fr = _mm256_sub_ps (x, _mm256_cvtepi32_ps (whole));

        const __m256 magnitude = _mm256_and_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7FFFFFFF)));
        const __m256 regular = _mm256_and_ps (_mm256_and_ps (_mm256_cmp_ps (magnitude, _mm256_set1_ps (256.0f), _CMP_LT_OQ),
                                                             _mm256_cmp_ps (fr, _mm256_setzero_ps(), _CMP_GE_OQ)),
                                              _mm256_cmp_ps (fr, _mm256_set1_ps (0.999f), _CMP_LT_OQ));

        // Unsigned, so the addresses need no sign extension.
        alignas (32) std::uint32_t lane[4][lanes];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (lane[0]), first);
        __m256 y0, y1, y2, y3;
        if (_mm256_movemask_ps (regular) == 0xFF)
        {
            const __m256 r0 = pair (base + lane[0][0], base + lane[0][4]);
            const __m256 r1 = pair (base + lane[0][1], base + lane[0][5]);
            const __m256 r2 = pair (base + lane[0][2], base + lane[0][6]);
            const __m256 r3 = pair (base + lane[0][3], base + lane[0][7]);
            transposeNeighbours (r0, r1, r2, r3, y0, y1, y2, y3);
        }
        else
        {
            for (int k = 1; k < 4; ++k)
                _mm256_store_si256 (reinterpret_cast<__m256i*> (lane[k]),
                                    _mm256_add_epi32 (_mm256_and_si256 (_mm256_cvttps_epi32 (_mm256_add_ps (x, _mm256_set1_ps ((float) k))),
                                                                        _mm256_set1_epi32 (255)),
                                                      offsets));
            __m256 y[4];
            for (int k = 0; k < 4; ++k)
                y[k] = _mm256_setr_ps (base[lane[k][0]], base[lane[k][1]], base[lane[k][2]], base[lane[k][3]],
                                       base[lane[k][4]], base[lane[k][5]], base[lane[k][6]], base[lane[k][7]]);
            y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3];
        }

        const __m256 half = _mm256_set1_ps (0.5f);
        const __m256 c = _mm256_mul_ps (half, _mm256_sub_ps (y2, y0));
        const __m256 v = _mm256_sub_ps (y1, y2);
        const __m256 w = _mm256_add_ps (c, v);
        const __m256 a = _mm256_add_ps (_mm256_add_ps (w, v), _mm256_mul_ps (half, _mm256_sub_ps (y3, y1)));
        const __m256 b = _mm256_add_ps (w, a);
        const __m256 value = _mm256_add_ps (
            _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (_mm256_mul_ps (a, fr), b), fr), c), fr), y1);

        // Operand order keeps a NaN, as the scalar comparison does.
        return _mm256_max_ps (_mm256_set1_ps (-1.0f), _mm256_min_ps (_mm256_set1_ps (1.0f), value));
    }

    // Eight rows of eight: row n (sample n of every lane) becomes column n.
    inline __attribute__ ((always_inline)) void transposeEight (__m256* rows) noexcept
    {
        __m256 t[8], u[8];
        for (int k = 0; k < 4; ++k)
        {
            t[2 * k] = _mm256_unpacklo_ps (rows[2 * k], rows[2 * k + 1]);
            t[2 * k + 1] = _mm256_unpackhi_ps (rows[2 * k], rows[2 * k + 1]);
        }
        for (int k = 0; k < 2; ++k)
        {
            u[4 * k] = _mm256_shuffle_ps (t[4 * k], t[4 * k + 2], _MM_SHUFFLE (1, 0, 1, 0));
            u[4 * k + 1] = _mm256_shuffle_ps (t[4 * k], t[4 * k + 2], _MM_SHUFFLE (3, 2, 3, 2));
            u[4 * k + 2] = _mm256_shuffle_ps (t[4 * k + 1], t[4 * k + 3], _MM_SHUFFLE (1, 0, 1, 0));
            u[4 * k + 3] = _mm256_shuffle_ps (t[4 * k + 1], t[4 * k + 3], _MM_SHUFFLE (3, 2, 3, 2));
        }
        for (int k = 0; k < 4; ++k)
        {
            rows[k] = _mm256_permute2f128_ps (u[k], u[k + 4], 0x20);
            rows[k + 4] = _mm256_permute2f128_ps (u[k], u[k + 4], 0x31);
        }
    }
}

namespace tessel::WavetableReadersWide
{
bool available() noexcept
{
    return CubicReaders::wideReadersAvailable();
}

void renderEight (const float* base, const std::uint32_t* offsets, float* phases, const float* increments,
                  float* const* outs, int numSamples) noexcept
{
    const __m256 cycle = _mm256_set1_ps (256.0f);
    const __m256i cycleOffsets = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (offsets));
    __m256 x = _mm256_loadu_ps (phases);
    const __m256 step = _mm256_loadu_ps (increments);

    for (int i = 0; i < numSamples; i += lanes)
    {
        __m256 value[lanes];
        for (int n = 0; n < lanes; ++n)
        {
            value[n] = readEight (x, base, cycleOffsets);

            // phase += increment; past the cycle's end, minus 256 (minus 0 is exact).
            x = _mm256_add_ps (x, step);
            x = _mm256_sub_ps (x, _mm256_and_ps (_mm256_cmp_ps (x, cycle, _CMP_GE_OQ), cycle));
        }

        // Samples of one reader per row.
        transposeEight (value);
        for (int l = 0; l < lanes; ++l)
            _mm256_storeu_ps (outs[l] + i, value[l]);
    }

    _mm256_storeu_ps (phases, x);
}
}

ZEN_END_INSTRUCTION_SET()
