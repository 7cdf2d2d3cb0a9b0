#pragma once

// Builds data archives in the layout CPTFile reads: a 4096-byte header block, the index
// from 4096 on, then every file entry at a 4096-byte boundary, padded to a whole number
// of blocks, so that archive blocks and entry blocks coincide and an enciphered archive
// deciphers block by block. Folders are entries of their own, with ids and parent ids
// (top-level entries have parent id 0, the archive root, which has no entry).
//
// Used by the packing tool and by the tests, so both build archives the same way.

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace tessel::tsl
{
    class CptWriter
    {
    public:
        void setInfo (const juce::String& text)     { info = text; }
        void encipherWithSeed (uint32_t seed)       { keySeed = seed; }

        // Paths use "/" between parts, without a leading "/", and no part may be empty,
        // "." or "..". Missing parent folders are added first, in order.
        juce::Result addFolder (const juce::String& path);
        juce::Result addFile (const juce::String& path, const void* data, size_t size);

        // Adds every folder and file below the folder, children in byte order of their
        // names, each folder right before its contents.
        juce::Result addFolderContents (const juce::File& folder);

        juce::Result build (juce::MemoryBlock& archive) const;

        // Writes through a temporary sibling, so a failed write leaves no partial archive.
        juce::Result writeTo (const juce::File& target) const;

    private:
        struct Item
        {
            juce::String name;
            bool isFolder = false;
            juce::MemoryBlock data;
            uint32_t parentId = 0;
        };

        juce::Result add (const juce::String& path, bool isFolder, const void* data, size_t size);
        juce::Result addChildren (const juce::File& folder, const juce::String& prefix);

        juce::String info;
        std::optional<uint32_t> keySeed;
        std::vector<Item> items;                       // id = index + 1
        std::map<juce::String, size_t> itemByName;
    };
}
