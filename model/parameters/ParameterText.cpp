/*
 * Converts between numbers and short texts using only caller-supplied or stack buffers for the
 * characters. Rounding goes through truncate, which keeps a minus sign off zero. parseNumber first
 * measures a leading number and then hands that stretch, or the whole text if there is none, to
 * the digit reader. The writers into fixed buffers end their text within the given size.
 */
#include "model/parameters/ParameterText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace tessel::ParameterText
{
float truncate (float x) noexcept
{
    return std::trunc (x) + 0.0f;   // + 0 turns -0 into 0, as an integer cast would
}

float roundToDecimals (float x, float scale, float quantum) noexcept
{
    const float y = x * scale;
    // With two decimals 0.126 becomes 12.6, then 13.1, is cut to 13 and scaled to 0.13. Zero takes
    // the minus branch, where -0.5 truncates to 0.
    return truncate (x > 0.0f ? y + 0.5f : y - 0.5f) * quantum + 0.0f;
}

float roundHalfAwayFromZero (float x) noexcept
{
    return truncate (x >= 0.0f ? x + 0.5f : x - 0.5f);
}

void intToText (int n, char* buffer, std::size_t size) noexcept
{
    if (size == 0)
        return;

    // 99999999 is the largest number whose digits fit the eight characters copied below.
    if (n >= 100000000)
    {
        copyText (buffer, size, "Huge!", 5);
        return;
    }

    char digits[16];
    std::snprintf (digits, sizeof digits, "%d", n);
    copyText (buffer, size, digits, 8);
}

void digitPlaceholders (int n, char* buffer, std::size_t size) noexcept
{
    if (size == 0)
        return;

    int digits = 1;
    for (long v = n; v >= 10; v /= 10)
        ++digits;

    std::size_t i = 0;
    for (; i < (std::size_t) digits && i + 1 < size; ++i)
        buffer[i] = '#';
    buffer[i] = 0;
}

namespace
{
    // The digit-by-digit reader of stored texts, over the first `length` characters.
    float readDigits (const char* text, std::size_t length) noexcept
    {
        double sum = 0.0, divisor = 1.0;
        int sign = 1;
        bool decimals = false;

        for (std::size_t i = 0; i < length; ++i)
        {
            const char c = text[i];

            if (c == '-' && i == 0)
                sign = -1;
            else if (c == '.')
                decimals = true;
            else
            {
                // The sign goes into each digit, not the final sum: "-1.5" runs -1, -15 and is
                // divided by 10. A minus further on is no sign and counts as -3, its distance from
                // '0'.
                sum = sum * 10.0 + (double) ((c - '0') * sign);
                if (decimals)
                    divisor *= 10.0;
            }
        }

        return (float) (sum / divisor);
    }

    // Length of the number at the start of the text (optional sign, digits, at most one
    // decimal point, at least one digit), or 0 when the text does not begin with one.
    std::size_t leadingNumberLength (const char* text) noexcept
    {
        std::size_t i = 0;
        if (text[0] == '-' || text[0] == '+')
            ++i;

        bool point = false, digit = false;
        for (;; ++i)
        {
            const char c = text[i];
            if (c >= '0' && c <= '9')
                digit = true;
            else if (c == '.' && ! point)
                point = true;
            else
                break;
        }

        // A lone sign or point has no digit and gives 0, which sends parseNumber to reading the
        // whole text.
        return digit ? i : 0;
    }
}

float parseNumber (const char* text) noexcept
{
    if (text == nullptr || text[0] == 0)
        return 0.0f;

    if (const auto length = leadingNumberLength (text); length > 0)
    {
        // The digit reader knows no plus sign; it would count it as -5 and turn "+5" into -45.
        if (text[0] == '+')
            return readDigits (text + 1, length - 1);

        return readDigits (text, length);
    }

    return readDigits (text, std::strlen (text));
}

long readInteger (const char* text) noexcept
{
    if (text == nullptr)
        return 0;

    errno = 0;
    const long n = std::strtol (text, nullptr, 10);
    // strtol already saturates to the range of long; the clamp narrows that to int where long is
    // wider.
    return std::clamp (n, (long) INT_MIN, (long) INT_MAX);
}

int formatC (char* buffer, std::size_t size, const char* format, ...) noexcept
{
    // Created on the first call and kept for the life of the process, so later calls only switch
    // to it.
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) 0);

    // uselocale affects the calling thread alone, so other threads keep their locale. If the C
    // locale could not be created, previous stays 0 and the restore below is skipped.
    const locale_t previous = cLocale != (locale_t) 0 ? uselocale (cLocale) : (locale_t) 0;

    va_list args;
    va_start (args, format);
    const int written = std::vsnprintf (buffer, size, format, args);
    va_end (args);

    if (previous != (locale_t) 0)
        uselocale (previous);

    // The length the full text needs, which can reach or exceed size when the buffer cut it short;
    // negative on an encoding error.
    return written;
}

void copyText (char* dest, std::size_t destSize, const char* src, std::size_t maxChars) noexcept
{
    if (destSize == 0)
        return;

    std::size_t n = 0;
    // One byte is held back for the terminator. A null source copies nothing and leaves an empty
    // text.
    const std::size_t limit = std::min (maxChars, destSize - 1);
    if (src != nullptr)
        while (n < limit && src[n] != 0)
        {
            dest[n] = src[n];
            ++n;
        }

    dest[n] = 0;
}

FormatCode FormatCode::parse (const char* code) noexcept
{
    FormatCode f;
    // The first character is skipped whatever it is: "d2" gives 2 decimals, scale 100, "%.2f" and
    // "%.4f". A null or empty code gives 0 decimals.
    const int n = (code != nullptr && code[0] != 0) ? std::atoi (code + 1) : 0;
    // The upper limit of 7 keeps decimals + 2 a single digit, which the one-character slot in the
    // precise template requires.
    f.decimals = std::clamp (n, 0, 7);
    f.scale = (float) std::pow (10.0, f.decimals);
    f.quantum = (float) std::pow (10.0, -f.decimals);
    const char textTemplate[5] = { '%', '.', (char) ('0' + f.decimals), 'f', 0 };
    const char preciseTemplate[5] = { '%', '.', (char) ('0' + f.decimals + 2), 'f', 0 };
    std::memcpy (f.textFormat, textTemplate, sizeof textTemplate);
    std::memcpy (f.preciseFormat, preciseTemplate, sizeof preciseTemplate);
    return f;
}
}
