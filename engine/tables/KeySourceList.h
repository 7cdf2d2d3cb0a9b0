#pragma once

// The list of key sources a table owns, whatever their type: lookup by index, the list
// as plain key sources, insertion in position order, and letting go of them all. The
// table listens to every key source in its list. Message thread only.

#include "engine/tables/KeySources.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tessel::KeySourceList
{
template <typename Source>
using List = std::vector<std::unique_ptr<Source>>;

// The key source at that index, or null when the index is out of range.
template <typename Source>
Source* at (const List<Source>& list, int index) noexcept
{
    return index >= 0 && index < (int) list.size() ? list[(size_t) index].get() : nullptr;
}

template <typename Source>
std::vector<SourceBase*> asSourceBases (const List<Source>& list)
{
    std::vector<SourceBase*> bases;
    bases.reserve (list.size());
    for (auto& source : list)
        bases.push_back (source.get());
    return bases;
}

// Inserts after every key source at a position up to the new one's, and listens to it.
template <typename Source>
Source* insertByPosition (List<Source>& list, std::unique_ptr<Source> source, SourceBase::Listener* owner)
{
    const auto at = std::upper_bound (list.begin(), list.end(), source->getPosition(),
                                      [] (int p, const auto& s) { return p < s->getPosition(); });
    auto* added = list.insert (at, std::move (source))->get();
    added->addListener (owner);
    return added;
}

// Stops listening to every key source and empties the list.
template <typename Source>
void clear (List<Source>& list, SourceBase::Listener* owner)
{
    for (auto& source : list)
        source->removeListener (owner);
    list.clear();
}
}
