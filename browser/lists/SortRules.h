#pragma once

// The orders of the browser's lists: the items of a list are the children of its tree,
// and each rule below puts them in one order.
//
// Every rule is a total key per item, compared lexicographically, and the children are
// reordered with a stable sort, so items a rule cannot tell apart keep their relative
// order and no value an item holds (a missing "favourite", an "alpha" that is text, a
// NaN) can make the order undefined.
//
// Names compare in natural order: runs of digits by their numeric value ("Patch 2"
// before "Patch 10"), runs of white space as one separator, letters without case, and a
// character that is neither letter nor digit before any letter or digit. Ties in name
// order keep their relative order.
//
// Message thread (the trees are the lists' own).

#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <vector>

namespace tessel::upb
{
enum class SortRule
{
    aToZ = 1,        // "ALL" first, then names ascending
    zToA = 2,        // "ALL" first, then names descending
    favourites = 3,  // favourites first, each group A to Z
    alpha = 4,       // items with a numeric "alpha" first by ascending value, the rest A to Z
    collections = 5  // an item of type "ALL" first, then numeric "colOrder" ascending, the rest A to Z
};

// The patch list's sort modes (the sort menu's items "A - Z", "Z - A", "Favourites",
// "Alpha Patches") map to the first four rules; other numbers give none.
bool sortRuleForMode (int mode, SortRule& rule) noexcept;

// A string whose byte order is the natural order of the name (see above).
std::string naturalNameKey (const juce::String& name);

// Reads a value as a number: numbers and booleans, and texts that are exactly a decimal
// number. Missing values, other texts and NaN are not numbers.
bool readNumber (const juce::var& value, double& number) noexcept;

// Reorders the children of the list tree by the rule (stable). Fewer than two children:
// nothing changes. The tree's listeners hear one order change.
void sortItems (juce::ValueTree& listTree, SortRule rule);

// Orders loose items (not yet in a list) by the rule, stably.
void sortTrees (std::vector<juce::ValueTree>& trees, SortRule rule);

// Moves the first child whose "ListData" is the text to index 0, when there is one.
void moveItemToTop (juce::ValueTree& listTree, const juce::String& listData);
}
