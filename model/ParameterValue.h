#pragma once

// The 32-bit payload of a voice event and the engine value of a parameter: an int or a
// float, which one is fixed by the event code (never converted on the way).

#include <cstdint>

union ParameterValue
{
    int i;
    float f;

    constexpr ParameterValue() noexcept : i (0) {}
    constexpr ParameterValue (int value) noexcept : i (value) {}
    constexpr ParameterValue (float value) noexcept : f (value) {}

    static constexpr ParameterValue ofInt (int value) noexcept { return ParameterValue (value); }
    static constexpr ParameterValue ofFloat (float value) noexcept { return ParameterValue (value); }
};

static_assert (sizeof (ParameterValue) == 4, "ParameterValue is one 32-bit word");
