/*
 * Holds the 256 signed bytes that tessel::BaseWaveforms::generate writes for types 0 to 9 to fixed
 * values. Types 0 to 8 are probed at chosen indices and some also for symmetry or equality, while
 * type 9 is pinned by a checksum. Types outside that range must be refused.
 */
#include "engine/oscillators/BaseWaveforms.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> bytesOf (int type)
{
    std::int8_t b[256] {};
    EXPECT_TRUE (tessel::BaseWaveforms::generate (type, b));
    return std::vector<int> (b, b + 256);
}

// The second half, read backwards, must be -1 - b of the first. In type 2, byte 0 is -128 and byte
// 255 is -1 - (-128) = 127; a plain negation would give 128, which no signed byte holds.
bool isMirrored (const std::vector<int>& b)
{
    for (int j = 0; j < 128; ++j)
        if (b[(size_t) (255 - j)] != -1 - b[(size_t) j])
            return false;
    return true;
}
}

TEST (BaseWaveforms, Bytes)
{
    struct Probe { int type, index, value; };
    const Probe probes[] = {
        { 0, 0, 0 }, { 0, 63, 126 }, { 0, 64, 126 }, { 0, 127, 0 }, { 0, 128, -1 }, { 0, 191, -127 }, { 0, 255, -1 },
        { 1, 0, -128 }, { 1, 128, 0 }, { 1, 255, 127 },
        { 3, 0, -128 }, { 3, 255, 127 }, { 4, 77, -51 },
        { 2, 0, -128 }, { 2, 127, -128 }, { 2, 128, 127 }, { 2, 255, 127 },
        { 5, 0, -126 }, { 5, 3, -126 }, { 5, 4, -84 }, { 5, 124, 84 }, { 5, 255, 125 },
        { 6, 0, 0 }, { 6, 1, 3 }, { 6, 42, 126 }, { 6, 43, -126 }, { 6, 44, -120 }, { 6, 255, -1 },
        { 7, 0, -128 }, { 7, 127, -128 }, { 7, 128, 127 }, { 7, 191, 127 }, { 7, 192, -128 }, { 7, 251, 127 }, { 7, 252, -128 },
        { 7, 253, -128 }, { 7, 254, 127 }, { 7, 255, -128 },
        { 8, 0, -128 }, { 8, 15, -128 }, { 8, 16, 127 }, { 8, 31, 127 }, { 8, 32, 0 }, { 8, 127, 0 },
        { 8, 128, -1 }, { 8, 224, -128 }, { 8, 240, 127 },
    };

    for (const auto& p : probes)
        EXPECT_EQ (bytesOf (p.type)[(size_t) p.index], p.value) << "type " << p.type << " byte " << p.index;

    // Harpsichord climbs by 3 for 43 bytes before its first wrap.
    const auto harpsichord = bytesOf (6);
    // 3 × 42 = 126 is the last multiple that fits a signed byte.
    for (int j = 0; j < 43; ++j)
        EXPECT_EQ (harpsichord[(size_t) j], 3 * j);

    for (int type : { 0, 2, 5, 6, 8 })
        EXPECT_TRUE (isMirrored (bytesOf (type))) << type;
    EXPECT_EQ (bytesOf (1), bytesOf (3));
    EXPECT_EQ (bytesOf (1), bytesOf (4));
}

TEST (BaseWaveforms, GrittyIsOurFixedIrregularTable)
{
    const auto gritty = bytesOf (9);
    EXPECT_FALSE (isMirrored (gritty));

    // Pinned: the table is data and must never drift.
    long weighted = 0;
    // Weighting by position makes two swapped bytes change the sum, which a plain sum would miss.
    for (int i = 0; i < 256; ++i)
        weighted += (long) gritty[(size_t) i] * (i + 1);
    EXPECT_EQ (gritty[0], -61);
    EXPECT_EQ (gritty[255], 110);
    EXPECT_EQ (weighted, 635728L);

    std::int8_t untouched[256];
    for (int i = 0; i < 256; ++i)
        untouched[i] = (std::int8_t) i;
    EXPECT_FALSE (tessel::BaseWaveforms::generate (10, untouched));
    EXPECT_FALSE (tessel::BaseWaveforms::generate (-1, untouched));
    EXPECT_EQ (untouched[200], (std::int8_t) 200);
}
