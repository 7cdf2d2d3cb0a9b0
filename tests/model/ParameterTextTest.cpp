/*
 * Checks the conversions between a parameter's numbers and its texts: reading typed text, rounding
 * to a format code's decimals, and writing integers and reals. The tests share no state; each
 * feeds literals to the functions and compares the result. Texts are written to a caller's buffer,
 * passed with its size including the terminator.
 */
#include "model/parameters/ParameterText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using namespace tessel::ParameterText;

TEST (ParameterText, NumberReader)
{
    // A letter in first place counts as its character code less that of '0': 'a' is 97 - 48 = 49,
    // and "oo" is 63 * 10 + 63 = 693, negated by the sign.
    struct Case { const char* text; float expected; };
    const Case cases[] = {
        { "", 0.0f },
        { "12.5", 12.5f },
        { "-12.5", -12.5f },
        { "+3", 3.0f },
        { ".5", 0.5f },
        { "440 Hz", 440.0f },        // a typed unit is ignored
        { "1a", 1.0f },              // the rest after a number is ignored
        { "1.2.3", 1.2f },           // one decimal point at most
        { "-oo", -693.0f },          // not a number: read digit by digit, far below any minimum
        { "a", 49.0f },
        { "-", 0.0f },
        { ".", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parseNumber (c.text), c.expected) << '"' << c.text << '"';
}

TEST (ParameterText, RoundingToDecimalsIsHalfAwayFromZeroWithoutNegativeZero)
{
    const auto d2 = FormatCode::parse ("d2");
    // 0.125 is exact in binary, so this is a true tie at 12.5 hundredths; rounding half to even
    // would give 0.12.
    EXPECT_FLOAT_EQ (roundToDecimals (0.125f, d2.scale, d2.quantum), 0.13f);
    EXPECT_FLOAT_EQ (roundToDecimals (-0.125f, d2.scale, d2.quantum), -0.13f);
    // -0.0f equals 0.0f, so an equality check would miss a leftover minus.
    EXPECT_FALSE (std::signbit (roundToDecimals (-0.004f, d2.scale, d2.quantum)));
    EXPECT_FALSE (std::signbit (roundToDecimals (0.0f, d2.scale, d2.quantum)));
    EXPECT_EQ (roundHalfAwayFromZero (127.5f), 128.0f);
    EXPECT_EQ (roundHalfAwayFromZero (-2.5f), -3.0f);
}

TEST (ParameterText, IntegerTexts)
{
    char buffer[20];
    intToText (-1200, buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "-1200");
    intToText (99999999, buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "99999999");
    // Nine digits exceed the limit of 8 characters, whatever the buffer's size.
    intToText (100000000, buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "Huge!");
    intToText (-123456789, buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "-1234567");   // cut to 8 characters

    EXPECT_EQ (readInteger ("42 ms"), 42);
    EXPECT_EQ (readInteger ("x"), 0);
    EXPECT_EQ (readInteger ("99999999999999999999"), 2147483647L);
}

TEST (ParameterText, FormatCodes)
{
    struct Case { const char* code; int decimals; const char* text; const char* precise; };
    const Case cases[] = {
        { "d0", 0, "%.0f", "%.2f" },
        { "d1", 1, "%.1f", "%.3f" },
        { "d2", 2, "%.2f", "%.4f" },
        { "d3", 3, "%.3f", "%.5f" },
        { "d4", 4, "%.4f", "%.6f" },
    };

    for (const auto& c : cases)
    {
        const auto f = FormatCode::parse (c.code);
        EXPECT_EQ (f.decimals, c.decimals);
        EXPECT_STREQ (f.textFormat, c.text);
        EXPECT_STREQ (f.preciseFormat, c.precise);
        EXPECT_FLOAT_EQ (f.scale * f.quantum, 1.0f);
    }
}

TEST (ParameterText, FormattingIgnoresTheProcessLocale)
{
    // Hosts may switch the process to a locale with a decimal comma; stored texts must not
    // change with it.
    const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    // setlocale returns null and changes nothing if a locale is missing; only then is the second
    // tried.
    const bool switched = std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr
                       || std::setlocale (LC_NUMERIC, "fr_FR.UTF-8") != nullptr;

    char buffer[20];
    formatC (buffer, sizeof buffer, "%.2f", 1.5);
    // Restored before the checks and the skip, so later tests run in the original locale.
    std::setlocale (LC_NUMERIC, previous.c_str());

    EXPECT_STREQ (buffer, "1.50");
    if (! switched)
        GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST (ParameterText, CopyingCutsToTheBuffer)
{
    char small[6];
    // Five characters and the terminator fill the buffer; the limit of 100 would matter only if it
    // were smaller, like the 2 below.
    copyText (small, sizeof small, "LFO Table 1 Pos Source", 100);
    EXPECT_STREQ (small, "LFO T");
    copyText (small, sizeof small, "abc", 2);
    EXPECT_STREQ (small, "ab");
}
