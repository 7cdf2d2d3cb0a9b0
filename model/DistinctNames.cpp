/*
 * Both counters probe linearly from a name's hash through a power-of-two table until they meet an
 * equal entry, already counted, or a free slot, which takes the new one. Growing comes before
 * probing, so a free slot is there to end the loop.
 */
#include "model/DistinctNames.h"

#include <functional>

namespace tessel
{
bool DistinctNames::add (std::string_view name)
{
    if (maximum == unlimitedNames || name.empty())
        return true;

    // Keeps the table at most half full: the first name makes 64 slots, and with 32 used the next
    // call doubles them to 128.
    if ((used + 1) * 2 > slots.size())
        grow();

    const auto mask = slots.size() - 1;
    for (auto i = std::hash<std::string_view>() (name) & mask;; i = (i + 1) & mask)
    {
        if (slots[i].empty())
        {
            slots[i] = name;
            return ++used <= maximum;
        }
        if (slots[i] == name)
            return true;
    }
}

void DistinctNames::grow()
{
    std::vector<std::string_view> bigger (slots.empty() ? 64 : slots.size() * 2);
    const auto mask = bigger.size() - 1;
    for (const auto& name : slots)
    {
        if (name.empty())
            continue;
        // The mask has changed, so each name's position is worked out afresh; entries are already
        // distinct and need no comparison.
        auto i = std::hash<std::string_view>() (name) & mask;
        while (! bigger[i].empty())
            i = (i + 1) & mask;
        bigger[i] = name;
    }
    slots.swap (bigger);
}

bool DistinctNameHashes::add (std::string_view name)
{
    if (maximum == unlimitedNames || name.empty())
        return true;

    if ((used + 1) * 2 > slots.size())
        grow();

    auto hash = static_cast<unsigned long long> (std::hash<std::string_view>() (name));
    // Hash 0 would read as a free slot, so it is stored as 1.
    hash += hash == 0 ? 1 : 0;
    const auto mask = slots.size() - 1;
    for (auto i = static_cast<size_t> (hash) & mask;; i = (i + 1) & mask)
    {
        if (slots[i] == 0)
        {
            slots[i] = hash;
            return ++used <= maximum;
        }
        if (slots[i] == hash)
            return true;
    }
}

void DistinctNameHashes::grow()
{
    std::vector<unsigned long long> bigger (slots.empty() ? 64 : slots.size() * 2);
    const auto mask = bigger.size() - 1;
    for (const auto hash : slots)
    {
        if (hash == 0)
            continue;
        auto i = static_cast<size_t> (hash) & mask;
        while (bigger[i] != 0)
            i = (i + 1) & mask;
        bigger[i] = hash;
    }
    slots.swap (bigger);
}
}
