#pragma once

// Number reading and writing of the legacy import. Everything here is independent of
// the process locale: old patch files always use "." as the decimal point, whatever
// language the user's system speaks.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel::legacy
{
    // The old parameter classes' decimal reader. A text that begins with a number (an
    // optional sign, digits and at most one ".") is read as that number and the rest is
    // ignored. Any other text is read the old way, character by character, each
    // character adding its code's distance from '0' as if it were a digit; the empty
    // text is 0.
    float parseParameterNumber (std::string_view text) noexcept;

    // The leading integer of a text the way the C library's atoi reads it (leading
    // white space, an optional sign, digits), saturated to the int range; 0 when the
    // text has no leading digits.
    int parseLeadingInt (std::string_view text) noexcept;

    // The leading decimal number of a text the way the C library's atof reads it in the
    // C locale; 0 when there is none.
    double parseLeadingDouble (std::string_view text) noexcept;

    // The printf "%f" text of a number (six decimals) in the C locale.
    std::string formatSixDecimals (double value);
}
