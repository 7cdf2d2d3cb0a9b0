#pragma once

// One value tree per file, in the framework's binary tree format inside a zlib stream.
// The user settings, MIDI mappings, metadata library, table files and collections all
// use this pair, so it fixes their format and the rules for missing files.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel
{
    // The tree stored in the file, or an invalid tree on any failure (empty path, missing
    // file, a folder, unreadable, not a zlib stream, not a tree). Never throws.
    juce::ValueTree loadGzippedValueTree (const juce::File& file);

    // Writes the tree, creating missing parent folders. The file is replaced atomically:
    // a failure leaves the previous file untouched and returns false.
    bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file);
}
