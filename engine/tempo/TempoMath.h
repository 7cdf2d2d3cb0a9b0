#pragma once

// Bounded arithmetic for the tempo clocks. The schedules work in float samples and int
// sample positions; whatever a host reports (tiny or huge tempos, odd time signatures),
// a conversion never overflows and a wrap never loops without end on the audio thread.

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tessel::tempo_math
{
// The longest span the clocks schedule: about 23 minutes at 192 kHz. Sums of a few such
// spans still fit an int.
constexpr int maxSpan = 1 << 28;

// A wrap by repeated subtraction is the reference; past this many steps the remainder
// is taken at once (a float that no longer changes when the step is subtracted would
// otherwise never leave the loop).
constexpr int maxWrapSteps = 256;

// The memory order of the clocks' atomics.
constexpr auto relaxed = std::memory_order_relaxed;

// Truncation toward zero, saturated to +-maxSpan; NaN gives 0.
inline int truncate (float x) noexcept
{
    if (x != x)
        return 0;
    return static_cast<int> (std::clamp (x, -static_cast<float> (maxSpan), static_cast<float> (maxSpan)));
}

// int (x + 0.5), the rounding the schedules use.
inline int roundHalfUp (float x) noexcept { return truncate (x + 0.5f); }

// While value > step: value -= step. A value equal to the step stays. A step that is
// not positive leaves the value as it is.
inline float wrapDown (float value, float step) noexcept
{
    if (! (step > 0.0f))
        return value;

    for (int i = 0; value > step; ++i)
    {
        if (i == maxWrapSteps)
            return std::fmod (value, step);
        value -= step;
    }
    return value;
}
}
