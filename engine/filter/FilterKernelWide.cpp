// The filter kernel compiled for 256-bit registers. Everything from the kernel header on
// is compiled with AVX enabled and lives in its own namespace, so none of it can merge
// with the baseline build of the same inline functions; only the two entry points at the
// end are called from outside, and runLanesWide only after wideKernelAvailable().

#include "engine/filter/FilterKernelWide.h"

#include <algorithm>
#include <cstdint>
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target ("avx")

#define ZEN_FILTER_ISA wide
#include "engine/filter/FilterKernel.h"

namespace
{
    // N registers of eight lanes: the wide counterpart of FloatLanes, with the same
    // operations (vmaxps and vminps follow the same rule as maxps and minps).
    template <int N>
    struct WideLanes
    {
        __m256 r[N];

        WideLanes() noexcept = default;

        __attribute__ ((always_inline)) explicit WideLanes (float value) noexcept
        {
            ZEN_LANES_UNROLL
            for (int i = 0; i < N; ++i)
                r[i] = _mm256_set1_ps (value);
        }

        __attribute__ ((always_inline)) friend WideLanes operator+ (const WideLanes& a, const WideLanes& b) noexcept
        {
            WideLanes x;
            ZEN_LANES_UNROLL
            for (int i = 0; i < N; ++i)
                x.r[i] = _mm256_add_ps (a.r[i], b.r[i]);
            return x;
        }

        __attribute__ ((always_inline)) friend WideLanes operator- (const WideLanes& a, const WideLanes& b) noexcept
        {
            WideLanes x;
            ZEN_LANES_UNROLL
            for (int i = 0; i < N; ++i)
                x.r[i] = _mm256_sub_ps (a.r[i], b.r[i]);
            return x;
        }

        __attribute__ ((always_inline)) friend WideLanes operator* (const WideLanes& a, const WideLanes& b) noexcept
        {
            WideLanes x;
            ZEN_LANES_UNROLL
            for (int i = 0; i < N; ++i)
                x.r[i] = _mm256_mul_ps (a.r[i], b.r[i]);
            return x;
        }

        __attribute__ ((always_inline)) WideLanes& operator+= (const WideLanes& b) noexcept { return *this = *this + b; }

        __attribute__ ((always_inline)) friend WideLanes maxOf (const WideLanes& a, const WideLanes& b) noexcept
        {
            WideLanes x;
            ZEN_LANES_UNROLL
            for (int i = 0; i < N; ++i)
                x.r[i] = _mm256_max_ps (a.r[i], b.r[i]);
            return x;
        }

        __attribute__ ((always_inline)) friend WideLanes minOf (const WideLanes& a, const WideLanes& b) noexcept
        {
            WideLanes x;
            ZEN_LANES_UNROLL
            for (int i = 0; i < N; ++i)
                x.r[i] = _mm256_min_ps (a.r[i], b.r[i]);
            return x;
        }

        __attribute__ ((always_inline)) friend WideLanes clampTo (const WideLanes& v, const WideLanes& lo, const WideLanes& hi) noexcept
        {
            return minOf (maxOf (v, lo), hi);
        }
    };
}

namespace filterkernel
{
inline namespace wide
{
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

        static WideLanes<N> gather (const float* values) noexcept
        {
            WideLanes<N> x;
            for (int k = 0; k < N; ++k)
                x.r[k] = _mm256_load_ps (values + 8 * k);
            return x;
        }

        static void scatter (const WideLanes<N>& y, float* values) noexcept
        {
            for (int k = 0; k < N; ++k)
                _mm256_store_ps (values + 8 * k, y.r[k]);
        }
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

#pragma GCC pop_options

namespace filterkernel
{
    bool wideKernelAvailable() noexcept
    {
        static const bool available = [] {
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx") != 0;   // also checks that the system saves the registers
        }();
        return available;
    }

    void runLanesWide (int width, int type, const float* const* in, float* const* out, const std::uint32_t* const* control,
                       const float* coefficients, int head, int length, float* rows0, float* rows1) noexcept
    {
        wide::runLanesWideImpl (width, type, in, out, control, coefficients, head, length, rows0, rows1);
    }
}
