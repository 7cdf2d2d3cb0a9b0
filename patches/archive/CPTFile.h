#pragma once

// The read-only data archive that holds the skin images ("data.cpt5").
//
// Layout (little-endian header and index fields):
//   0      u8 cipher flag (1 = every block from 4096 on is enciphered), u32 key seed at 1;
//          the rest of this 4096-byte header block is unused and never enciphered
//   4096   u32 magic 0xF00B04FF, u16 major, u16 minor (major + minor x 0.01 must be 5.0),
//          u32 header word, "INFO", u32 n, n bytes of info text,
//          "IDX!", u32 (unused), u32 count, then count index entries:
//          u16 type (1 = folder), u32 name length, name, u32 offset, u32 size, u32 id, u32 parent id
//   Entry data: size bytes at offset; when enciphered, in 4096-byte blocks counted from
//   the entry's own offset.
//
// The archive is read through a one-block cache. The index is held in memory; every
// count, length, offset and size in it is checked against the file size while it is
// read, so a truncated or damaged archive is refused instead of read past its end.
// One thread at a time.

#include "patches/archive/CPTFileInput.h"
#include "patches/archive/FileSystemProvider.h"

#include <vector>

namespace tessel::tsl
{
    class CPTFile : public FileSystemProvider
    {
    public:
        struct Entry
        {
            juce::String name;      // full path inside the archive, "/" between parts
            uint64_t offset = 0;
            uint32_t size = 0;
            bool isFolder = false;
            uint32_t id = 0;
            uint32_t parentId = 0;
        };

        // Opens, validates and indexes the archive; throws Exception on any failure.
        explicit CPTFile (const juce::File& archive);
        ~CPTFile() override;

        bool isDirectory (const juce::String& path) const override;
        bool exists (const juce::String& path) const override;
        void listDirectory (const juce::String& path, juce::StringArray& names) const override;
        std::unique_ptr<Input> createInputStream (const juce::String& path) const override;

        // As createInputStream, but nothing when the archive file has gone meanwhile.
        std::unique_ptr<CPTFileInput> createInputStreamIfArchiveExists (const juce::String& path) const;

        // Copies the entry once to <private temp>/<module>/<path without extension>.tessel
        // and returns that file; an existing copy is returned unchanged unless the archive
        // is newer than it (then the entry is copied again). Returns the empty
        // file when there is no such entry, or when the copy could not be made (a line on
        // the standard error stream says why).
        juce::File extractToTempFile (const juce::String& path) const;

        const std::vector<Entry>& getEntries() const noexcept { return entries; }
        const juce::String& getInfo() const noexcept         { return info; }

    private:
        void readBytes (void* destination, size_t count);
        uint16_t readUInt16();
        uint32_t readUInt32();
        juce::String readText (uint32_t length);
        void requireWithinFile (uint64_t end) const;
        [[noreturn]] void throwInvalid (int32_t line) const;
        const Entry* findEntry (const juce::String& path) const;

        uint32_t headerWord = 0;
        uint32_t infoLength = 0;
        juce::String info;
        float version = 0.0f;
        juce::String archivePath;
        bool enciphered = false;
        uint32_t keySeed = 0;
        cipher::Key key {};
        CFileHandle file;
        uint64_t fileSize = 0;
        std::vector<Entry> entries;
        CptBlockCache cache;
        uint32_t position = 0;
        juce::File archiveFile;
    };
}
