/*
 * Maps each entry's path, folded to a key, to the entries filed under it. Changes to the library
 * file or unfile entries, while look-ups go through current, which drops stale entries before
 * handing out a range. The map is therefore mutable: even a const look-up can erase from it and
 * invalidate iterators to the dropped entries.
 */
#include "patches/library/EntryPathIndex.h"
#include "patches/patchfile/PatchIds.h"

#include <algorithm>

namespace tessel::upb
{
juce::String EntryPathIndex::keyOf (const juce::String& path)
{
    return juce::File::areFileNamesCaseSensitive() ? path : path.toLowerCase();
}

void EntryPathIndex::rebuild()
{
    entries.clear();
    entries.reserve (static_cast<size_t> (library.getNumChildren()));
    for (const auto& entry : library)
        add (entry);
}

void EntryPathIndex::add (const juce::ValueTree& entry)
{
    const auto path = entry[ids::path].toString();
    if (path.isEmpty())
        return;
    auto key = keyOf (path);
    const auto [first, last] = entries.equal_range (key);
    // The same entry is filed at most once under a key, so repeated calls for an unchanged path
    // add nothing.
    if (std::none_of (first, last, [&entry] (const Entries::value_type& filed) { return filed.second == entry; }))
        entries.emplace (std::move (key), entry);
}

void EntryPathIndex::remove (const juce::ValueTree& entry)
{
    // Only the key of the path held now is searched. An entry still filed under an earlier path
    // stays there until current drops it.
    auto [first, last] = entries.equal_range (keyOf (entry[ids::path].toString()));
    while (first != last)
        first = first->second == entry ? entries.erase (first) : std::next (first);
}

std::pair<EntryPathIndex::Entries::iterator, EntryPathIndex::Entries::iterator> EntryPathIndex::current (const juce::String& key) const
{
    // Stale: the entry left the tree, or its path changed since it was filed here.
    auto [first, last] = entries.equal_range (key);
    while (first != last)
    {
        const auto& entry = first->second;
        const bool stale = entry.getParent() != library || keyOf (entry[ids::path].toString()) != key;
        first = stale ? entries.erase (first) : std::next (first);
    }
    // Asked for again because the loop may have erased the element that the first range began
    // with.
    return entries.equal_range (key);
}

juce::ValueTree EntryPathIndex::find (const juce::String& path) const
{
    if (path.isEmpty())
        return {};
    const auto [first, last] = current (keyOf (path));
    if (first == last)
        return {};
    // A single candidate needs no walk of the library, which keeps the usual look-up short.
    if (std::next (first) == last)
        return first->second;

    // Several entries of one file: the first in library order.
    for (const auto& entry : library)
        if (std::any_of (first, last, [&entry] (const Entries::value_type& filed) { return filed.second == entry; }))
            return entry;
    return {};
}

std::vector<juce::ValueTree> EntryPathIndex::findAll (const juce::String& path) const
{
    std::vector<juce::ValueTree> found;
    if (path.isEmpty())
        return found;
    const auto [first, last] = current (keyOf (path));
    for (auto i = first; i != last; ++i)
        found.push_back (i->second);
    return found;
}

std::vector<juce::String> EntryPathIndex::keysFiledFor (const juce::ValueTree& entry) const
{
    std::vector<juce::String> keys;
    // Walks the whole map because an earlier path can't be worked out from the entry, which holds
    // only its present one.
    for (const auto& [key, filed] : entries)
        if (filed == entry)
            keys.push_back (key);
    return keys;
}

std::vector<juce::String> EntryPathIndex::pathsHeldTwice() const
{
    // Entries filed under one key lie next to each other, in one bucket.
    std::vector<juce::String> keys;
    for (size_t bucket = 0; bucket < entries.bucket_count(); ++bucket)
    {
        if (entries.bucket_size (bucket) < 2)
            continue;
        // Compares neighbours in the bucket. Three entries under one key make two matching pairs,
        // but the check against the last key added lists it once.
        for (auto i = entries.begin (bucket), next = std::next (i); next != entries.end (bucket); i = next++)
            if (next->first == i->first && (keys.empty() || keys.back() != i->first))
                keys.push_back (i->first);
    }

    std::vector<juce::String> paths;
    // findAll may erase stale entries, so it runs only after the bucket walk has ended. The size
    // is checked again because a key filed twice may have just one current entry left.
    for (const auto& key : keys)
        if (const auto held = findAll (key); held.size() > 1)
            paths.push_back (held.front()[ids::path].toString());
    return paths;
}
}
