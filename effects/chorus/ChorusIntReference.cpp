#include "effects/chorus/Chorus.h"

#include <utility>

namespace
{
    // 4-point cubic through y0..y3, evaluated between y1 and y2.
    inline float cubic (float y0, float y1, float y2, float y3, float t) noexcept
    {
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

            const float tl = toneLeft.k * toneLeft.s;
            toneLeft.s = toneLeft.s + xl - tl;
            dryScratch[j][0] = (xl + toneAmount * tl) * dryGain;
            ring[writeIndex].left = inputHighpassLeft.highpass (xl);

            const float tr = toneRight.k * toneRight.s;
            toneRight.s = toneRight.s + xr - tr;
            dryScratch[j][1] = (xr + toneAmount * tr) * dryGain;
            ring[writeIndex].right = inputHighpassRight.highpass (xr);

            --writeIndex;
        }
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
    const bool smoothed = mode == 4;
    static constexpr int tapOrder[4] = { tapA, tapC, tapB, tapD };
    chorus::OnePole* const smoothers[4] = { &smootherA, &smootherC, &smootherB, &smootherD };

    for (int tapIndex = 0; tapIndex < (fourTaps ? 4 : 2); ++tapIndex)
    {
        const int tap = tapOrder[tapIndex];
        const bool readsRight = tap == tapA || tap == tapB;
        std::uint32_t offset = offsets[static_cast<size_t> (tap)];
        const auto step = static_cast<std::uint32_t> (steps[static_cast<size_t> (tap)]);
        chorus::OnePole& smoother = *smoothers[tap];

        for (int j = 0; j < frames; ++j)
        {
            const std::uint32_t base = static_cast<std::uint32_t> (firstEntry - j) * 65536u;
            std::uint32_t position;
            if (smoothed)
            {
                const float u = smoother.k * smoother.s;
                position = base + static_cast<std::uint32_t> (static_cast<int> (u + 0.5f));
                smoother.s = smoother.s + static_cast<float> (offset) - u;
            }
            else
            {
                position = base + offset;
            }

            const std::uint32_t e = position >> 16;
            const float t = static_cast<float> (position & 0xFFFFu) * fractionScale;
            float y[4];
            for (std::uint32_t k = 0; k < 4; ++k)
            {
                const Entry& entry = ring[(e + k) & ringMask];
                y[k] = readsRight ? entry.right : entry.left;
            }
            tapScratch[j][tap] = cubic (y[0], y[1], y[2], y[3], t) * wetScratch[j >> 1];
            offset += step;
        }
        offsets[static_cast<size_t> (tap)] = offset;
    }

    // 3. Triangle modulation: a pair turns round when its rising tap passes the limit.
    {
        const int tested = steps[tapA] > 0 ? tapA : tapC;
        if (offsets[static_cast<size_t> (tested)] > upperLimit)
            std::swap (steps[tapA], steps[tapC]);
    }
    if (fourTaps)
    {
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

        switch (mode)
        {
            case 1:
                left = a + dl - crossGain * outputHighpassLeft.highpass (c);
                right = c + dr - crossGain * outputHighpassRight.highpass (a);
                break;
            case 3:
            {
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
                left = a + b + dl - outputHighpassLeft.highpass (c);
                right = c + d + dr - outputHighpassRight.highpass (a);
                break;
            }
        }

        output[2 * j] = left;
        output[2 * j + 1] = right;
    }
}
