#pragma once

// Whole numbers read back from stored trees. A tree read from a binary file keeps the
// types it was written with, so a damaged or hand-made file can hand a reader a double
// that is no number, or one far outside an int; converting such a value to int is
// undefined, so it gives the caller's fallback instead.

#include <juce_core/juce_core.h>

#include <cmath>

namespace tessel
{
    inline int storedInt (const juce::var& value, int fallback) noexcept
    {
        if (value.isDouble())
        {
            const auto number = static_cast<double> (value);
            return std::isfinite (number) && std::abs (number) < 2147483647.0 ? static_cast<int> (number) : fallback;
        }
        return static_cast<int> (value);
    }
}
