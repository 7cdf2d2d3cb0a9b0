#pragma once

// One value tree per file, in the framework's binary tree format inside a zlib stream.
// The user settings, MIDI mappings, metadata library, table files and collections all
// use this pair, so it fixes their format and the rules for missing files.
//
// Reading is bounded by what the file's kind can hold. A few kilobytes of zlib stream can
// inflate to millions of empty trees, each costing far more memory than its four bytes,
// so a count of bytes alone does not bound the cost: every reader says which kind of file
// it reads (TreeLimits below), and a tree over any of its limits is refused whole, before
// a single node of it is built.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel
{
    // What one file may hold. Each kind's numbers are its largest honest tree with wide
    // room above it; a tree beyond them is not one the product wrote.
    struct TreeLimits
    {
        juce::int64 maxBytes;       // the inflated tree stream
        int maxNodes;               // trees, the root included
        int maxProperties;          // in the whole tree; each array element counts as one
        int maxPropertiesPerNode;
        int maxDepth;               // the root is at depth 0, its children at 1
        int maxStringBytes;         // a type, a name, a text or a binary value
    };

    namespace treeLimits
    {
        // The user settings file: "user" with the settings, "UPB_Props" (six small
        // children, 128 program-change slots, one "Dir" property per patch folder) and
        // "MIDICC" (one mapping per parameter, about 250): about 400 trees, depth 3.
        // Room for 4,096 folders and 10,000 mappings.
        inline constexpr TreeLimits settings { 16 << 20, 16384, 65536, 4096, 8, 64 << 10 };

        // A mapping layout: "MIDICC" with one "MAPPING" (two properties) per parameter.
        inline constexpr TreeLimits mappingLayout { 1 << 20, 8192, 32768, 64, 4, 64 << 10 };

        // A table file: "Table" with at most 256 key sources; a line source holds at
        // most 258 points of three numbers; a wave source's data is 2,048 bytes
        // (2,732 as Base64 text). The largest: 66,305 trees and about 200,000
        // properties in 3.5 MB.
        inline constexpr TreeLimits table { 16 << 20, 131072, 524288, 64, 8, 64 << 10 };

        // The metadata library: "MD_LIB" with one flat entry per patch (about 20
        // properties in 550 bytes: the metadata, the path, the tags, the macro labels).
        // Room for 262,143 entries of 32 properties and 1 KB on average, above the
        // largest patch collections in use (200,000 files); the scan keeps no more.
        inline constexpr TreeLimits library { 256 << 20, 262144, 8388608, 256, 4, 64 << 10 };

        // A collection: "TESSEL_COLLECTION" with one whole patch per child. A factory
        // patch is about 280 trees and 630 properties; the largest patch a user can make
        // (every table full) 134,000 trees and 400,000 properties, depth 5. Room for
        // 3,700 patches like the factory ones, or seven of the largest.
        inline constexpr TreeLimits collection { 256 << 20, 1048576, 2097152, 256, 16, 64 << 10 };
    }

    // The largest file read for a kind: deflate never grows data by more than its 5-byte
    // header per 64 KB stored block, so a larger file cannot hold a tree within the limit.
    constexpr juce::int64 maxCompressedFileBytes (const TreeLimits& limits)
    {
        return limits.maxBytes + limits.maxBytes / 1024;
    }

    // The largest file of any kind.
    constexpr juce::int64 maxCompressedTreeFileBytes = maxCompressedFileBytes (treeLimits::collection);

    // The tree stored in the file, or an invalid tree on any failure (empty path, missing
    // file, a folder, anything but a regular file, a file too large for its kind,
    // unreadable, not a zlib stream, not a tree, a tree beyond the limits). Never blocks
    // on a FIFO; never throws. The product's readers name their kind; without one the
    // widest kind's limits hold.
    juce::ValueTree loadGzippedValueTree (const juce::File& file, const TreeLimits& limits = treeLimits::collection);

    // The same for a file's whole content already in memory (a file read once to be both
    // checked and copied).
    juce::ValueTree loadGzippedValueTree (const juce::MemoryBlock& fileContent,
                                          const TreeLimits& limits = treeLimits::collection);

    // Writes the tree, creating missing parent folders. The file is replaced atomically:
    // a failure leaves the previous file untouched and returns false.
    bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file);
}
