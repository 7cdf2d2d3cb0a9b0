/*
 * Renders the chorus one chunk at a time. process flushes the filter states once per call and
 * hands over to the base class, which calls back into processBlock. There the whole input chunk
 * goes into the ring and the dry scratch first, then the taps are read with the wet gain applied,
 * then the modulation direction is tested, and the mix comes last. readTap and readTapsTogether
 * are two forms of the same arithmetic, so a change to one, down to the order of additions, has to
 * be made in the other too.
 */
#include "effects/chorus/Chorus.h"

#include <utility>

#include <emmintrin.h>

namespace chorus = tessel::chorus;

namespace
{
    // 4-point cubic through y0..y3, evaluated between y1 and y2.
    inline float cubic (float y0, float y1, float y2, float y3, float t) noexcept
    {
        // The curve meets y1 at t = 0 and y2 at t = 1, with slope (y2 - y0) / 2 at y1, so
        // neighbouring segments join smoothly. Points 0, 1, 2, 3 at t = 0.5 give 1.5.
        const float c1 = (y2 - y0) * 0.5f;
        const float c3 = (y3 - y0) * 0.5f + (y1 - y2) * 1.5f;
        const float c2 = (y0 - y1) + (c1 - c3);
        return ((c3 * t + c2) * t + c1) * t + y1;
    }

    constexpr std::uint32_t ringMask = Chorus::ringSize - 1;
    constexpr float fractionScale = 1.0f / 65536.0f;
}

void ChorusIntReference::flushFilterStates() noexcept
{
    // The position smoothers are left out: their states are scaled tap positions, not decaying
    // audio.
    outputHighpassRight.flush();
    outputHighpassLeft.flush();
    inputHighpassLeft.flush();
    inputHighpassRight.flush();
    toneLeft.s = chorus::flushDenormal (toneLeft.s);
    toneRight.s = chorus::flushDenormal (toneRight.s);
}

int ChorusIntReference::process (const float* input, float* output, int numHostFrames)
{
    flushFilterStates();
    return Chorus::process (input, output, numHostFrames);
}

template <bool Smoothed>
void ChorusIntReference::readTap (const float* half, std::uint16_t firstEntry, std::uint32_t& offset, std::uint32_t step,
                                  chorus::OnePole& smoother, int tap, int frames) noexcept
{
    constexpr int stride = sizeof (Entry) / sizeof (float);
    std::uint32_t position = offset;
    for (int j = 0; j < frames; ++j)
    {
        // The subtraction may go negative; the unsigned multiply keeps its low 16 bits, which
        // wraps it round the ring. With firstEntry 1 and j 3, -2 becomes entry 65534.
        const std::uint32_t base = static_cast<std::uint32_t> (firstEntry - j) * 65536u;
        std::uint32_t p;
        if constexpr (Smoothed)
        {
            // The state settles at position / k, where k * s equals the position. u is taken
            // before the update, so the tap follows the positions of earlier frames.
            const float u = smoother.k * smoother.s;
            p = base + static_cast<std::uint32_t> (static_cast<int> (u + 0.5f));
            smoother.s = smoother.s + static_cast<float> (position) - u;
        }
        else
        {
            p = base + position;
        }

        // Higher entries are older, since the ring is written downwards. The cubic runs between e
        // + 1 and e + 2, so the delay is one engine sample more than the offset: 837.25 gives
        // 838.25.
        const std::uint32_t e = p >> 16;
        const float t = static_cast<float> (p & 0xFFFFu) * fractionScale;
        const float y0 = half[stride * (e & ringMask)];
        const float y1 = half[stride * ((e + 1) & ringMask)];
        const float y2 = half[stride * ((e + 2) & ringMask)];
        const float y3 = half[stride * ((e + 3) & ringMask)];
        // Two engine frames share one host frame's gain: j 6 and 7 both use entry 3.
        tapScratch[j][tap] = cubic (y0, y1, y2, y3, t) * wetScratch[j >> 1];
        // A falling tap has its negative step passed as unsigned; addition modulo 2^32 then
        // subtracts.
        position += step;
    }
    offset = position;
}

