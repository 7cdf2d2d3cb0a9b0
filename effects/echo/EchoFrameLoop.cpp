// The echo's per-frame loop in its 32 variants: the tap situation of the pass (which tap
// states can occur) times the flags (high-pass, low-pass, ducking). A pass never crosses
// a segment end or a fade end, so positions move by plain pointer steps.

#include "effects/echo/Echo.h"

#include <algorithm>
#include <cmath>

template <int TapSituation>
float Echo::tapValue (Cursor& c) const noexcept
{
    float t;
    if constexpr (TapSituation == plain)
    {
        t = *c.read;
    }
    else
    {
        switch (c.state)
        {
            case 0:
                t = *c.read;
                break;
            case 1:
                t = 0.0f;
                break;
            default:
            {
                const float f = c.fadePos;
                c.fadePos += fadeStep;
                t = (1.0f - f) * *c.read + f * *c.newRead;
                --c.newRead;
                break;
            }
        }
    }
    --c.read;
    return t;
}

template <int TapSituation, int Flags>
void Echo::runFrames (const float* input, float* output, int count) noexcept
{
    constexpr bool withHighpass = (Flags & highpassOn) != 0;
    constexpr bool withLowpass = (Flags & lowpassOn) != 0;
    constexpr bool withDucking = (Flags & duckingOn) != 0;

    Cursor cursor[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        cursor[ch].write = slotOf (ch, writePos[c], writeSegment[c]);
        cursor[ch].read = slotOf (ch, readPos[c], readSegment[c]);
        cursor[ch].newRead = tapState[c] == 2 ? slotOf (ch, newReadPos[c], newReadSegment[c]) : nullptr;
        cursor[ch].fadePos = fadePos[c];
        cursor[ch].state = tapState[c];
    }

    float env = envelope;
    float taps[2] = { lastTap[0], lastTap[1] };
    const int leftSource = feedbackMode;
    const int rightSource = feedbackMode ^ 1;

    for (int i = 0; i < count; ++i)
    {
        const float xl = input[2 * i];
        const float xr = input[2 * i + 1];

        float gd = 1.0f;
        if constexpr (withDucking)
        {
            const float p = std::max (std::abs (xl), std::abs (xr));
            const float c = p - env + 1e-16f;
            env = env + (c + std::abs (c)) * attackCoef + (c - std::abs (c)) * releaseCoef;
            gd = std::min (env, 1.0f) * duckDepth + duckOffset;
        }

        // Left: in cross mode it is fed the right tap of the previous frame.
        {
            const float h = withHighpass ? highpass[0].highpass (xl) : xl;
            *cursor[0].write-- = (taps[leftSource] - 1e-16f) * feedback[0] + h;
            float t = tapValue<TapSituation> (cursor[0]);
            if constexpr (withLowpass)
                t = lowpass[0].step (t);
            taps[0] = t + 1e-16f;
            const float w = activeMix[0] * gd;
            output[2 * i] = (1.0f - w) * xl + t * w;
        }

        // Right: in cross mode it is fed the left tap of this frame.
        {
            const float h = withHighpass ? highpass[1].highpass (xr) : xr;
            *cursor[1].write-- = (taps[rightSource] - 1e-16f) * feedback[1] + h;
            float t = tapValue<TapSituation> (cursor[1]);
            if constexpr (withLowpass)
                t = lowpass[1].step (t);
            taps[1] = t + 1e-16f;
            const float w = activeMix[1] * gd;
            output[2 * i + 1] = (1.0f - w) * xr + t * w;
        }
    }

    envelope = env;
    lastTap[0] = taps[0];
    lastTap[1] = taps[1];
    fadePos[0] = cursor[0].fadePos;
    fadePos[1] = cursor[1].fadePos;
}

#define ZEN_ECHO_LOOPS(situation)                                                                           \
    { &Echo::runFrames<situation, 0>, &Echo::runFrames<situation, 1>, &Echo::runFrames<situation, 2>,       \
      &Echo::runFrames<situation, 3>, &Echo::runFrames<situation, 4>, &Echo::runFrames<situation, 5>,       \
      &Echo::runFrames<situation, 6>, &Echo::runFrames<situation, 7> }

const Echo::FrameLoop Echo::frameLoops[4][8] = {
    ZEN_ECHO_LOOPS (Echo::plain),
    ZEN_ECHO_LOOPS (Echo::fading),
    ZEN_ECHO_LOOPS (Echo::silent),
    ZEN_ECHO_LOOPS (Echo::mixed),
};

#undef ZEN_ECHO_LOOPS
