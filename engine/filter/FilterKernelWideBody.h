// The filter kernel on 256-bit lanes, included once per instruction set by the files
// that compile it (FilterKernelWide.cpp for 16 registers, FilterKernelWide32.cpp for 32).
// The includer sets the target and ZEN_FILTER_ISA and includes FilterKernel.h first;
// everything here lands in that instruction set's own namespace.

#include <immintrin.h>

namespace
{
    // 256-bit registers of eight lanes (vmaxps and vminps follow the same rule as maxps
    // and minps). In this file's own unnamed namespace, as is everything instantiated
    // over it, so the kernel's pieces are local to the file and inlined as such.
    struct Avx
    {
        using Register = __m256;
        static constexpr int lanes = 8;

        ZEN_LANES_INLINE Register fill (float value) noexcept { return _mm256_set1_ps (value); }
        ZEN_LANES_INLINE Register load (const float* p) noexcept { return _mm256_load_ps (p); }
        ZEN_LANES_INLINE void store (float* p, Register x) noexcept { _mm256_store_ps (p, x); }
        ZEN_LANES_INLINE Register add (Register a, Register b) noexcept { return _mm256_add_ps (a, b); }
        ZEN_LANES_INLINE Register sub (Register a, Register b) noexcept { return _mm256_sub_ps (a, b); }
        ZEN_LANES_INLINE Register mul (Register a, Register b) noexcept { return _mm256_mul_ps (a, b); }
        ZEN_LANES_INLINE Register max (Register a, Register b) noexcept { return _mm256_max_ps (a, b); }
        ZEN_LANES_INLINE Register min (Register a, Register b) noexcept { return _mm256_min_ps (a, b); }
    };

    // N registers of eight lanes: 8N voices.
    template <int N>
    using WideLanes = tessel::filterlanes::Lanes<Avx, N>;
}

namespace tessel::filterkernel
{
inline namespace ZEN_FILTER_ISA
{
    // Rows become columns: r[j] lane l <- r[l] lane j.
    ZEN_FILTER_INLINE void transpose8 (__m256* r) noexcept
    {
        const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
        const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
        const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
        const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
        const __m256 s0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), s1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 s2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), s3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 s4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), s5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 s6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), s7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
        r[0] = _mm256_permute2f128_ps (s0, s4, 0x20);
        r[1] = _mm256_permute2f128_ps (s1, s5, 0x20);
        r[2] = _mm256_permute2f128_ps (s2, s6, 0x20);
        r[3] = _mm256_permute2f128_ps (s3, s7, 0x20);
        r[4] = _mm256_permute2f128_ps (s0, s4, 0x31);
        r[5] = _mm256_permute2f128_ps (s1, s5, 0x31);
        r[6] = _mm256_permute2f128_ps (s2, s6, 0x31);
        r[7] = _mm256_permute2f128_ps (s3, s7, 0x31);
    }

    template <int N>
    struct LaneIO<WideLanes<N>>
    {
        static constexpr int width = 8 * N;

        static ZEN_FILTER_INLINE WideLanes<N> input (const float* const* in, int i) noexcept
        {
            WideLanes<N> x;
            ZEN_LANES_UNROLL
            for (int k = 0; k < N; ++k)
            {
                const float* const* p = in + 8 * k;
                x.r[k] = _mm256_setr_ps (p[0][i], p[1][i], p[2][i], p[3][i], p[4][i], p[5][i], p[6][i], p[7][i]);
            }
            return x;
        }

        static ZEN_FILTER_INLINE void output (float* const* out, int i, const WideLanes<N>& y) noexcept
        {
            alignas (32) float lanes[width];
            ZEN_LANES_UNROLL
            for (int k = 0; k < N; ++k)
                _mm256_store_ps (lanes + 8 * k, y.r[k]);
            for (int l = 0; l < width; ++l)
                out[l][i] = lanes[l];
        }

        // Eight samples of every lane: each group of eight lanes as one 8 x 8 transpose.
        static ZEN_FILTER_INLINE void inputBlock (const float* const* in, int i, WideLanes<N>* x) noexcept
        {
            ZEN_LANES_UNROLL
            for (int k = 0; k < N; ++k)
            {
                __m256 r[8];
                for (int l = 0; l < 8; ++l)
                    r[l] = _mm256_loadu_ps (in[8 * k + l] + i);
                transpose8 (r);
                for (int h = 0; h < 8; ++h)
                    x[h].r[k] = r[h];
            }
        }

        static ZEN_FILTER_INLINE void outputBlock (float* const* out, int i, const WideLanes<N>* y) noexcept
        {
            ZEN_LANES_UNROLL
            for (int k = 0; k < N; ++k)
            {
                __m256 r[8];
                for (int h = 0; h < 8; ++h)
                    r[h] = y[h].r[k];
                transpose8 (r);
                for (int l = 0; l < 8; ++l)
                    _mm256_storeu_ps (out[8 * k + l] + i, r[l]);
            }
        }

        static WideLanes<N> gather (const float* values) noexcept { return WideLanes<N>::load (values); }
        static void scatter (const WideLanes<N>& y, float* values) noexcept { y.store (values); }
    };

    void runLanesWideImpl (int width, int type, const float* const* in, float* const* out, const std::uint32_t* const* control,
                           const float* coefficients, int head, int length, float* rows0, float* rows1) noexcept
    {
        switch (width)
        {
            case 8: runLanes<WideLanes<1>> (type, in, out, control, coefficients, head, length, rows0, rows1); break;
            case 16: runLanes<WideLanes<2>> (type, in, out, control, coefficients, head, length, rows0, rows1); break;
            case 32: runLanes<WideLanes<4>> (type, in, out, control, coefficients, head, length, rows0, rows1); break;
            default: break;
        }
    }
}
}