// The four taps side by side in one SSE2 register (lanes A, C, B, D, the scratch layout),
// with exactly the operations of readTap per lane.
template <bool Smoothed>
void ChorusIntReference::readTapsTogether (std::uint16_t firstEntry, int frames, bool fourTaps) noexcept
{
    const float* const floats = reinterpret_cast<const float*> (buffer.get());
    static constexpr int halfOfLane[4] = { 0, 1, 0, 1 };   // A and B read the right input

    // One load fills all lanes because the Tap values, the offsets array and the lanes share the
    // order A, C, B, D.
    __m128i position = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (offsets.data()));
    // With two taps, B and D stay where they are.
    const __m128i step = _mm_setr_epi32 (steps[tapA], steps[tapC], fourTaps ? steps[tapB] : 0, fourTaps ? steps[tapD] : 0);
    __m128 smootherState = _mm_setr_ps (smootherA.s, smootherC.s, smootherB.s, smootherD.s);
    const __m128 smootherCoef = _mm_setr_ps (smootherA.k, smootherC.k, smootherB.k, smootherD.k);

    const __m128i low16 = _mm_set1_epi32 (0xFFFF);
    const __m128 scale = _mm_set1_ps (fractionScale);
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 oneAndHalf = _mm_set1_ps (1.5f);
    const __m128 sixteenBits = _mm_set1_ps (65536.0f);
    alignas (16) std::uint32_t entry[4];

    for (int j = 0; j < frames; ++j)
    {
        const __m128i base = _mm_set1_epi32 (static_cast<int> (static_cast<std::uint32_t> (firstEntry - j) * 65536u));
        __m128i p;
        if constexpr (Smoothed)
        {
            const __m128 u = _mm_mul_ps (smootherCoef, smootherState);
            // Truncating after adding 0.5 matches the cast in readTap; a rounding conversion here
            // would give other positions.
            p = _mm_add_epi32 (base, _mm_cvttps_epi32 (_mm_add_ps (u, half)));
            // The unsigned offset as a float, rounded once: the high half times 65536 is
            // exact, so the sum rounds only the whole value.
            const __m128 offsetF = _mm_add_ps (_mm_mul_ps (_mm_cvtepi32_ps (_mm_srli_epi32 (position, 16)), sixteenBits),
                                               _mm_cvtepi32_ps (_mm_and_si128 (position, low16)));
            smootherState = _mm_sub_ps (_mm_add_ps (smootherState, offsetF), u);
        }
        else
        {
            p = _mm_add_epi32 (base, position);
        }

        // SSE2 has no gather instruction, so the entry numbers go through memory and the samples
        // are picked one by one.
        _mm_store_si128 (reinterpret_cast<__m128i*> (entry), _mm_srli_epi32 (p, 16));
        const __m128 t = _mm_mul_ps (_mm_cvtepi32_ps (_mm_and_si128 (p, low16)), scale);

        auto at = [&] (int lane, std::uint32_t k)
        {
            return floats[2 * ((entry[lane] + k) & ringMask) + static_cast<std::uint32_t> (halfOfLane[lane])];
        };
        const __m128 y0 = _mm_setr_ps (at (0, 0), at (1, 0), at (2, 0), at (3, 0));
        const __m128 y1 = _mm_setr_ps (at (0, 1), at (1, 1), at (2, 1), at (3, 1));
        const __m128 y2 = _mm_setr_ps (at (0, 2), at (1, 2), at (2, 2), at (3, 2));
        const __m128 y3 = _mm_setr_ps (at (0, 3), at (1, 3), at (2, 3), at (3, 3));

        const __m128 c1 = _mm_mul_ps (_mm_sub_ps (y2, y0), half);
        const __m128 c3 = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (y3, y0), half), _mm_mul_ps (_mm_sub_ps (y1, y2), oneAndHalf));
        const __m128 c2 = _mm_add_ps (_mm_sub_ps (y0, y1), _mm_sub_ps (c1, c3));
        const __m128 value = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (c3, t), c2), t), c1), t), y1);
        // With two taps, lanes B and D are still computed, but the mode 1 mix does not read them.
        _mm_store_ps (tapScratch[j], _mm_mul_ps (value, _mm_set1_ps (wetScratch[j >> 1])));

        position = _mm_add_epi32 (position, step);
    }

    _mm_storeu_si128 (reinterpret_cast<__m128i*> (offsets.data()), position);
    if constexpr (Smoothed)
    {
        alignas (16) float states[4];
        _mm_store_ps (states, smootherState);
        smootherA.s = states[0];
        smootherC.s = states[1];
        smootherB.s = states[2];
        smootherD.s = states[3];
    }
}

