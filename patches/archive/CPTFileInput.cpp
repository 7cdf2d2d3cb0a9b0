/*
 * Serves one archive entry as a byte stream. read turns the position into a block number, has the
 * cache load that block and copies from it; readLine is built on read, and seek only moves the
 * position that the next read starts from. Blocks are counted from the entry's own offset, not
 * from the start of the archive.
 */
#include "patches/archive/CPTFileInput.h"
#include "platform/RegularFileReader.h"

#include <algorithm>
#include <cstring>

namespace tessel::tsl
{
CPTFileInput::CPTFileInput (const juce::String& path, uint64_t offset, uint32_t size,
                            const cipher::Key& entryKey, bool isEnciphered)
    : archivePath (path), entryOffset (offset), entrySize (size), key (entryKey), enciphered (isEnciphered)
{
    file.reset (platform::openRegularStdioFile (juce::File (archivePath), maxArchiveBytes));
    if (file == nullptr)
        throw Exception (cpt::textCannotOpen, cpt::streamSource, cpt::lineStreamOpen, cpt::codeCannotOpen);
}

CPTFileInput::~CPTFileInput() = default;

int CPTFileInput::read (void* buffer, int count)
{
    if (file == nullptr || buffer == nullptr || count <= 0 || position >= entrySize)
        return 0;

    auto* out = static_cast<uint8_t*> (buffer);
    // The test above ensures position is below entrySize, so this subtraction cannot wrap even
    // after a seek past the end.
    uint32_t remaining = std::min (static_cast<uint32_t> (count), entrySize - position);
    int copied = 0;

    while (remaining > 0)
    {
        // With 4096-byte blocks, position 5000 gives block 1 and within 904, and the block is
        // loaded from entryOffset + 4096.
        const int64_t block = position / cipher::blockSize;
        const size_t within = position % cipher::blockSize;

        if (const int result = cache.load (file.get(), block, entryOffset + uint64_t (block) * cipher::blockSize,
                                           enciphered ? &key : nullptr);
            result != 0)
            throw Exception (cpt::textEntrySeek, cpt::streamSource, cpt::lineStreamSeek, result);

        // Leaving here also keeps the subtraction below from wrapping to a huge size.
        if (within >= cache.validBytes())
            break;   // the archive ends inside this entry

        const auto n = static_cast<uint32_t> (std::min<size_t> (remaining, cache.validBytes() - within));
        std::memcpy (out + copied, cache.data() + within, n);
        position += n;
        remaining -= n;
        copied += static_cast<int> (n);
    }

    return copied;
}

int CPTFileInput::readLine (char* buffer, int length)
{
    if (buffer == nullptr || length <= 0)
        return 0;

    int copied = 0;
    while (copied < length)
    {
        // Reading single bytes costs little, because the cache returns at once while the block
        // stays the same.
        char c = 0;
        if (read (&c, 1) != 1)
            break;
        buffer[copied++] = c;
        if (c == '\n')
            break;
    }

    // With length 8 and "ab\n" read, zeros go to buffer[3] and buffer[7], and 3 is returned.
    if (copied < length)
        buffer[copied] = 0;
    buffer[length - 1] = 0;
    return copied;
}

void CPTFileInput::write (const void*, int)
{
    throw Exception (cpt::textUnimplemented, cpt::streamSource, cpt::lineUnimplemented, cpt::codeInvalid);
}

void CPTFileInput::seek (int64_t offset, int mode)
{
    // Positions wrap as 32-bit numbers; anything past the end simply reads nothing.
    const auto delta = static_cast<uint32_t> (offset);
    // Mode 1 with offset -4 adds 0xFFFFFFFC, which wraps to four bytes back. Mode 2 subtracts, so
    // offset 10 in a 100-byte entry gives position 90.
    switch (mode)
    {
        case 0: position = delta; break;
        case 1: position += delta; break;
        case 2: position = entrySize - delta; break;
        default: break;
    }
}

void CPTFileInput::close()
{
    file.reset();
    cache.clear();
    position = 0;
}
}
