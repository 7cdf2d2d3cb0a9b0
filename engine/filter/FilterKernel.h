#pragma once

// The arithmetic of the dual filter, written once over a value type V: a float for one
// voice (DualFilterStandard, the reference), FloatLanes<N> for 4N voices at once on SSE2
// (DualFilterBank's vector path), or the 256-bit lanes of FilterKernelWide.cpp. Every
// instantiation performs the same single-precision operations in the same order on
// every voice, so they agree bit for bit.
//
// One stage is a state-variable filter with clipped integrators and a fixed bias; it
// runs twice per engine sample. A voice has two stages, in series (the four-pole types)
// or in parallel (the two-pole and mixed types), and its cutoff and damping glide
// linearly over each sub-block of 64 engine samples.

#include "engine/filter/FilterLanes.h"
#include "engine/filter/FilterTables.h"

#include <algorithm>
#include <cstdint>

// The kernel's small functions must melt into the sample loop: a call per stage
// iteration would push the whole state through memory.
#define ZEN_FILTER_INLINE inline __attribute__ ((always_inline))

namespace tessel::filterkernel
{
inline namespace ZEN_FILTER_ISA
{
    using filterlanes::FloatLanes;

    // The filter's constants, as stored.
    constexpr float feedbackGain = 0.18200001f;
    constexpr float bandPassBias = 0.52800006f;
    constexpr float lowPassBias = 0.52800006f;
    constexpr float feedbackRatio = 1.25f;
    constexpr float lowPassLimit = 1.7737601f;
    constexpr float lowPassFloor = -1.8182f;
    constexpr float highPassLimit = 1.72876f;
    constexpr float bandPassLimit = 1.7737601f;
    constexpr float bandPassFloor = -1.72332f;
    constexpr float clipWindow = 0.28f;

    constexpr int subBlockLength = 64;
    constexpr int ioBlock = 8;   // samples moved into and out of the lanes at once
#ifdef ZEN_FILTER_BLOCK_IO
    // With sixteen 256-bit registers, runs of eight samples fit beside the state; with
    // the baseline's sixteen 128-bit ones the lanes spill and one load per sample is faster.
    constexpr bool blockIO = true;
#else
    constexpr bool blockIO = false;
#endif
    constexpr float perSubBlockSample = 1.0f / 64.0f;   // exact, so x * this equals x / 64

    constexpr int bypassType = 9;
    constexpr int numTypes = 9;   // 0..8 filter; 9 (and anything else) copies the input

    // State of one stage: band-pass integrator B, low-pass integrator A, high-pass output
    // X, low-pass output T, band-pass output H, clip residue D, cutoff coefficient F,
    // damping G, and the per-sample increments of F and G.
    template <typename V>
    struct Stage
    {
        V B, A, X, T, H, D, F, G, dF, dG;
    };

    // What one iteration carries to the next. The low-pass and high-pass outputs T and X
    // are not among it: T follows from A, and X only matters as an output, so the sample
    // loop keeps them out of its registers (the vector paths would spill otherwise) and
    // writes them back where a span ends.
    template <typename V>
    struct Running
    {
        V B, A, H, D, F, G;
    };

    // One iteration of one stage on input x; X and T receive its high-pass and low-pass
    // outputs (the band-pass output is s.H).
    template <typename V, typename S>
    ZEN_FILTER_INLINE void iterate (V x, S& s, V& X, V& T) noexcept
    {
        using filterlanes::clampTo;
        using filterlanes::maxOf;

        const V z = s.H - s.D;
        const V e = V (feedbackGain) * (z - clampTo (z, V (-clipWindow), V (clipWindow)));
        s.A = clampTo (s.A + s.F * s.H, V (-lowPassLimit), V (lowPassLimit));
        T = maxOf (s.A - V (lowPassBias), V (lowPassFloor));
        const V u = x - e - s.G * (s.H - V (feedbackRatio) * e) - T;
        X = clampTo (u, V (-highPassLimit), V (highPassLimit));
        s.D = X - u;
        s.B = clampTo (s.B + s.F * X, V (-bandPassLimit), V (bandPassLimit));
        s.H = maxOf (s.B - V (bandPassBias), V (bandPassFloor));
    }

    // One iteration of one stage on input x.
    template <typename V>
    ZEN_FILTER_INLINE void step (V x, Stage<V>& s) noexcept
    {
        iterate (x, s, s.X, s.T);
    }

    enum Output { lowPass, bandPass, highPass };

    // Per type: series connection, and which output each stage gives.
    struct TypeShape
    {
        bool series;
        Output first, second;
    };

    constexpr TypeShape typeShapes[numTypes] = {
        { true, lowPass, lowPass },       // Low Pass
        { true, highPass, lowPass },      // Bnd Pass
        { true, highPass, highPass },     // Hi Pass
        { false, lowPass, lowPass },      // LP 2 Pole
        { false, bandPass, bandPass },    // BP 2 Pole
        { false, highPass, highPass },    // HP 2 Pole
        { false, lowPass, bandPass },     // LP // BP
        { false, lowPass, highPass },     // LP // HP
        { false, bandPass, highPass },    // BP // HP
    };

    template <Output O, typename V>
    ZEN_FILTER_INLINE V output (const Running<V>& s, const V& X, const V& T) noexcept
    {
        if constexpr (O == lowPass)
            return T;
        else if constexpr (O == bandPass)
            return s.H;
        else
            return X;
    }

    // The per-sample increments of a stage's F and G: constant over a span.
    template <typename V>
    struct Ramps
    {
        V dF, dG;
    };

    // One engine sample of one voice (or of every lane): the coefficients step, then each
    // stage runs twice. X0 and X1 receive each stage's last high-pass output.
    template <int Type, typename V>
    ZEN_FILTER_INLINE V sample (V x, Running<V>& s0, Running<V>& s1, const Ramps<V>& r0, const Ramps<V>& r1,
                                V& X0, V& X1) noexcept
    {
        constexpr TypeShape shape = typeShapes[Type];
        V T;

        s0.F += r0.dF;
        s0.G += r0.dG;
        iterate (x, s0, X0, T);
        const V y0a = output<shape.first> (s0, X0, T);
        iterate (x, s0, X0, T);
        const V y0b = output<shape.first> (s0, X0, T);

        s1.F += r1.dF;
        s1.G += r1.dG;
        if constexpr (shape.series)
        {
            const V u1 = V (0.5f) * (y0a + y0b);
            iterate (u1, s1, X1, T);
            const V y1a = output<shape.second> (s1, X1, T);
            iterate (u1, s1, X1, T);
            const V y1b = output<shape.second> (s1, X1, T);
            return V (2.0f) * (y1a + y1b);
        }
        else
        {
            iterate (x, s1, X1, T);
            const V y1a = output<shape.second> (s1, X1, T);
            iterate (x, s1, X1, T);
            const V y1b = output<shape.second> (s1, X1, T);
            return (y0a + y0b) + (y1a + y1b);
        }
    }

    template <typename V>
    ZEN_FILTER_INLINE Running<V> running (const Stage<V>& s) noexcept
    {
        return { s.B, s.A, s.H, s.D, s.F, s.G };
    }

    // A span's end: the carried state goes home with the outputs of the last iteration
    // (T is a function of A, so it is derived rather than carried).
    template <typename V>
    ZEN_FILTER_INLINE void settle (Stage<V>& s, const Running<V>& r, const V& X) noexcept
    {
        s.B = r.B;
        s.A = r.A;
        s.H = r.H;
        s.D = r.D;
        s.F = r.F;
        s.G = r.G;
        s.X = X;
        using filterlanes::maxOf;
        s.T = maxOf (r.A - V (lowPassBias), V (lowPassFloor));
    }

    // The targets of one control word: cutoff coefficient and damping of each stage.
    // Bytes from the lowest: cutoff index of stage 0, 255 - resonance, cutoff index of
    // stage 1, 255 - resonance.
    inline float cutoffTarget (const float* coefficients, std::uint32_t word, int stage) noexcept
    {
        return coefficients[(word >> (16 * stage)) & 0xFFu];
    }

    inline float dampingTarget (std::uint32_t word, int stage) noexcept
    {
        return resonanceDampingTable[(word >> (16 * stage + 8)) & 0xFFu];
    }

    // Start of a sub-block: the ramps head from where they stand to the word's targets
    // over the next 64 samples.
    template <typename V>
    inline void aimRamps (Stage<V>& s, V cutoff, V damping) noexcept
    {
        s.dF = (cutoff - s.F) * V (perSubBlockSample);
        s.dG = (damping - s.G) * V (perSubBlockSample);
    }

    // Moving samples, targets and state between the voices' own storage and the value
    // type: a float is one voice; FloatLanes<N> gathers 4N voices, lane L being voice L.
    template <typename V>
    struct LaneIO;

    template <>
    struct LaneIO<float>
    {
        static constexpr int width = 1;

        static float input (const float* const* in, int i) noexcept { return in[0][i]; }
        static void output (float* const* out, int i, float y) noexcept { out[0][i] = y; }
        static void inputBlock (const float* const* in, int i, float* x) noexcept
        {
            for (int k = 0; k < ioBlock; ++k)
                x[k] = in[0][i + k];
        }
        static void outputBlock (float* const* out, int i, const float* y) noexcept
        {
            for (int k = 0; k < ioBlock; ++k)
                out[0][i + k] = y[k];
        }
        static float gather (const float* values) noexcept { return values[0]; }
        static void scatter (float y, float* values) noexcept { values[0] = y; }
    };

    template <int N>
    struct LaneIO<FloatLanes<N>>
    {
        static constexpr int width = 4 * N;

        static ZEN_FILTER_INLINE FloatLanes<N> input (const float* const* in, int i) noexcept
        {
            FloatLanes<N> x;
            ZEN_LANES_UNROLL
            for (int k = 0; k < N; ++k)
                x.r[k] = _mm_setr_ps (in[4 * k][i], in[4 * k + 1][i], in[4 * k + 2][i], in[4 * k + 3][i]);
            return x;
        }

        static ZEN_FILTER_INLINE void output (float* const* out, int i, const FloatLanes<N>& y) noexcept
        {
            alignas (16) float lanes[width];
            y.store (lanes);
            for (int l = 0; l < width; ++l)
                out[l][i] = lanes[l];
        }

        // Eight samples of every lane: each group of four lanes as two 4 x 4 transposes.
        static ZEN_FILTER_INLINE void inputBlock (const float* const* in, int i, FloatLanes<N>* x) noexcept
        {
            ZEN_LANES_UNROLL
            for (int k = 0; k < N; ++k)
            {
                const float* const* p = in + 4 * k;
                for (int h = 0; h < ioBlock; h += 4)
                {
                    __m128 r0 = _mm_loadu_ps (p[0] + i + h), r1 = _mm_loadu_ps (p[1] + i + h);
                    __m128 r2 = _mm_loadu_ps (p[2] + i + h), r3 = _mm_loadu_ps (p[3] + i + h);
                    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                    x[h].r[k] = r0;
                    x[h + 1].r[k] = r1;
                    x[h + 2].r[k] = r2;
                    x[h + 3].r[k] = r3;
                }
            }
        }

        static ZEN_FILTER_INLINE void outputBlock (float* const* out, int i, const FloatLanes<N>* y) noexcept
        {
            ZEN_LANES_UNROLL
            for (int k = 0; k < N; ++k)
            {
                float* const* p = out + 4 * k;
                for (int h = 0; h < ioBlock; h += 4)
                {
                    __m128 r0 = y[h].r[k], r1 = y[h + 1].r[k], r2 = y[h + 2].r[k], r3 = y[h + 3].r[k];
                    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                    _mm_storeu_ps (p[0] + i + h, r0);
                    _mm_storeu_ps (p[1] + i + h, r1);
                    _mm_storeu_ps (p[2] + i + h, r2);
                    _mm_storeu_ps (p[3] + i + h, r3);
                }
            }
        }

        static FloatLanes<N> gather (const float* values) noexcept { return FloatLanes<N>::load (values); }
        static void scatter (const FloatLanes<N>& y, float* values) noexcept { y.store (values); }
    };

    template <typename V>
    constexpr int widthOf = LaneIO<V>::width;

    // The fields of a stage in one fixed order, for moving states between the voices and
    // the lanes.
    template <typename V>
    struct StageFields
    {
        static constexpr V Stage<V>::*list[] = { &Stage<V>::B, &Stage<V>::A, &Stage<V>::X, &Stage<V>::T, &Stage<V>::H,
                                                  &Stage<V>::D, &Stage<V>::F, &Stage<V>::G, &Stage<V>::dF, &Stage<V>::dG };
        static constexpr int count = 10;
    };

    // Stage states of several lanes as rows of floats (row f = field f of every lane,
    // 32-byte aligned), loaded into a Stage<V> and stored back.
    template <typename V>
    inline void loadStage (Stage<V>& s, const float* rows) noexcept
    {
        for (int f = 0; f < StageFields<V>::count; ++f)
            s.*StageFields<V>::list[f] = LaneIO<V>::gather (rows + f * widthOf<V>);
    }

    template <typename V>
    inline void storeStage (const Stage<V>& s, float* rows) noexcept
    {
        for (int f = 0; f < StageFields<V>::count; ++f)
            LaneIO<V>::scatter (s.*StageFields<V>::list[f], rows + f * widthOf<V>);
    }

    // Every lane's ramps aim at the targets of its control word j.
    template <typename V>
    inline void aimAtWord (const std::uint32_t* const* control, int j, const float* coefficients,
                           Stage<V>& s0, Stage<V>& s1) noexcept
    {
        constexpr int width = widthOf<V>;
        alignas (32) float cutoff0[width], damping0[width], cutoff1[width], damping1[width];   // wide lanes load 32 bytes
        for (int l = 0; l < width; ++l)
        {
            const std::uint32_t word = control[l][j];
            cutoff0[l] = cutoffTarget (coefficients, word, 0);
            damping0[l] = dampingTarget (word, 0);
            cutoff1[l] = cutoffTarget (coefficients, word, 1);
            damping1[l] = dampingTarget (word, 1);
        }
        aimRamps (s0, LaneIO<V>::gather (cutoff0), LaneIO<V>::gather (damping0));
        aimRamps (s1, LaneIO<V>::gather (cutoff1), LaneIO<V>::gather (damping1));
    }

    template <int Type, typename V>
    inline void runSpan (const float* const* in, float* const* out, int begin, int end, Stage<V>& s0, Stage<V>& s1) noexcept
    {
        // Local copies: the output stores cannot alias them, so the state stays in
        // registers for the whole span. Where registers allow, runs of eight samples move
        // in and out of the lanes as blocks (one transpose instead of a load per voice and
        // sample).
        if (begin >= end)
            return;
        //
        // The high-pass outputs X0 and X1 matter only after the span's last sample, so
        // that sample runs on its own and the loop's copies die inside each iteration
        // instead of occupying two registers throughout.
        Running<V> a = running (s0), b = running (s1);
        const Ramps<V> r0 { s0.dF, s0.dG }, r1 { s1.dF, s1.dG };
        const int last = end - 1;
        int i = begin;
        for (; blockIO && i + ioBlock <= last; i += ioBlock)
        {
            V x[ioBlock];
            LaneIO<V>::inputBlock (in, i, x);
            ZEN_LANES_UNROLL
            for (int k = 0; k < ioBlock; ++k)
            {
                V X0, X1;
                x[k] = sample<Type> (x[k], a, b, r0, r1, X0, X1);
            }
            LaneIO<V>::outputBlock (out, i, x);
        }
        for (; i < last; ++i)
        {
            V X0, X1;
            LaneIO<V>::output (out, i, sample<Type> (LaneIO<V>::input (in, i), a, b, r0, r1, X0, X1));
        }
        V X0, X1;
        LaneIO<V>::output (out, last, sample<Type> (LaneIO<V>::input (in, last), a, b, r0, r1, X0, X1));
        settle (s0, a, X0);
        settle (s1, b, X1);
    }

    // One call's samples for every lane: the head continues the ramps of the previous
    // call, then each sub-block of the length aims the ramps at its control word. The
    // pointers already address the first sample to filter.
    template <int Type, typename V>
    inline void runSegment (const float* const* in, float* const* out, const std::uint32_t* const* control,
                            const float* coefficients, int head, int length, Stage<V>& s0, Stage<V>& s1) noexcept
    {
        runSpan<Type> (in, out, 0, head, s0, s1);
        const int end = head + length;
        for (int j = 0, pos = head; pos < end; ++j)
        {
            aimAtWord (control, j, coefficients, s0, s1);
            const int spanEnd = std::min (pos + subBlockLength, end);
            runSpan<Type> (in, out, pos, spanEnd, s0, s1);
            pos = spanEnd;
        }
    }

    // type must be a filter type 0..8.
    template <typename V>
    inline void runSegmentOfType (int type, const float* const* in, float* const* out, const std::uint32_t* const* control,
                                  const float* coefficients, int head, int length, Stage<V>& s0, Stage<V>& s1) noexcept
    {
        switch (type)
        {
            case 0: runSegment<0> (in, out, control, coefficients, head, length, s0, s1); break;
            case 1: runSegment<1> (in, out, control, coefficients, head, length, s0, s1); break;
            case 2: runSegment<2> (in, out, control, coefficients, head, length, s0, s1); break;
            case 3: runSegment<3> (in, out, control, coefficients, head, length, s0, s1); break;
            case 4: runSegment<4> (in, out, control, coefficients, head, length, s0, s1); break;
            case 5: runSegment<5> (in, out, control, coefficients, head, length, s0, s1); break;
            case 6: runSegment<6> (in, out, control, coefficients, head, length, s0, s1); break;
            case 7: runSegment<7> (in, out, control, coefficients, head, length, s0, s1); break;
            case 8: runSegment<8> (in, out, control, coefficients, head, length, s0, s1); break;
            default: break;
        }
    }

    // A group of lanes through one call's samples, state in rows as above.
    template <typename V>
    inline void runLanes (int type, const float* const* in, float* const* out, const std::uint32_t* const* control,
                          const float* coefficients, int head, int length, float* rows0, float* rows1) noexcept
    {
        Stage<V> s0, s1;
        loadStage (s0, rows0);
        loadStage (s1, rows1);
        runSegmentOfType<V> (type, in, out, control, coefficients, head, length, s0, s1);
        storeStage (s0, rows0);
        storeStage (s1, rows1);
    }

    inline bool isFilterType (int type) noexcept { return type >= 0 && type < numTypes; }
}
}
