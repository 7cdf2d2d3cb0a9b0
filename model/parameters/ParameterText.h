#pragma once

// Number and text rules shared by the parameter classes: rounding to N decimals, integer
// texts, the number reader, and C-locale formatting into fixed buffers. Nothing here
// allocates, so texts can be built anywhere.

#include <cstddef>

namespace tessel::ParameterText
{
// Value texts are built in 20-byte buffers: at most 19 characters.
constexpr std::size_t valueTextSize = 20;

// x × 10^N rounded half away from zero, times 10^-N, in single precision. `scale` is
// 10^N and `quantum` 10^-N as stored floats. Never yields -0.
float roundToDecimals (float x, float scale, float quantum) noexcept;

// Rounds halves away from zero; never yields -0.
float roundHalfAwayFromZero (float x) noexcept;

// Truncation toward zero that never yields -0 (the integer cast it stands for has none).
float truncate (float x) noexcept;

// Decimal text of n cut to 8 characters; "Huge!" from 100000000 up.
void intToText (int n, char* buffer, std::size_t size) noexcept;

// Reads a typed or stored decimal number. A text that begins with a number (an optional
// sign, digits and at most one decimal point) gives that number and the rest is ignored,
// so "440 Hz" gives 440. Any other text is read digit by digit as the stored-text reader
// always did: a leading "-" sets the sign, "." starts the decimals and every other
// character counts its distance from '0' ("-oo" gives -693, far below any minimum).
// An empty text gives 0.
float parseNumber (const char* text) noexcept;

// The integer at the start of a text, as atoi reads it, saturated to the int range
// instead of overflowing.
long readInteger (const char* text) noexcept;

// "#" once per decimal digit of n (n >= 0): the widest-text placeholder of a number.
void digitPlaceholders (int n, char* buffer, std::size_t size) noexcept;

// printf into a fixed buffer in the C locale, whatever locale the host process set:
// exchange strings end up in patch files and must read back everywhere.
int formatC (char* buffer, std::size_t size, const char* format, ...) noexcept
    __attribute__ ((format (printf, 3, 4)));

// Copies at most maxChars characters of src (and the terminator) into dest.
void copyText (char* dest, std::size_t destSize, const char* src, std::size_t maxChars) noexcept;

// A format code "d0".."d4": the number of decimals and the printf formats built from it.
struct FormatCode
{
    int decimals = 0;
    float scale = 1.0f;      // 10^N
    float quantum = 1.0f;    // 10^-N
    char textFormat[5] {};   // "%.Nf"
    char preciseFormat[5] {}; // "%.(N+2)f", for exchange strings

    static FormatCode parse (const char* code) noexcept;
};
}
