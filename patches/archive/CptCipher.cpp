/*
 * Enciphers and deciphers byte buffers in place with XTEA, under four key words derived from a
 * seed. The byte functions cut a buffer into units; forEachUnit loads each as two big-endian
 * halves, hands them to the unit function and stores the result. No unit depends on another and
 * nothing is kept between calls, so a buffer may be processed in unit-aligned pieces.
 */
#include "patches/archive/CptCipher.h"

namespace tessel::tsl::cipher
{
namespace
{
    constexpr uint32_t delta = 0x9E3779B9u;
    constexpr int cycles = 32;

    uint32_t loadBigEndian (const uint8_t* p)
    {
        return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | uint32_t (p[3]);
    }

    void storeBigEndian (uint8_t* p, uint32_t v)
    {
        p[0] = uint8_t (v >> 24);
        p[1] = uint8_t (v >> 16);
        p[2] = uint8_t (v >> 8);
        p[3] = uint8_t (v);
    }

    template <typename UnitFunction>
    void forEachUnit (uint8_t* bytes, size_t numBytes, const Key& key, UnitFunction&& function)
    {
        // With 20 bytes, units start at 0 and 8, and bytes 16 to 19 stay as they are.
        for (size_t i = 0; i + unitSize <= numBytes; i += unitSize)
        {
            auto v0 = loadBigEndian (bytes + i);
            auto v1 = loadBigEndian (bytes + i + 4);
            function (v0, v1, key);
            storeBigEndian (bytes + i, v0);
            storeBigEndian (bytes + i + 4, v1);
        }
    }
}

Key deriveKey (uint32_t seed)
{
    // A Weyl sequence from the seed, each step mixed by a 32-bit avalanche finaliser, so
    // neighbouring seeds give unrelated keys.
    Key key {};
    uint32_t state = seed ^ 0x5A3C96E1u;
    for (auto& word : key)
    {
        state += 0x9E3779B9u;
        uint32_t z = state;
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        word = z ^ (z >> 16);
    }
    return key;
}

void decipherUnit (uint32_t& v0, uint32_t& v1, const Key& key)
{
    // Deciphering starts from the sum that enciphering ends with; the product wraps to 0xC6EF3720.
    uint32_t sum = delta * uint32_t (cycles);
    for (int i = 0; i < cycles; ++i)
    {
        // The steps of encipherUnit are undone last one first: v1 is restored while v0 still holds
        // the value that was mixed into it.
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= delta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
}

void encipherUnit (uint32_t& v0, uint32_t& v1, const Key& key)
{
    uint32_t sum = 0;
    for (int i = 0; i < cycles; ++i)
    {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += delta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
}

void decipherBytes (uint8_t* bytes, size_t numBytes, const Key& key)
{
    forEachUnit (bytes, numBytes, key, decipherUnit);
}

void encipherBytes (uint8_t* bytes, size_t numBytes, const Key& key)
{
    forEachUnit (bytes, numBytes, key, encipherUnit);
}
}
