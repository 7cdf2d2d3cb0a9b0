#pragma once

// The block cipher of the data archive and the key it is used with.
//
// Everything after the archive's 4096-byte header block may be enciphered with XTEA
// (32 cycles, decipher direction when reading) in independent 8-byte units, each unit's
// two 32-bit halves stored big-endian. The key comes from the 32-bit seed in the header
// through deriveKey below; our packer and our reader both call it, so an archive built
// here always reads back here.
//
// This only keeps our bundled skin images from being browsed casually. It protects
// nothing: the seed sits in the clear in the archive and the derivation is in this file.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessel::tsl::cipher
{
    using Key = std::array<uint32_t, 4>;

    inline constexpr size_t blockSize = 4096;
    inline constexpr size_t unitSize = 8;

    // The four key words for a seed. Fixed for the archive format: changing it makes
    // every enciphered archive unreadable.
    Key deriveKey (uint32_t seed);

    // One 8-byte unit as two 32-bit halves (already converted from big-endian).
    void decipherUnit (uint32_t& v0, uint32_t& v1, const Key& key);
    void encipherUnit (uint32_t& v0, uint32_t& v1, const Key& key);

    // Every whole 8-byte unit in the bytes, in place; a trailing partial unit is left alone.
    void decipherBytes (uint8_t* bytes, size_t numBytes, const Key& key);
    void encipherBytes (uint8_t* bytes, size_t numBytes, const Key& key);
}