void ChorusIntReference::processBlock (const float* input, float* output, int numHostFrames)
{
    const int n = numHostFrames;
    const int frames = 2 * n;
    Entry* const ring = buffer.get();

    // 1. Dry path and the high-passed input into the ring.
    const std::uint16_t firstEntry = writeIndex;
    for (int i = 0; i < n; ++i)
    {
        for (int e = 0; e < 2; ++e)
        {
            const int j = 2 * i + e;
            const float xl = input[2 * j];
            const float xr = input[2 * j + 1];

            // The low-pass output is taken before the new sample enters the state. At level 100
            // the dry gain is 0.5 and the tone amount 1, so low frequencies pass at about (1 + 1)
            // * 0.5 = 1 and high ones at about half.
            const float tl = toneLeft.k * toneLeft.s;
            toneLeft.s = toneLeft.s + xl - tl;
            dryScratch[j][0] = (xl + toneAmount * tl) * dryGain;
            ring[writeIndex].left = inputHighpassLeft.highpass (xl);

            const float tr = toneRight.k * toneRight.s;
            toneRight.s = toneRight.s + xr - tr;
            dryScratch[j][1] = (xr + toneAmount * tr) * dryGain;
            ring[writeIndex].right = inputHighpassRight.highpass (xr);

            // The 16-bit index wraps from 0 to 65535 by itself.
            --writeIndex;
        }
        // Stepped once per host frame, the unit in which the ramp length is counted.
        dryGain += dryGainStep;
        toneAmount += toneAmountStep;
    }

    // The wet gain of each host frame; it keeps its last value for the next block.
    {
        float w = wetGain;
        for (int i = 0; i < n; ++i)
        {
            wetScratch[i] = w;
            w += wetGainStep;
        }
        wetGain = w;
    }

    // 2. Taps. Frame j's own entry is W - j; a tap reads offset / 65536 entries further.
    const bool fourTaps = mode != 1;
    // Smoothing implies four taps, so readTapsTogether can store all four smoother states without
    // a two-tap case.
    const bool smoothed = mode == 4;
    static constexpr int tapOrder[4] = { tapA, tapC, tapB, tapD };
    chorus::OnePole* const smoothers[4] = { &smootherA, &smootherC, &smootherB, &smootherD };

    if (! scalarTaps)
    {
        if (smoothed)
            readTapsTogether<true> (firstEntry, frames, fourTaps);
        else
            readTapsTogether<false> (firstEntry, frames, fourTaps);
    }
    else for (int tapIndex = 0; tapIndex < (fourTaps ? 4 : 2); ++tapIndex)
    {
        const int tap = tapOrder[tapIndex];
        // A and B read the right-input half of the entries, C and D the left.
        const float* half = reinterpret_cast<const float*> (ring) + ((tap == tapA || tap == tapB) ? 0 : 1);
        auto& offset = offsets[static_cast<size_t> (tap)];
        const auto step = static_cast<std::uint32_t> (steps[static_cast<size_t> (tap)]);
        if (smoothed)
            readTap<true> (half, firstEntry, offset, step, *smoothers[tap], tap, frames);
        else
            readTap<false> (half, firstEntry, offset, step, *smoothers[tap], tap, frames);
    }

    // 3. Triangle modulation: a pair turns round when its rising tap passes the limit.
    {
        // Tested once per block, so the rising tap can overshoot by up to a chunk's travel: about
        // 1 entry at a step of 262 over 256 frames. After the swap the other tap rises from below
        // the centre, so the next block does not swap straight back.
        const int tested = steps[tapA] > 0 ? tapA : tapC;
        if (offsets[static_cast<size_t> (tested)] > upperLimit)
            std::swap (steps[tapA], steps[tapC]);
    }
    if (fourTaps)
    {
        // This pair moves 1.21 times as fast and turns on its own, so it drifts against the first.
        const int tested = steps[tapB] > 0 ? tapB : tapD;
        if (offsets[static_cast<size_t> (tested)] > upperLimit)
            std::swap (steps[tapB], steps[tapD]);
    }

    // 4. Output mix (input and output may be the same array: the input is consumed).
    for (int j = 0; j < frames; ++j)
    {
        const float a = tapScratch[j][tapA];
        const float c = tapScratch[j][tapC];
        const float dl = dryScratch[j][0];
        const float dr = dryScratch[j][1];
        float left, right;

        // Each output high-pass runs exactly once per frame whatever the mode, because a call
        // advances its state.
        switch (mode)
        {
            case 1:
                left = a + dl - crossGain * outputHighpassLeft.highpass (c);
                right = c + dr - crossGain * outputHighpassRight.highpass (a);
                break;
            case 3:
            {
                // A and B both carry the right input, so both subtracted taps come from it here,
                // while each output adds one tap of each input.
                const float b = tapScratch[j][tapB];
                const float d = tapScratch[j][tapD];
                left = a + c + dl - outputHighpassLeft.highpass (b);
                right = b + d + dr - outputHighpassRight.highpass (a);
                break;
            }
            default:
            {
                const float b = tapScratch[j][tapB];
                const float d = tapScratch[j][tapD];
                // Modes 2 and 4 share this mix and differ in filter settings and position
                // smoothing.
                left = a + b + dl - outputHighpassLeft.highpass (c);
                right = c + d + dr - outputHighpassRight.highpass (a);
                break;
            }
        }

        output[2 * j] = left;
        output[2 * j + 1] = right;
    }
}
