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
//
// Names are bounded as well as counts: every distinct type and property name becomes a
// juce::Identifier in the framework's sorted pool of strings, one insertion each, so half
// a million invented names in a megabyte cost half a minute, and long names that differ
// only at their end make each insertion compare them whole. The product's files use a few
// dozen short names; each kind allows its largest honest count with wide room, names are
// at most 256 bytes, and they are counted before any identifier is made.

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

#include <algorithm>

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
        int maxDepth;               // the root is at depth 0, its children at 1; a property's
                                    // value is at its node's depth, an array's elements one deeper
        int maxStringBytes;         // a type, a name, a text or a binary value
        int maxNames = 16384;       // distinct types and property names in the whole tree
                                    // (the library's: its metadata keys, "types0".. and
                                    // "timbres0".. per tag position and the macro labels,
                                    // at most about 600, with room for unknown keys)
        int maxNameBytes = 256;     // a type or a property name; the product's are under 40
    };

    namespace treeLimits
    {
        // The user settings file: "user" with the settings, "UPB_Props" (six small
        // children, 128 program-change slots, one "Dir" property per patch folder) and
        // "MIDICC" (one mapping per parameter, about 250): about 400 trees, depth 3.
        // Room for 4,096 folders and 10,000 mappings. Names: about 60, one "Dir0".. per
        // folder and one "Slot0".. per program-change slot; room for all 4,096 folders.
        inline constexpr TreeLimits settings { 16 << 20, 16384, 65536, 4096, 8, 64 << 10, 8192 };

        // A mapping layout: "MIDICC" with one "MAPPING" (two properties) per parameter.
        // Under ten names.
        inline constexpr TreeLimits mappingLayout { 1 << 20, 8192, 32768, 64, 4, 64 << 10, 1024 };

        // A table file: "Table" with at most 256 key sources; a line source holds at
        // most 258 points of three numbers; a wave source's data is 2,048 bytes
        // (2,732 as Base64 text). The largest: 66,305 trees and about 200,000
        // properties in 3.5 MB. About 15 names.
        inline constexpr TreeLimits table { 16 << 20, 131072, 524288, 64, 8, 64 << 10, 1024 };

        // The metadata library: "MD_LIB" with one flat entry per patch (about 20
        // properties in 550 bytes: the metadata, the path, the tags, the macro labels;
        // at most 142 and about 150 names). In memory a property costs about 90 bytes, so
        // the room is what a read can hold in about 200 MB: 2 million properties, some
        // 100,000 patches, up to 131,071 entries; the scan keeps no more and names what
        // it leaves out.
        inline constexpr TreeLimits library { 128 << 20, 131072, 2097152, 256, 4, 64 << 10, 2048 };

        // A collection: "TESSEL_COLLECTION" with one whole patch per child. A factory
        // patch is at most 280 trees, 630 properties and 38 KB (on average 230, 460 and
        // 22 KB); the largest patch a user can make (every table full) 134,000 trees,
        // 400,000 properties and 14 MB, depth 5. Room for 1,650 patches like the largest
        // factory ones (2,250 like the average), or two of the largest. In memory a tree
        // costs a few hundred bytes, so this room is what a read can hold in about 250 MB.
        // Names: about 45 in the product's patches, plus the metadata keys of patches from
        // elsewhere.
        inline constexpr TreeLimits collection { 64 << 20, 524288, 1048576, 256, 16, 64 << 10, 16384 };
    }

    // The largest file read for a kind: deflate never grows data by more than its 5-byte
    // header per 64 KB stored block, so a larger file cannot hold a tree within the limit.
    constexpr juce::int64 maxCompressedFileBytes (const TreeLimits& limits)
    {
        return limits.maxBytes + limits.maxBytes / 1024;
    }

    // The largest file of any kind.
    constexpr juce::int64 maxCompressedTreeFileBytes = std::max ({ maxCompressedFileBytes (treeLimits::settings),
                                                                   maxCompressedFileBytes (treeLimits::mappingLayout),
                                                                   maxCompressedFileBytes (treeLimits::table),
                                                                   maxCompressedFileBytes (treeLimits::library),
                                                                   maxCompressedFileBytes (treeLimits::collection) });

    // The tree stored in the file, or an invalid tree on any failure (empty path, missing
    // file, a folder, anything but a regular file, a file too large for its kind,
    // unreadable, not a zlib stream, not a tree, a tree beyond the limits). Never blocks
    // on a FIFO; never throws. The product's readers name their kind; without one a
    // collection's limits hold.
    juce::ValueTree loadGzippedValueTree (const juce::File& file, const TreeLimits& limits = treeLimits::collection);

    // The same for a file's whole content already in memory (a file read once to be both
    // checked and copied).
    juce::ValueTree loadGzippedValueTree (const juce::MemoryBlock& fileContent,
                                          const TreeLimits& limits = treeLimits::collection);

    // The same for a file's content in a stream of the caller's (read twice: it must be
    // able to go back to where it stands). A stream that ends early, as one told to stop
    // does, reads as nothing.
    juce::ValueTree loadGzippedValueTree (juce::InputStream& fileContent, const TreeLimits& limits);

    // The file's whole content for the tree, as saveGzippedValueTree writes it. With
    // `shouldStop`, asked now and then, an empty block when it said so (a large tree takes
    // a while: a writer that is told to stop ends within moments).
    juce::MemoryBlock encodeGzippedValueTree (const juce::ValueTree& tree, const std::function<bool()>& shouldStop = {});

    // Whether the reader of the kind reads the content back: the check of
    // loadGzippedValueTree, without building the tree.
    bool isReadableGzippedValueTree (const juce::MemoryBlock& fileContent, const TreeLimits& limits);

    // Writes the tree, creating missing parent folders, when the reader of its kind (the
    // limits; a collection's unless given) reads it back: a tree beyond them is refused,
    // with the reason when asked, and nothing is written. The file is replaced atomically:
    // a failure leaves the previous file untouched and returns false.
    bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file,
                               const TreeLimits& limits = treeLimits::collection, juce::String* failureReason = nullptr);
}
