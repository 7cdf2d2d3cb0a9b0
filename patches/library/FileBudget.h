#pragma once

// What one compressed tree file of a kind can hold, checked before it is written.
//
// Every reader of a compressed tree file reads with its kind's TreeLimits, and a file over
// any of them reads as nothing at all. The library file and a collection file are filled
// with trees made from files of the user's (patches), which may be of any shape; so each
// tree is checked before it goes in, on its own (strings, properties per node, depth) and
// against the running totals of the file (trees, properties, bytes, distinct names). A tree that cannot go
// in is one patch missing from the file, named on the standard error stream; it never
// costs the others.
//
// Any thread: nothing here touches a live tree.

#include "model/CompressedTreeFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_set>

namespace tessel::upb
{
    // Why the tree cannot be stored as a child of a file's root (at depth 1), whatever
    // else the file holds, or an empty text when it can.
    juce::String storedTreeProblem (const juce::ValueTree& tree, const TreeLimits& limits);

    // The totals of a file being filled, child by child, in file order.
    class FileBudget
    {
    public:
        // The root's own properties count from the start, with room for a few bytes of
        // properties set on it later (a library's folder summary), of which those it has
        // already take their share: a root counted before its summary is set and one
        // counted after come to the same totals.
        FileBudget (const juce::ValueTree& root, const TreeLimits& limits);

        enum class Verdict
        {
            fits,      // counted; it goes in
            refused,   // never fits (see storedTreeProblem); `problem` says why
            full       // fits alone, but the file holds no more
        };

        Verdict admit (const juce::ValueTree& child, juce::String& problem);

        // The framework keeps one copy of each identifier's text, so its address names it.
        using NameSet = std::unordered_set<const void*>;

    private:
        const TreeLimits& limits;
        juce::int64 nodes = 1, properties = 0, bytes = 0;
        NameSet names;
        size_t nameRoom = 0;   // names kept free for the root's properties still to come
    };

    // Names on the standard error stream the patch files a file leaves out: each refused
    // one with its reason, and the number of those left out because the file was full.
    class LeftOutReport
    {
    public:
        explicit LeftOutReport (juce::String whatIsFilled) : what (std::move (whatIsFilled)) {}

        void note (FileBudget::Verdict verdict, const juce::String& path, const juce::String& problem);
        // The one line about a full file, when there was one.
        void finish();

    private:
        juce::String what;
        int numFull = 0;
        juce::String firstFull;
    };
}
