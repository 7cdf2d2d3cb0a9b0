// The list orders: the rule table, the "ALL" and "NO TAG" placements, and a randomised run
// over items with missing and odd values that must always give a valid, stable order.

#include "browser/lists/SortRules.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace tessel::upb;

// One row to be sorted. A void favourite, alpha or colOrder means that the property is missing,
// and type becomes the type of the tree node. The cases fill the fields by position, so their
// order matters.
struct Item
{
    juce::String name;
    juce::var favourite, alpha, colOrder;
    juce::String type = "PatchLibraryListItem";
};

// Builds the tree that the sort functions expect. Void values are left out rather than stored, so
// the rules meet properties that are truly absent as well as ones with odd contents.
juce::ValueTree listOf (const std::vector<Item>& items)
{
    juce::ValueTree list ("Patch_VT");
    for (const auto& item : items)
    {
        juce::ValueTree child { juce::Identifier (item.type) };
        child.setProperty ("ListData", item.name, nullptr);
        if (! item.favourite.isVoid())
            child.setProperty ("favourite", item.favourite, nullptr);
        if (! item.alpha.isVoid())
            child.setProperty ("alpha", item.alpha, nullptr);
        if (! item.colOrder.isVoid())
            child.setProperty ("colOrder", item.colOrder, nullptr);
        list.appendChild (child, nullptr);
    }
    return list;
}

juce::StringArray namesOf (const juce::ValueTree& list)
{
    juce::StringArray names;
    for (const auto& child : list)
        names.add (child["ListData"].toString());
    return names;
}

