#include "browser/lists/SortRules.h"

#include "browser/BrowserStateIds.h"

#include <cmath>
#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tessel::upb
{
namespace
{
const juce::String allText ("ALL");

// Element classes of a name key, in their order: a separator, a character that is neither
// letter nor digit, a number, a letter.
constexpr char separatorClass = 1, otherClass = 2, numberClass = 3, letterClass = 4;

void appendCode (std::string& key, juce::juce_wchar c)
{
    const auto code = static_cast<uint32_t> (c);
    for (int shift = 24; shift >= 0; shift -= 8)
        key.push_back (static_cast<char> ((code >> shift) & 0xff));
}

struct Key
{
    int group = 0;          // smaller first
    double position = 0.0;  // within a group that has positions
    std::string name;
    bool descendingName = false;

    bool operator< (const Key& other) const
    {
        if (group != other.group)
            return group < other.group;
        if (position != other.position)
            return position < other.position;
        return descendingName ? other.name < name : name < other.name;
    }
};

Key keyFor (const juce::ValueTree& item, SortRule rule)
{
    Key key;
    key.name = naturalNameKey (item[listids::listData].toString());   // the key is case-free itself
    const bool isAll = item[listids::listData].toString() == allText;
    double number = 0.0;

    switch (rule)
    {
        case SortRule::aToZ:
            key.group = isAll ? 0 : 1;
            break;
        case SortRule::zToA:
            key.group = isAll ? 0 : 1;
            key.descendingName = true;
            break;
        case SortRule::favourites:
            key.group = static_cast<bool> (item[listids::favourite]) ? 0 : 1;
            break;
        case SortRule::alpha:
            key.group = readNumber (item[listids::alpha], number) ? 0 : 1;
            key.position = key.group == 0 ? number : 0.0;
            break;
        case SortRule::collections:
            if (item.getType().toString() == allText)
                key.group = 0;
            else
                key.group = readNumber (item[listids::colOrder], number) ? 1 : 2;
            key.position = key.group == 1 ? number : 0.0;
            break;
    }
    return key;
}

// The tree's sort hands the comparator its children; their keys are made once up front
// and found again by the address of the child's "ListData" property, which stays put
// while the children are reordered. A child without that property gets its key made at
// each comparison, which gives the same answers.
struct KeyedComparator
{
    SortRule rule;
    std::unordered_map<const juce::var*, Key> keys;

    const Key& find (const juce::ValueTree& item, Key& scratch) const
    {
        if (const auto* address = item.getPropertyPointer (listids::listData))
            if (const auto found = keys.find (address); found != keys.end())
                return found->second;
        scratch = keyFor (item, rule);
        return scratch;
    }

    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
    {
        Key scratchA, scratchB;
        const auto& keyA = find (a, scratchA);
        const auto& keyB = find (b, scratchB);
        if (keyA < keyB)
            return -1;
        return keyB < keyA ? 1 : 0;
    }
};
}

bool sortRuleForMode (int mode, SortRule& rule) noexcept
{
    if (mode < 1 || mode > 4)
        return false;
    rule = static_cast<SortRule> (mode);
    return true;
}

std::string naturalNameKey (const juce::String& name)
{
    std::string key;
    key.reserve (static_cast<size_t> (name.length()) * 5);
    auto p = name.getCharPointer();
    bool lastWasSpace = false;

    while (! p.isEmpty())
    {
        const auto c = *p;
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            if (! lastWasSpace)
                key.push_back (separatorClass);
            lastWasSpace = true;
            ++p;
            continue;
        }
        lastWasSpace = false;

        if (juce::CharacterFunctions::isDigit (c))
        {
            // The value of the run: its digits without leading zeros, preceded by their
            // count, so a longer number sorts after a shorter one.
            while (*p == '0')
                ++p;
            std::string digits;
            while (juce::CharacterFunctions::isDigit (*p))
                digits.push_back (static_cast<char> (*p++));
            key.push_back (numberClass);
            appendCode (key, static_cast<juce::juce_wchar> (digits.size()));
            key += digits;
            continue;
        }

        key.push_back (juce::CharacterFunctions::isLetter (c) ? letterClass : otherClass);
        appendCode (key, juce::CharacterFunctions::toLowerCase (c));
        ++p;
    }
    return key;
}

bool readNumber (const juce::var& value, double& number) noexcept
{
    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
    {
        number = static_cast<double> (value);
        return ! std::isnan (number);
    }
    if (! value.isString())
        return false;

    const auto text = value.toString().trim();
    if (text.isEmpty())
        return false;
    // Plain decimal notation only (no hexadecimal, infinity or NaN spellings), read
    // whatever the process's locale says about decimal points.
    if (! text.containsOnly ("0123456789+-.eE"))
        return false;
    auto p = text.getCharPointer();
    number = juce::CharacterFunctions::readDoubleValue (p);
    return p.isEmpty() && std::isfinite (number);
}

void sortTrees (std::vector<juce::ValueTree>& trees, SortRule rule)
{
    std::vector<std::pair<Key, size_t>> keyed;
    keyed.reserve (trees.size());
    for (size_t i = 0; i < trees.size(); ++i)
        keyed.emplace_back (keyFor (trees[i], rule), i);
    std::stable_sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<juce::ValueTree> sorted;
    sorted.reserve (trees.size());
    for (const auto& entry : keyed)
        sorted.push_back (trees[entry.second]);
    trees.swap (sorted);
}

void sortItems (juce::ValueTree& listTree, SortRule rule)
{
    if (listTree.getNumChildren() < 2)
        return;

    KeyedComparator comparator { rule, {} };
    comparator.keys.reserve (static_cast<size_t> (listTree.getNumChildren()));
    bool inOrder = true;
    const Key* previous = nullptr;
    for (const auto& child : listTree)
    {
        const auto* address = child.getPropertyPointer (listids::listData);
        if (address == nullptr)
        {
            inOrder = false;   // keyed at each comparison: let the tree's sort decide
            continue;
        }
        const Key* key = &comparator.keys.emplace (address, keyFor (child, rule)).first->second;
        inOrder = inOrder && (previous == nullptr || ! (*key < *previous));
        previous = key;
    }

    // A list already in order (a refill that came sorted) is left as it is; the tree's
    // own sort would still move every child.
    if (! inOrder)
        listTree.sort (comparator, nullptr, true);
}

void moveItemToTop (juce::ValueTree& listTree, const juce::String& listData)
{
    for (int i = 0; i < listTree.getNumChildren(); ++i)
        if (listTree.getChild (i)[listids::listData].toString() == listData)
        {
            if (i > 0)
                listTree.moveChild (i, 0, nullptr);
            return;
        }
}
}
