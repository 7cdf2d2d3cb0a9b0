#pragma once

// One entry of the data archive as a stream. Each stream opens its own handle on the
// archive and keeps its own block cache, so several streams and the archive object read
// independently. One thread at a time.

#include "patches/archive/CptBlockCache.h"
#include "patches/archive/Input.h"
#include "patches/archive/TslException.h"

namespace tessel::tsl
{
    // Entries are placed by 32-bit offsets and sizes, so no archive reaches past 8 GB;
    // anything larger (or anything but a regular file) is not opened.
    constexpr std::int64_t maxArchiveBytes = std::int64_t (2) * 0xFFFFFFFFLL;

    class CPTFileInput : public Input
    {
    public:
        // Throws Exception ("Couldn't open file") when the archive cannot be opened.
        CPTFileInput (const juce::String& archivePath, uint64_t entryOffset, uint32_t entrySize,
                      const cipher::Key& key, bool enciphered);
        ~CPTFileInput() override;

        // Stops early (returns fewer bytes) when the archive ends before the entry does.
        // After close, reads return 0.
        int read (void* buffer, int count) override;

        // Stops after a newline, after length bytes, or at the entry's end. A zero is
        // stored behind the copied bytes when there is room, and always in the buffer's
        // last byte. A length of 0 writes nothing.
        int readLine (char* buffer, int length) override;

        void write (const void* data, int count) override;   // throws "Unimplemented"

        // No bounds are tested: a position at or past the end reads nothing.
        void seek (int64_t offset, int mode) override;
        uint32_t getPosition() const override   { return position; }
        bool isExhausted() const override       { return position >= entrySize; }
        void close() override;
        uint32_t getSize() const override       { return entrySize; }

    private:
        juce::String archivePath;
        uint64_t entryOffset = 0;
        uint32_t entrySize = 0;
        cipher::Key key {};
        uint32_t position = 0;
        CFileHandle file;
        CptBlockCache cache;
        bool enciphered = false;
    };
}
