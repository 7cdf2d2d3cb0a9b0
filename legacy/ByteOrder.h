#pragma once

// Byte-order helpers of the old preset containers. Their four-character codes are
// compared as the four bytes that stand in the file; numbers are decoded explicitly
// from either byte order, so nothing here depends on the machine's own order.

#include <cstdint>
#include <cstring>

namespace tessel::legacy
{
    // The four bytes of a code such as "CcnK" as a big-endian word.
    constexpr std::uint32_t fourCC (const char (&code)[5]) noexcept
    {
        return (std::uint32_t (std::uint8_t (code[0])) << 24) | (std::uint32_t (std::uint8_t (code[1])) << 16)
             | (std::uint32_t (std::uint8_t (code[2])) << 8) | std::uint32_t (std::uint8_t (code[3]));
    }

    inline std::uint32_t readBigEndian32 (const std::uint8_t* p) noexcept
    {
        return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | std::uint32_t (p[3]);
    }

    inline std::uint32_t readLittleEndian32 (const std::uint8_t* p) noexcept
    {
        return (std::uint32_t (p[3]) << 24) | (std::uint32_t (p[2]) << 16) | (std::uint32_t (p[1]) << 8) | std::uint32_t (p[0]);
    }

    inline float floatFromBits (std::uint32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    inline std::uint32_t bitsFromFloat (float f) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits;
    }
}
