#pragma once

// The payload that a legacy container reader copies out of a file: a byte block and the
// number of its bytes that belong to the payload. Second-version payloads are zlib
// streams of XML text; first-version payloads are bank images of Version1Patch records.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessel::legacy
{
    class PatchDataBuffer
    {
    public:
        PatchDataBuffer() = default;
        PatchDataBuffer (PatchDataBuffer&&) noexcept = default;
        PatchDataBuffer& operator= (PatchDataBuffer&&) noexcept = default;

        // Frees any previous block and allocates n zeroed bytes; the size becomes n.
        // Fails (leaving the buffer empty) when n does not fit the 32-bit size or the
        // memory cannot be had.
        bool allocate (std::size_t n) noexcept;

        // Allocates a bank image: 37 records, each the name "Empty" and 120 zero values.
        bool allocateBankImage() noexcept;

        void free() noexcept;

        std::uint8_t* data() noexcept { return block.get(); }
        const std::uint8_t* data() const noexcept { return block.get(); }
        std::uint32_t size() const noexcept { return payloadSize; }

        // Shrinks the payload to n bytes of the allocated block (never grows it).
        void setSize (std::uint32_t n) noexcept;

        // Decodes the whole payload as a zlib stream and returns the text up to its first
        // zero byte. Decoding stops at the end of the stream (trailing bytes are ignored);
        // a damaged stream gives what was decoded before the damage. A text that would
        // grow beyond maxTextBytes is refused (empty result): a few hundred bytes of zlib
        // data can otherwise expand into gigabytes.
        std::string inflateToString (std::size_t maxTextBytes) const;

    private:
        std::unique_ptr<std::uint8_t[]> block;
        std::uint32_t payloadSize = 0;
        std::uint32_t capacity = 0;
    };
}
