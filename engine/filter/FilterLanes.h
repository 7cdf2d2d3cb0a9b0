#pragma once

// Arithmetic on several voices at once for the filter kernel: N registers of one kind,
// each holding as many voices as it has lanes.
//
// The kernel is written once over a value type V, which is either a plain float (one
// voice, the reference path) or Lanes<Kind, N>. A register kind names its register type
// and the single-precision operations on it: Sse here (the baseline, four lanes), a wider
// kind in the file compiled for its instruction set. Every operation is the exact IEEE
// single-precision operation the scalar path performs on each lane, so all paths give the
// same bits (the code is compiled without FMA contraction). maxOf/minOf follow the SSE
// rule "first operand if it compares greater (less), else the second", which the wider
// kinds' instructions share, and the scalar versions below spell out the same rule, so
// even the sign of a zero agrees. Several registers per value give the otherwise
// latency-bound stage chain independent work to overlap.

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
#define ZEN_LANES_INLINE static inline __attribute__ ((always_inline))

// 128-bit registers of four lanes.
struct Sse
{
    using Register = __m128;
    static constexpr int lanes = 4;

    ZEN_LANES_INLINE Register fill (float value) noexcept { return _mm_set1_ps (value); }
    ZEN_LANES_INLINE Register load (const float* p) noexcept { return _mm_load_ps (p); }
    ZEN_LANES_INLINE void store (float* p, Register x) noexcept { _mm_store_ps (p, x); }
    ZEN_LANES_INLINE Register add (Register a, Register b) noexcept { return _mm_add_ps (a, b); }
    ZEN_LANES_INLINE Register sub (Register a, Register b) noexcept { return _mm_sub_ps (a, b); }
    ZEN_LANES_INLINE Register mul (Register a, Register b) noexcept { return _mm_mul_ps (a, b); }
    ZEN_LANES_INLINE Register max (Register a, Register b) noexcept { return _mm_max_ps (a, b); }
    ZEN_LANES_INLINE Register min (Register a, Register b) noexcept { return _mm_min_ps (a, b); }
};

template <typename Kind, int N>
struct Lanes
{
    static constexpr int width = Kind::lanes * N;

    typename Kind::Register r[N];

    Lanes() noexcept = default;

    // Every lane the same value.
    __attribute__ ((always_inline)) explicit Lanes (float value) noexcept
    {
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            r[i] = Kind::fill (value);
    }

    __attribute__ ((always_inline)) static Lanes load (const float* p) noexcept   // aligned to a register, width floats
    {
        Lanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = Kind::load (p + Kind::lanes * i);
        return x;
    }

    __attribute__ ((always_inline)) void store (float* p) const noexcept   // aligned to a register, width floats
    {
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            Kind::store (p + Kind::lanes * i, r[i]);
    }

    __attribute__ ((always_inline)) friend Lanes operator+ (const Lanes& a, const Lanes& b) noexcept
    {
        Lanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = Kind::add (a.r[i], b.r[i]);
        return x;
    }

    __attribute__ ((always_inline)) friend Lanes operator- (const Lanes& a, const Lanes& b) noexcept
    {
        Lanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = Kind::sub (a.r[i], b.r[i]);
        return x;
    }

    __attribute__ ((always_inline)) friend Lanes operator* (const Lanes& a, const Lanes& b) noexcept
    {
        Lanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = Kind::mul (a.r[i], b.r[i]);
        return x;
    }

    __attribute__ ((always_inline)) Lanes& operator+= (const Lanes& b) noexcept { return *this = *this + b; }

    __attribute__ ((always_inline)) friend Lanes maxOf (const Lanes& a, const Lanes& b) noexcept
    {
        Lanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = Kind::max (a.r[i], b.r[i]);
        return x;
    }

    __attribute__ ((always_inline)) friend Lanes minOf (const Lanes& a, const Lanes& b) noexcept
    {
        Lanes x;
        ZEN_LANES_UNROLL
        for (int i = 0; i < N; ++i)
            x.r[i] = Kind::min (a.r[i], b.r[i]);
        return x;
    }

    __attribute__ ((always_inline)) friend Lanes clampTo (const Lanes& v, const Lanes& lo, const Lanes& hi) noexcept
    {
        return minOf (maxOf (v, lo), hi);
    }
};

// The baseline's lanes: 4N voices.
template <int N>
using FloatLanes = Lanes<Sse, N>;
}
}
