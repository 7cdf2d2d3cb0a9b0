#pragma once

// Counts the distinct names a file's reader meets, so that it can refuse a file with more
// than its kind holds before any of them becomes a juce::Identifier. Every new identifier
// goes into the framework's sorted pool of strings, one insertion each, so a few hundred
// thousand invented names cost minutes; a bounded count keeps that cost small.
//
// The names are views into the text being read, which must outlive the count. An open-
// addressed table of views, grown by doubling: memory and allocations are bounded by the
// maximum (a handful of allocations, a table of at most four views per allowed name), and
// a name costs one hash of its bytes.

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace tessel
{
    // No bound: nothing is counted.
    constexpr size_t unlimitedNames = std::numeric_limits<size_t>::max();

    class DistinctNames
    {
    public:
        explicit DistinctNames (size_t maximumDistinct) : maximum (maximumDistinct) {}

        // Adds a name; false once more than the maximum distinct names were added.
        bool add (std::string_view name);

        size_t size() const noexcept { return used; }

    private:
        const size_t maximum;
        std::vector<std::string_view> slots;   // empty views are free slots (names are never empty)
        size_t used = 0;

        void grow();
    };

    // The same count for names that are not kept: only a 64-bit hash of each is stored, so
    // memory stays small whatever the names' length. Two names with one hash count once,
    // so the count is never above the truth; a reader that needs the exact bound checks it
    // again where it keeps the names.
    class DistinctNameHashes
    {
    public:
        explicit DistinctNameHashes (size_t maximumDistinct) : maximum (maximumDistinct) {}

        // Adds a name; false once more than the maximum distinct hashes were added.
        bool add (std::string_view name);

    private:
        const size_t maximum;
        std::vector<unsigned long long> slots;   // 0 marks a free slot
        size_t used = 0;

        void grow();
    };
}
