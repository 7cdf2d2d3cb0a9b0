#pragma once

// Numbers read back from stored trees. A tree read from a binary file keeps the types it
// was written with, so a damaged or hand-made file can hand a reader a double that is no
// number, or one far outside an int; converting such a value to int is undefined, so it
// gives the caller's fallback instead. A tree read from XML holds text, which the
// framework's conversion reads as 0 when it is no number at all.

#include <juce_core/juce_core.h>

#include <charconv>
#include <cmath>
#include <optional>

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

    // A value stored as a number, or as text that is one number and nothing else (spaces
    // around it aside), read the same in every locale; nothing for anything else: text
    // that is no number ("abc", "", "0.5 dB"), and a number that is not finite ("nan",
    // "inf"). Hand-edited and damaged files hold all of these, and reading them as 0
    // would set a parameter to its minimum.
    inline std::optional<double> storedFiniteNumber (const juce::var& value)
    {
        double number = 0.0;
        if (value.isString())
        {
            const auto text = value.toString().trim().toStdString();
            const char* first = text.data();
            const char* const last = text.data() + text.size();
            if (first != last && *first == '+')
                if (++first != last && *first == '-')
                    return std::nullopt;
            const auto [end, error] = std::from_chars (first, last, number);
            if (first == last || error != std::errc() || end != last)
                return std::nullopt;
        }
        else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        {
            number = static_cast<double> (value);
        }
        else
        {
            return std::nullopt;
        }

        if (! std::isfinite (number))
            return std::nullopt;
        return number;
    }
}
