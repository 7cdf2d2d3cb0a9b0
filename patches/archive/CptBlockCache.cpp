/*
 * Keeps one block of a file in memory and reads, and if asked deciphers, another when the block
 * number changes. Only that number decides a hit, so one cache must stay with one file, base
 * offset and key.
 */
#include "patches/archive/CptBlockCache.h"

#include <cstring>

namespace tessel::tsl
{
int CptBlockCache::load (std::FILE* file, int64_t block, uint64_t fileOffset, const cipher::Key* key)
{
    if (cachedBlock == block)
        return 0;

    clear();
    if (const int result = ::fseeko (file, static_cast<off_t> (fileOffset), SEEK_SET); result != 0)
        return result;

    size_t got = std::fread (bytes.data(), 1, bytes.size(), file);
    std::memset (bytes.data() + got, 0, bytes.size() - got);

    if (key != nullptr)
    {
        // A partial unit cannot be deciphered, so it does not count as data.
        got -= got % cipher::unitSize;
        cipher::decipherBytes (bytes.data(), bytes.size(), *key);
    }

    // A short read still returns 0; callers notice it through the valid byte count.
    valid = got;
    cachedBlock = block;
    return 0;
}
}
