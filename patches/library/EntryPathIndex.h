#pragma once

// The library's entries by their "path", so that finding the entry of a file costs the
// same in a library of 120,000 entries as in one of ten (an export looks up every patch
// of its collection; a save, a delete, a program change and the browser one each).
//
// The library keeps it up to date from its own tree-listener callbacks: an entry
// appended (also by an undo), removed, its "path" set (a rename, an undo of one), the
// whole tree replaced. Look-ups check what they find: an entry that has left the tree,
// or whose path is no longer the one it was filed under, is passed over and dropped. So a
// path set twice, or an entry removed after its path changed, never gives a wrong answer,
// and stale candidates cost nothing but the check. Where several entries share a path
// (a stored library that lists one file twice, until its load mends it) the first in
// library order is found, by a walk of the tree for that rare case.
//
// Paths compare as the file system compares names (isSamePath). Message thread, like the
// tree it follows.

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_map>
#include <utility>
#include <vector>

namespace tessel::upb
{
class EntryPathIndex
{
public:
    explicit EntryPathIndex (const juce::ValueTree& libraryTree) : library (libraryTree) {}

    // Files every entry of the tree anew.
    void rebuild();
    // Makes room for this many entries at once (before a library is loaded).
    void reserve (size_t numEntries) { entries.reserve (numEntries); }
    // An entry joined the tree, or its "path" changed.
    void add (const juce::ValueTree& entry);
    // An entry left the tree (its properties still hold the path it was filed under).
    void remove (const juce::ValueTree& entry);

    // The first entry, in library order, whose "path" is the path; invalid when none (and
    // for the empty path).
    juce::ValueTree find (const juce::String& path) const;
    // Every entry whose "path" is the path, in no particular order.
    std::vector<juce::ValueTree> findAll (const juce::String& path) const;
    // The keys the entry is filed under now, the one of a path it no longer holds among
    // them (a rename, until the next look-up drops it). One walk of the index: for the
    // rare change of an entry's path.
    std::vector<juce::String> keysFiledFor (const juce::ValueTree& entry) const;
    // The paths that more than one entry holds, each once. One walk of the index, no
    // look-up: what a load asks once it has filed every stored entry.
    std::vector<juce::String> pathsHeldTwice() const;

private:
    using Entries = std::unordered_multimap<juce::String, juce::ValueTree>;

    static juce::String keyOf (const juce::String& path);
    // The entries filed under the key, stale ones dropped first.
    std::pair<Entries::iterator, Entries::iterator> current (const juce::String& key) const;

    const juce::ValueTree& library;
    mutable Entries entries;
};
}