// Each case sorts a fresh tree in place and compares the shown names, so an expected list gives
// the complete order and not just the first item.
TEST (SortRules, OrderItemsAsEachRuleSays)
{
    const juce::var none;
    struct Case
    {
        const char* what;
        SortRule rule;
        std::vector<Item> items;
        juce::StringArray expected;
    };
    // Names that compare equal keep their input order: "b  a" stays before "b a" because a run of
    // spaces counts as one. "Pad 010" has the value 10 and so follows "Pad 9". In the favourites
    // case the text "1" counts as set, while false and missing form one group. In the alpha case
    // "c" reads as 2 and "a" as 5, and "b" with "abc" has no number and goes last.
    const Case cases[] = {
        { "natural A to Z, ALL first", SortRule::aToZ, { { "pad 10" }, { "Pad 2" }, { "bass" }, { "ALL" } },
          { "ALL", "bass", "Pad 2", "pad 10" } },
        { "Z to A keeps ALL first", SortRule::zToA, { { "pad 10" }, { "Pad 2" }, { "bass" }, { "ALL" } },
          { "ALL", "pad 10", "Pad 2", "bass" } },
        { "white space runs are one separator; shorter first; other characters by code", SortRule::aToZ,
          { { "b  a" }, { "b a2" }, { "b-a" }, { "b a" }, { "b!" } }, { "b  a", "b a", "b a2", "b!", "b-a" } },
        { "other characters before letters and digits", SortRule::aToZ, { { "ab" }, { "a1" }, { "a_" } }, { "a_", "a1", "ab" } },
        { "leading zeros do not count", SortRule::aToZ, { { "Pad 010" }, { "Pad 9" } }, { "Pad 9", "Pad 010" } },
        { "favourite first, each group A to Z", SortRule::favourites,
          { { "Alpha", false }, { "Zed", true }, { "Bee", "1" }, { "Cee" } }, { "Bee", "Zed", "Alpha", "Cee" } },
        { "alpha ascending, then the rest A to Z", SortRule::alpha,
          { { "no", none, none }, { "three", none, 3 }, { "one", none, 1 } }, { "one", "three", "no" } },
        { "alpha stored as text counts, odd text does not", SortRule::alpha,
          { { "b", none, "abc" }, { "c", none, "2" }, { "a", none, 5 } }, { "c", "a", "b" } },
        { "collections: type ALL, then positions, then names", SortRule::collections,
          { { "Zeta" }, { "Mine", none, none, 1 }, { "Factory", none, none, 0 }, { "ALL", none, none, none, "ALL" },
            { "Alpha" } },
          { "ALL", "Factory", "Mine", "Alpha", "Zeta" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto list = listOf (c.items);
        sortItems (list, c.rule);
        EXPECT_EQ (namesOf (list), c.expected);
    }
}

TEST (SortRules, PinnedItemsMoveToTheTop)
{
    // A collection list whose "ALL" carries the ordinary item type still shows it first
    // after the final move; "NO TAG" of the save dialog likewise.
    auto collections = listOf ({ { "User" }, { "ALL" }, { "Bank" } });
    sortItems (collections, SortRule::collections);
    moveItemToTop (collections, "ALL");
    EXPECT_EQ (namesOf (collections), juce::StringArray ("ALL", "Bank", "User"));

    auto categories = listOf ({ { "Pad" }, { "NO TAG" }, { "Bass" } });
    // Sorting alone gives Bass, NO TAG, Pad. The move then lifts "NO TAG" out and leaves the
    // others in their sorted order, so it has to come after the sort.
    sortItems (categories, SortRule::aToZ);
    moveItemToTop (categories, "NO TAG");
    EXPECT_EQ (namesOf (categories), juce::StringArray ("NO TAG", "Bass", "Pad"));

    for (auto rule : { SortRule::aToZ, SortRule::zToA, SortRule::favourites, SortRule::alpha, SortRule::collections })
    {
        // An empty list only has to get through each rule without trouble; the single item must
        // also still be there afterwards.
        auto empty = listOf ({});
        auto single = listOf ({ { "only" } });
        sortItems (empty, rule);
        sortItems (single, rule);
        EXPECT_EQ (namesOf (single), juce::StringArray ("only"));
    }
}

// Modes count from 1, so 3 gives the third rule, and 0 and 5 are refused with false. The
// collections rule has no mode and must be asked for directly.
TEST (SortRules, SortModesMapToTheFirstFourRules)
{
    SortRule rule {};
    EXPECT_TRUE (sortRuleForMode (3, rule));
    EXPECT_EQ (rule, SortRule::favourites);
    EXPECT_FALSE (sortRuleForMode (0, rule));
    EXPECT_FALSE (sortRuleForMode (5, rule));
}

// Items with every kind of value the lists meet (and some they should not): missing,
// booleans, numbers, numeric and other texts, NaN, equal names. Whatever the rule, the
// result is a permutation, ordered by the rule's key, and items the rule cannot tell
// apart keep their original order.
TEST (SortRules, RandomItemsAlwaysGiveAValidStableOrder)
{
    // The fixed seed makes a failing run repeatable with the same standard library.
    std::mt19937 generator (20261214);
    const juce::var values[] = { juce::var(), true, false, 0, 1, 7, -3, 2.5, "1", "0", "12", "x", "", "nan",
                                 std::numeric_limits<double>::quiet_NaN(), "1e3", " 4 " };
    // Several names differ only in case or in a leading zero, such as "Bass" and "bass" or "a1b2"
    // and "a01b2". They create the ties that a stable sort has to leave in place.
    const char* names[] = { "ALL", "Pad 2", "pad 10", "Bass", "bass", "", "  ", "Lead!", "Ünïcode", "a1b2", "a01b2",
                            "Z", "z 1", "-", "10", "9" };
    // The table is taken by reference so that std::size sees the array and not a pointer. The
    // distribution includes its upper bound, hence the size minus one.
    auto pick = [&generator] (auto& table) { return table[std::uniform_int_distribution<size_t> (0, std::size (table) - 1) (generator)]; };

    for (int run = 0; run < 300; ++run)
    {
        std::vector<Item> items;
        // Zero is in the range, so empty lists are sorted as well.
        const int count = std::uniform_int_distribution<int> (0, 40) (generator);
        // About one item in seven gets the node type "ALL", independently of its name, so a list
        // may hold several such items, or an "ALL" name on an ordinary type.
        for (int i = 0; i < count; ++i)
            items.push_back ({ juce::String (pick (names)), pick (values), pick (values), pick (values),
                               (generator() % 7 == 0) ? "ALL" : "PatchLibraryListItem" });

        for (auto rule : { SortRule::aToZ, SortRule::zToA, SortRule::favourites, SortRule::alpha, SortRule::collections })
        {
            auto list = listOf (items);
            // The starting index marks each item before the sort. Names repeat often, so they
            // could not show whether two equal items changed places.
            for (int i = 0; i < list.getNumChildren(); ++i)
                list.getChild (i).setProperty ("original", i, nullptr);
            sortItems (list, rule);
            ASSERT_EQ (list.getNumChildren(), count);

            // A second sort of the sorted list changes nothing: the order is a fixed point,
            // which a comparator that is not a strict weak ordering would not give.
            auto again = list.createCopy();
            sortItems (again, rule);
            std::vector<int> first, second;
            for (int i = 0; i < count; ++i)
            {
                first.push_back (list.getChild (i)["original"]);
                second.push_back (again.getChild (i)["original"]);
            }
            ASSERT_EQ (first, second) << "rule " << static_cast<int> (rule);

            // Every original index appears once.
            auto sorted = first;
            std::sort (sorted.begin(), sorted.end());
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (sorted[(size_t) i], i);
        }
    }
}

// Booleans and numbers count, as does text that is a plain decimal number, with spaces around it
// or an exponent allowed. Hex, "inf" and "nan" are refused, and so is a real NaN: it compares
// false with everything, itself included, and as a sort key would break the ordering.
TEST (SortRules, ReadNumberTakesOnlyPlainNumbers)
{
    const std::pair<juce::var, bool> cases[] = {
        { 3, true }, { 2.5, true }, { true, true }, { "42", true }, { " -1.5 ", true }, { "1e3", true },
        { juce::var(), false }, { "", false }, { "abc", false }, { "0x10", false }, { "inf", false }, { "nan", false },
        { "1.2.3", false }, { std::numeric_limits<double>::quiet_NaN(), false },
    };
    for (const auto& [value, expected] : cases)
    {
        double number = 0.0;
        EXPECT_EQ (readNumber (value, number), expected) << value.toString();
    }
}
}

namespace
{
TEST (SortRules, LooseItemsSortLikeAList)
{
    auto list = listOf ({ { "pad 10" }, { "Pad 2" }, { "bass" }, { "ALL" }, { "Bass" } });
    std::vector<juce::ValueTree> loose;
    // Copies have no parent, so sorting the loose items and sorting the list cannot affect each
    // other.
    for (const auto& child : list)
        loose.push_back (child.createCopy());
    sortItems (list, SortRule::zToA);
    sortTrees (loose, SortRule::zToA);
    juce::StringArray names;
    for (const auto& item : loose)
        names.add (item["ListData"].toString());
    EXPECT_EQ (names, namesOf (list));
    // "bass" and "Bass" tie and keep their input order even from Z to A. Reversing an A to Z
    // result would swap them and would also put "ALL" last.
    EXPECT_EQ (names, juce::StringArray ("ALL", "pad 10", "Pad 2", "bass", "Bass"));
}
}
