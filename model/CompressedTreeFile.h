#pragma once

// One value tree per file, in the framework's binary tree format inside a zlib stream.
// The user settings, MIDI mappings, metadata library, table files and collections all
// use this pair, so it fixes their format and the rules for missing files.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel
{
    // The largest tree read, far above any the product writes; a "zip bomb" stops here.
    constexpr juce::int64 maxTreeBytes = 256 * 1024 * 1024;

    // The largest file read: deflate never grows data by more than its 5-byte header per
    // 64 KB stored block, so a larger file cannot hold a tree within the limit above.
    constexpr juce::int64 maxCompressedTreeFileBytes = maxTreeBytes + maxTreeBytes / 1024;

    // The tree stored in the file, or an invalid tree on any failure (empty path, missing
    // file, a folder, anything but a regular file, a file above the size above,
    // unreadable, not a zlib stream, not a tree). Never blocks on a FIFO; never throws.
    juce::ValueTree loadGzippedValueTree (const juce::File& file);

    // The same for a file's whole content already in memory (a file read once to be both
    // checked and copied).
    juce::ValueTree loadGzippedValueTree (const juce::MemoryBlock& fileContent);

    // Writes the tree, creating missing parent folders. The file is replaced atomically:
    // a failure leaves the previous file untouched and returns false.
    bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file);
}
