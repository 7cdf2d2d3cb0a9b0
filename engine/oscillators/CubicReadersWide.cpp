// The cubic reads compiled for 256-bit registers. Everything here sits in this file's own
// anonymous namespace or is an entry point of CubicReadersWide.h, so nothing compiled for
// the wider instruction set can stand in for a baseline function elsewhere.
//
// Eight reads per step: their table indices come from one vector of positions (stored
// once, read back as addresses), the four neighbours of read k are one unaligned 128-bit
// load, reads k and k + 4 share a 256-bit register, and a 4 x 4 transpose inside each
// half turns them into y0..y3 of all eight reads. The cubic is the scalar reference's
// expression, operation for operation.

#include "engine/oscillators/CubicReadersWide.h"

#include "engine/isa/InstructionSet.h"
#include "engine/oscillators/PinkSteps.h"

#include <immintrin.h>

ZEN_BEGIN_INSTRUCTION_SET ("avx,avx2")

namespace
{
    constexpr int blockSize = 64;

    struct Reads
    {
        __m256i q;         // positions of the next eight reads
        __m256i advance;   // eight steps
    };

    inline __attribute__ ((always_inline)) Reads startReads (std::uint32_t q, std::uint32_t step) noexcept
    {
        const __m256i k = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i s = _mm256_set1_epi32 ((int) step);
        return { _mm256_add_epi32 (_mm256_set1_epi32 ((int) q), _mm256_mullo_epi32 (k, s)),
                 _mm256_set1_epi32 ((int) (8 * step)) };
    }

    inline __attribute__ ((always_inline)) __m256 fractions (__m256i q) noexcept
    {
        return _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_and_si256 (q, _mm256_set1_epi32 (0xFFFF))),
                              _mm256_set1_ps (1.0f / 65536.0f));
    }

    // Eight cubic reads at the indices i[0..7], fractions f.
    inline __attribute__ ((always_inline)) __m256 cubic8 (const float* table, const std::uint32_t* i, __m256 f) noexcept
    {
        const __m256 r0 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (table + i[0])), _mm_loadu_ps (table + i[4]), 1);
        const __m256 r1 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (table + i[1])), _mm_loadu_ps (table + i[5]), 1);
        const __m256 r2 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (table + i[2])), _mm_loadu_ps (table + i[6]), 1);
        const __m256 r3 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (table + i[3])), _mm_loadu_ps (table + i[7]), 1);
        const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpacklo_ps (r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps (r0, r1), t3 = _mm256_unpackhi_ps (r2, r3);
        const __m256 y0 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 y1 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 y2 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 y3 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));

        const __m256 half = _mm256_set1_ps (0.5f), oneAndHalf = _mm256_set1_ps (1.5f);
        const __m256 c1 = _mm256_mul_ps (half, _mm256_sub_ps (y2, y0));
        const __m256 c3 = _mm256_add_ps (_mm256_mul_ps (half, _mm256_sub_ps (y3, y0)), _mm256_mul_ps (oneAndHalf, _mm256_sub_ps (y1, y2)));
        const __m256 c2 = _mm256_sub_ps (_mm256_add_ps (_mm256_sub_ps (y0, y1), c1), c3);
        return _mm256_add_ps (_mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (c3, f), c2), f), c1), f), y1);
    }

    // 64 samples, eight reads per step.
    template <typename Read>
    inline __attribute__ ((always_inline)) void readLoop (float* out, std::uint32_t q, std::uint32_t step, const Read& read) noexcept
    {
        Reads reads = startReads (q, step);
        for (int n = 0; n < blockSize; n += 8)
        {
            read (out + n, reads.q);
            reads.q = _mm256_add_epi32 (reads.q, reads.advance);
        }
    }

    // The same with a pink run beside the reads: four of its samples per step.
    template <typename Read>
    inline __attribute__ ((always_inline)) void readLoopWithPink (float* out, std::uint32_t q, std::uint32_t step,
                                                                  const zen3::noise::PinkRun& run, const Read& read) noexcept
    {
        static_assert (zen3::noise::PinkRun::samples == 4 * (blockSize / 8));
        using namespace zen3::noise::steps;
        Pink pink = startPink (*run.state, *run.filter);
        float* noise = run.out;

        Reads reads = startReads (q, step);
        for (int n = 0; n < blockSize; n += 8, noise += 4)
        {
            pinkFour (noise, pink);
            read (out + n, reads.q);
            reads.q = _mm256_add_epi32 (reads.q, reads.advance);
        }
        finishPink (pink, *run.state, *run.filter);
    }
}

namespace tessel::CubicReaders
{
bool wideReadersAvailable() noexcept
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return available;
}

void readWide (float* out, const float* table, std::uint32_t q, std::uint32_t step, std::uint32_t mask,
               const zen3::noise::PinkRun* pinkAlong) noexcept
{
    const auto read = [table, mask] (float* to, __m256i positions) {
        alignas (32) std::uint32_t i[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (i), _mm256_and_si256 (_mm256_srli_epi32 (positions, 16), _mm256_set1_epi32 ((int) mask)));
        _mm256_storeu_ps (to, cubic8 (table, i, fractions (positions)));
    };
    if (pinkAlong == nullptr)
        readLoop (out, q, step, read);
    else
        readLoopWithPink (out, q, step, *pinkAlong, read);
}

void pulseWide (float* out, const float* table, std::uint32_t q, std::uint32_t step, std::uint32_t mask,
                std::uint32_t offset, const zen3::noise::PinkRun* pinkAlong) noexcept
{
    const auto read = [table, mask, offset] (float* to, __m256i positions) {
        const __m256i masks = _mm256_set1_epi32 ((int) mask);
        alignas (32) std::uint32_t i[8], shifted[8];
        const __m256i index = _mm256_and_si256 (_mm256_srli_epi32 (positions, 16), masks);
        _mm256_store_si256 (reinterpret_cast<__m256i*> (i), index);
        _mm256_store_si256 (reinterpret_cast<__m256i*> (shifted), _mm256_and_si256 (_mm256_add_epi32 (index, _mm256_set1_epi32 ((int) offset)), masks));
        const __m256 f = fractions (positions);
        _mm256_storeu_ps (to, _mm256_sub_ps (cubic8 (table, i, f), cubic8 (table, shifted, f)));
    };
    if (pinkAlong == nullptr)
        readLoop (out, q, step, read);
    else
        readLoopWithPink (out, q, step, *pinkAlong, read);
}
}

ZEN_END_INSTRUCTION_SET()
