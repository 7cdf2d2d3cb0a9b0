#pragma once

// What the engine side of a macro reads instead of the macro's mapping tree: an immutable
// snapshot built on the message thread and published atomically, and the fixed-capacity
// list of target indices that applying a macro hands back to the event posting.

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace tessel
{
// At most this many mappings of one macro reach the engine; further mappings stay in the
// mapping tree but are not applied.
constexpr int maxMacroTargets = 128;

// The indices of the parameters a macro modulates, in mapping order. A value type of
// fixed size, so it is returned and copied without allocating.
class MacroTargetList
{
public:
    static constexpr int capacity = maxMacroTargets;

    // Returns false (and keeps the list) when it is full.
    bool add (int index) noexcept
    {
        if (count >= capacity)
            return false;
        indices[(size_t) count++] = index;
        return true;
    }

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    int operator[] (int i) const noexcept { return indices[(size_t) i]; }
    const int* begin() const noexcept { return indices.data(); }
    const int* end() const noexcept { return indices.data() + count; }

private:
    std::array<int, capacity> indices {};
    int count = 0;
};

struct MacroMappingSnapshot
{
    struct Mapping
    {
        juce::String id;   // the target's identifier
        float amount;      // normalised units
    };

    std::vector<Mapping> mappings;   // in mapping order, at most maxMacroTargets
    MacroTargetList indices;         // targets that are indexed parameters, in mapping order
};
}
