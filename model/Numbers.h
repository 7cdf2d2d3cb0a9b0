#pragma once

// Small numeric rules shared by the whole instrument.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace tessel
{
    // "Approximately equal" as the product means it: absolute tolerance the smallest normal
    // float, relative tolerance the float epsilon times the larger magnitude.
    inline bool approximatelyEqual (float a, float b) noexcept
    {
        const float difference = std::abs (a - b);
        return difference < FLT_MIN || difference <= FLT_EPSILON * std::max (std::abs (a), std::abs (b));
    }

    inline bool approximatelyEqual (double a, double b) noexcept
    {
        return approximatelyEqual (static_cast<float> (a), static_cast<float> (b))
            || std::abs (a - b) <= static_cast<double> (FLT_EPSILON) * std::max (std::abs (a), std::abs (b));
    }

    // The one 15-bit generator behind every random choice of the engine: the classic
    // linear congruential recurrence with 15 significant bits. Its state is per thread
    // (seed 1 as the C library starts), so instances on different audio threads never race.
    struct Random15
    {
        static std::uint32_t& state() noexcept
        {
            thread_local std::uint32_t s = 1;
            return s;
        }

        static void seed (std::uint32_t value) noexcept { state() = value; }

        // 0 .. 0x7FFF
        static int next() noexcept
        {
            auto& s = state();
            s = s * 214013u + 2531011u;
            return static_cast<int> ((s >> 16) & 0x7FFFu);
        }
    };
}
