#pragma once

// The one 4096-byte block that an archive object or an entry stream keeps in memory.
//
// A block is read whole and deciphered whole. The cache remembers how many of its bytes
// really came from the file: a block that runs past the end of the file is short, and
// its missing bytes are zeros that readers must not hand out as data.

#include "patches/archive/CptCipher.h"

#include <array>
#include <cstdio>
#include <memory>

namespace tessel::tsl
{
    struct CFileCloser
    {
        void operator() (std::FILE* file) const { if (file != nullptr) std::fclose (file); }
    };
    using CFileHandle = std::unique_ptr<std::FILE, CFileCloser>;

    class CptBlockCache
    {
    public:
        // Loads block number `block` from the file offset given, unless it is already
        // cached; deciphers it with the key when one is given. Returns 0, or the
        // positioning call's error result when the file could not be positioned (the
        // cache is then empty).
        int load (std::FILE* file, int64_t block, uint64_t fileOffset, const cipher::Key* key);

        bool holds (int64_t block) const noexcept     { return cachedBlock == block; }
        const uint8_t* data() const noexcept          { return bytes.data(); }
        size_t validBytes() const noexcept            { return valid; }
        void clear() noexcept                         { cachedBlock = -1; valid = 0; }

    private:
        std::array<uint8_t, cipher::blockSize> bytes {};
        int64_t cachedBlock = -1;
        size_t valid = 0;
    };
}
