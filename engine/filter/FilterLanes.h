#pragma once

// Arithmetic on several voices at once for the filter kernel: N SSE registers, 4N voices.
//
// The kernel is written once over a value type V, which is either a plain float (one
// voice, the reference path) or FloatLanes<N>. Every operation here is the exact IEEE
// single-precision operation the scalar path performs on each lane, so both paths give
// the same bits (the code is compiled without FMA contraction). maxOf/minOf follow the
// SSE rule "first operand if it compares greater (less), else the second", and the
// scalar versions below spell out the same rule, so even the sign of a zero agrees.
// Several registers per value give the otherwise latency-bound stage chain independent
// work to overlap.

#include <emmintrin.h>

// The kernel's code is compiled once per instruction set (the baseline here, a wider one
// in its own file); each gets its own namespace so their inline functions never merge.
#ifndef ZEN_FILTER_ISA
 #define ZEN_FILTER_ISA baseline
#endif

namespace tessel::filterlanes
{
inline namespace ZEN_FILTER_ISA
{
    inline __attribute__ ((always_inline)) float maxOf (float a, float b) noexcept { return a > b ? a : b; }
    inline __attribute__ ((always_inline)) float minOf (float a, float b) noexcept { return a < b ? a : b; }
    inline __attribute__ ((always_inline)) float clampTo (float v, float lo, float hi) noexcept { return minOf (maxOf (v, lo), hi); }

// Every per-register loop below is unrolled whatever the optimisation level, so the
// registers never live in memory.
#define ZEN_LANES_UNROLL _Pragma ("GCC unroll 8")


template <int N>
struct FloatLanes
{
    static constexpr int width = 4 * N;

    __m128 r[N];

    FloatLanes() noexcept = default;

    // Every lane the same value.
    __attribute__ ((always_inline)) explicit FloatLanes (float value) noexcept
    {
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            r[i] = _mm_set1_ps (value);
    }

    __attribute__ ((always_inline)) static FloatLanes load (const float* p) noexcept   // 16-byte aligned, width floats
    {
        FloatLanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = _mm_load_ps (p + 4 * i);
        return x;
    }

    __attribute__ ((always_inline)) void store (float* p) const noexcept   // 16-byte aligned, width floats
    {
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            _mm_store_ps (p + 4 * i, r[i]);
    }

    __attribute__ ((always_inline)) friend FloatLanes operator+ (const FloatLanes& a, const FloatLanes& b) noexcept
    {
        FloatLanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = _mm_add_ps (a.r[i], b.r[i]);
        return x;
    }

    __attribute__ ((always_inline)) friend FloatLanes operator- (const FloatLanes& a, const FloatLanes& b) noexcept
    {
        FloatLanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = _mm_sub_ps (a.r[i], b.r[i]);
        return x;
    }

    __attribute__ ((always_inline)) friend FloatLanes operator* (const FloatLanes& a, const FloatLanes& b) noexcept
    {
        FloatLanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = _mm_mul_ps (a.r[i], b.r[i]);
        return x;
    }

    __attribute__ ((always_inline)) FloatLanes& operator+= (const FloatLanes& b) noexcept { return *this = *this + b; }

    __attribute__ ((always_inline)) friend FloatLanes maxOf (const FloatLanes& a, const FloatLanes& b) noexcept
    {
        FloatLanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = _mm_max_ps (a.r[i], b.r[i]);
        return x;
    }

    __attribute__ ((always_inline)) friend FloatLanes minOf (const FloatLanes& a, const FloatLanes& b) noexcept
    {
        FloatLanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = _mm_min_ps (a.r[i], b.r[i]);
        return x;
    }

    __attribute__ ((always_inline)) friend FloatLanes clampTo (const FloatLanes& v, const FloatLanes& lo, const FloatLanes& hi) noexcept
    {
        return minOf (maxOf (v, lo), hi);
    }
};
}
}
