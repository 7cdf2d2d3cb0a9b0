/*
 * Turns text into numbers in three separate ways and a double back into text, keeping no state
 * between calls. The parameter reader first tests how the text begins, then hands either the
 * numeric prefix or the whole text to one shared digit loop. The integer and double readers skip
 * white space and stop at the first character that does not fit. No reader reports failure, so a
 * caller cannot tell unreadable text from a real zero.
 */
#include "legacy/LegacyNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tessel::legacy
{
    namespace
    {
        bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

        bool beginsWithNumber (std::string_view text) noexcept
        {
            std::size_t i = 0;
            if (i < text.size() && (text[i] == '-' || text[i] == '+'))
                ++i;
            if (i < text.size() && isDigit (text[i]))
                return true;
            return i + 1 < text.size() && text[i] == '.' && isDigit (text[i + 1]);
        }

        // Sum and divisor as the old reader builds them, over the given characters.
        float accumulate (std::string_view text) noexcept
        {
            double sign = 1.0, sum = 0.0, divisor = 1.0;
            bool decimals = false;

            for (std::size_t i = 0; i < text.size(); ++i)
            {
                const char c = text[i];
                if (c == '-' && i == 0)
                    sign = -1.0;
                else if (c == '.')
                    decimals = true;
                else
                {
                    // The sign goes into each digit, so "-12" runs -1, then -10 - 2 = -12.
                    // Characters that are not digits count too: "A" adds 65 - 48 = 17.
                    sum = sum * 10.0 + double (int (c) - int ('0')) * sign;
                    if (decimals)
                        divisor *= 10.0;
                }
            }
            // "-1.25" arrives here as -125 / 100.
            return float (sum / divisor);
        }
    }

    float parseParameterNumber (std::string_view text) noexcept
    {
        if (text.empty())
            return 0.0f;

        if (! beginsWithNumber (text))
            return accumulate (text);

        std::size_t end = 0;
        if (text[end] == '-' || text[end] == '+')
            ++end;
        bool seenPoint = false;
        // A second point ends the number, so "1.2.3" reads as 1.2.
        while (end < text.size() && (isDigit (text[end]) || (text[end] == '.' && ! seenPoint)))
        {
            seenPoint = seenPoint || text[end] == '.';
            ++end;
        }

        // A leading "+" is only a sign; the old reader would have counted it as a digit.
        const bool plus = text[0] == '+';
        // A minus stays in the text because accumulate handles it at index 0.
        return accumulate (text.substr (plus ? 1 : 0, end - (plus ? 1 : 0)));
    }

    int parseLeadingInt (std::string_view text) noexcept
    {
        std::size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;

        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negative = text[i++] == '-';

        std::int64_t value = 0;
        // One above the largest int, so that -2147483648 stays reachable. Clamping at every digit
        // also keeps value * 10 far inside 64 bits, however long the text.
        constexpr std::int64_t limit = std::int64_t (std::numeric_limits<int>::max()) + 1;
        for (; i < text.size() && isDigit (text[i]); ++i)
            value = std::min (limit, value * 10 + (text[i] - '0'));

        if (negative)
            return int (-value);
        return int (std::min<std::int64_t> (value, std::numeric_limits<int>::max()));
    }

    double parseLeadingDouble (std::string_view text) noexcept
    {
        std::size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;
        // from_chars rejects a leading plus, so it is skipped here. In "+-5" it stays, which makes
        // the parse fail and give 0 instead of -5.
        if (i < text.size() && text[i] == '+' && (i + 1 >= text.size() || text[i + 1] != '-'))
            ++i;

        const char* first = text.data() + i;
        const char* last = text.data() + text.size();
        double value = 0.0;
        const auto result = std::from_chars (first, last, value, std::chars_format::general);

        if (result.ec == std::errc::result_out_of_range)
            return (first != last && *first == '-') ? -HUGE_VAL : HUGE_VAL;
        if (result.ec != std::errc())
            return 0.0;
        return value;
    }

    std::string formatSixDecimals (double value)
    {
        // The largest double needs 309 digits before the point; sign, point and six decimals make
        // 317.
        char text[400];
        const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, 6);
        if (result.ec != std::errc())
            return "0.000000";
        // to_chars writes no terminating zero, so result.ptr marks the end.
        return std::string (text, result.ptr);
    }
}
