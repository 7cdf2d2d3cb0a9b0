#pragma once

// The small filters of the chorus: a two-pole resonator used as a high-pass, and a
// one-pole pair used as a tone low-pass and as a position smoother.

#include <cmath>

namespace tessel::chorus
{
    constexpr float twoPi = 6.2831855f;
    constexpr float pi = 3.1415927f;

    inline float flushDenormal (float x) noexcept { return (x + 1e-16f) - 1e-16f; }

    struct Resonator
    {
        float y1 = 0.0f, y2 = 0.0f, c1 = 0.0f, c2 = 0.0f, g = 1.0f;

        // f against the engine rate: w = f x 0.5 / hostRate.
        void setCoefficients (float frequency, float damping, float hostRate) noexcept
        {
            const float w = frequency * 0.5f / hostRate;
            c1 = static_cast<float> (2.0 * std::cos (static_cast<double> (twoPi * w))
                                     * std::exp (-static_cast<double> (pi * w) / static_cast<double> (damping)));
            c2 = static_cast<float> (std::exp (-static_cast<double> (twoPi * w) / static_cast<double> (damping)));
            g = 1.0f;
        }

        float highpass (float x) noexcept
        {
            const float y1Old = y1;
            const float y2Old = y2;
            const float y = g * x - c2 * y2 + c1 * y1;
            y2 = y1;
            y1 = y;
            return y - 2.0f * y1Old + y2Old + 1e-16f;
        }

        void flush() noexcept
        {
            y1 = flushDenormal (y1);
            y2 = flushDenormal (y2);
        }
    };

    struct OnePole
    {
        float s = 0.0f, k = 0.0f;
    };
}
