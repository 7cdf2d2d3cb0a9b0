/*
 * Owns one payload as a zeroed block, with a capacity set by allocation and a payload size that
 * moves within it. Container readers allocate and fill the block; a compressed payload is then
 * inflated from it in pieces, with the text length checked as it grows.
 */
#include "legacy/PatchDataBuffer.h"

#include "legacy/Version1Patch.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>
#include <new>

namespace tessel::legacy
{
    bool PatchDataBuffer::allocate (std::size_t n) noexcept
    {
        free();
        if (n > std::numeric_limits<std::uint32_t>::max())
            return false;

        // At least one byte is allocated, so data() is not null after a successful allocate (0),
        // while size() still gives 0.
        block.reset (new (std::nothrow) std::uint8_t[n == 0 ? 1 : n]);
        if (block == nullptr)
            return false;

        std::memset (block.get(), 0, n == 0 ? 1 : n);
        payloadSize = capacity = std::uint32_t (n);
        return true;
    }

    bool PatchDataBuffer::allocateBankImage() noexcept
    {
        if (! allocate (Version1Patch::bankImageBytes))
            return false;

        const Version1Patch empty;
        for (int i = 0; i < Version1Patch::bankRecords; ++i)
            empty.copyToSlot (block.get(), i);
        return true;
    }

    void PatchDataBuffer::free() noexcept
    {
        block.reset();
        payloadSize = capacity = 0;
    }

    void PatchDataBuffer::setSize (std::uint32_t n) noexcept
    {
        // The limit is the capacity: in a block of 100 bytes, asking for 200 gives 100.
        payloadSize = std::min (n, capacity);
    }

    std::string PatchDataBuffer::inflateToString (std::size_t maxTextBytes) const
    {
        if (block == nullptr || payloadSize == 0)
            return {};

        // The stream reads the block in place without copying it.
        juce::MemoryInputStream compressed (block.get(), payloadSize, false);
        juce::GZIPDecompressorInputStream inflater (&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat);

        std::string text;
        char chunk[8192];
        for (;;)
        {
            const int got = inflater.read (chunk, int (sizeof (chunk)));
            if (got <= 0)
                break;
            // Tested before appending, so the text never exceeds the limit, not even by one chunk.
            if (text.size() + std::size_t (got) > maxTextBytes)
                return {};
            text.append (chunk, std::size_t (got));
        }

        // The text ends at its first zero byte, as a framework string read from the data would.
        const auto zero = text.find ('\0');
        if (zero != std::string::npos)
            text.resize (zero);
        return text;
    }
}
