#pragma once

// A read-only input stream with big-endian number readers, as the archive's entries
// are read. Positions and sizes are 32-bit: an archive never exceeds 4 GB.

#include <cstdint>

namespace tessel::tsl
{
    class Input
    {
    public:
        virtual ~Input() = default;

        // Copies up to count bytes from the current position and advances past them;
        // returns how many were copied (0 at or after the end).
        virtual int read (void* buffer, int count) = 0;

        // Copies bytes until length bytes are copied or a newline has been copied; see the
        // implementation for how the text is terminated. Returns the bytes copied.
        virtual int readLine (char* buffer, int length) = 0;

        // Built on read. Bytes that cannot be read count as zero, never as leftovers.
        virtual uint16_t readUInt16BE();
        virtual uint32_t readUInt32BE();
        virtual uint8_t readByte();

        virtual void write (const void* data, int count) = 0;

        // mode 0: from the start; 1: from the current position; 2: back from the end.
        virtual void seek (int64_t offset, int mode) = 0;
        virtual uint32_t getPosition() const = 0;
        virtual bool isExhausted() const = 0;
        virtual void close() = 0;
        virtual uint32_t getSize() const = 0;
    };
}
