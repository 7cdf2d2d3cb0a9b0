/*
 * Checks a record of held keys on a 128-note keyboard that keeps two orders at once, by pitch and
 * by press. The order mode picks which one getFirst(), getNext(), getLast() and getPrevious()
 * follow, while getPressOrder() gives the press order in either mode. The walk helpers step key by
 * key in both directions, so comparing them with the list checks the links as well as the content.
 * Fixed cases come first, then random playing against a simple model, and last a count of
 * allocations.
 */
#include "model/keys/KeyboardDescriptor.h"
#include "model/Numbers.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace
{
// Presses the keys in list order, so the list is also the expected press order whatever the mode.
// An empty list gives a descriptor with nothing held.
KeyboardDescriptor pressed (std::initializer_list<int> keys, int mode = KeyboardDescriptor::PressOrder)
{
    KeyboardDescriptor d;
    d.clear();
    d.setOrderMode (mode);
    for (int k : keys)
        d.addNote (k, 100, 0);
    return d;
}

std::vector<int> descriptorPressOrder (const KeyboardDescriptor& d)
{
    int keys[128];
    return { keys, keys + d.getPressOrder (keys, 128) };
}

// The whole order as the queries walk it, from getFirst along getNext.
std::vector<int> walkForward (const KeyboardDescriptor& d)
{
    std::vector<int> out;
    int k, v, a;
    // The key just found is passed as the starting point and overwritten with the next one. Only
    // the return value ends the walk, because k still holds a valid key when there is no next.
    for (bool found = d.getFirst (k, v, a); found; found = d.getNext (k, k, v, a))
        out.push_back (k);
    return out;
}

std::vector<int> walkBackward (const KeyboardDescriptor& d)
{
    std::vector<int> out;
    int k, v, a;
    for (bool found = d.getLast (k, v, a); found; found = d.getPrevious (k, k, v, a))
        out.push_back (k);
    return out;
}

using DescriptorKeys = std::vector<int>;
}

TEST (KeyboardDescriptor, KeepsPitchAndPressOrder)
{
    auto d = pressed ({ 60, 64, 67 });
    EXPECT_EQ (d.getLowestKey(), 60);
    EXPECT_EQ (d.getHighestKey(), 67);
    EXPECT_EQ (d.getFirstKey(), 60);
    EXPECT_EQ (d.getLastKey(), 67);

    // The keys were pressed upwards, so both orders coincide and 67 follows 64 in either mode.
    for (int mode : { KeyboardDescriptor::PressOrder, KeyboardDescriptor::PitchOrder })
    {
        d.setOrderMode (mode);
        int k = -1, v = -1, a = -1;
        EXPECT_TRUE (d.getNext (64, k, v, a));
        EXPECT_EQ (k, 67);
        EXPECT_EQ (v, 100);
    }

    // At the end of the order: not found, and the last key reported.
    d.setOrderMode (KeyboardDescriptor::PressOrder);
    int k = -1, v, a;
    EXPECT_FALSE (d.getNext (67, k, v, a));
    EXPECT_EQ (k, 67);
    EXPECT_FALSE (d.getPrevious (60, k, v, a));
    EXPECT_EQ (k, 60);

    // Pressed out of pitch order, so the two modes give different walks.
    auto scrambled = pressed ({ 67, 60, 64 });
    EXPECT_EQ (walkForward (scrambled), (DescriptorKeys { 67, 60, 64 }));
    EXPECT_EQ (walkBackward (scrambled), (DescriptorKeys { 64, 60, 67 }));
    scrambled.setOrderMode (KeyboardDescriptor::PitchOrder);
    EXPECT_EQ (walkForward (scrambled), (DescriptorKeys { 60, 64, 67 }));
    EXPECT_EQ (walkBackward (scrambled), (DescriptorKeys { 67, 64, 60 }));
}

TEST (KeyboardDescriptor, PressOrderUnderAddReAddAndRemove)
{
    struct Case
    {
        const char* what;
        DescriptorKeys presses;
        std::vector<std::pair<char, int>> then;   // '+' add, '-' remove
        DescriptorKeys order;
        // With nothing held these are 128 and -1, one step outside the keyboard on either side.
        int lowest, highest;
    };

    // The cases unlink keys at the start, middle and end of the press order. Pressing 64 again in
    // 60, 64, 67 takes it out of the middle and appends it, giving 60, 67, 64, while pressing 67
    // again leaves the order as it was.
    const Case cases[] {
        { "remove the lowest", { 67, 60, 64 }, { { '-', 60 } }, { 67, 64 }, 64, 67 },
        { "re-add a middle key", { 60, 64, 67 }, { { '+', 64 } }, { 60, 67, 64 }, 60, 67 },
        { "re-add the first key", { 60, 64, 67 }, { { '+', 60 } }, { 64, 67, 60 }, 60, 67 },
        { "re-add the last key", { 60, 64, 67 }, { { '+', 67 } }, { 60, 64, 67 }, 60, 67 },
        { "remove the last key", { 60, 64, 67 }, { { '-', 67 } }, { 60, 64 }, 60, 64 },
        { "remove the first key", { 60, 64, 67 }, { { '-', 60 } }, { 64, 67 }, 64, 67 },
        { "lowest of two", { 50, 70 }, { { '-', 50 } }, { 70 }, 70, 70 },
        { "highest of two", { 50, 70 }, { { '-', 70 } }, { 50 }, 50, 50 },
        { "remove a key not held", { 60, 64 }, { { '-', 62 } }, { 60, 64 }, 60, 64 },
        { "remove everything", { 60, 64 }, { { '-', 64 }, { '-', 60 } }, {}, 128, -1 },
        { "add after emptying", { 60 }, { { '-', 60 }, { '+', 30 } }, { 30 }, 30, 30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KeyboardDescriptor d;
        d.clear();
        for (int k : c.presses)
            d.addNote (k, 90, 0);
        for (const auto& [op, key] : c.then)
            op == '+' ? d.addNote (key, 90, 0) : d.removeNote (key);

        EXPECT_EQ (descriptorPressOrder (d), c.order);
        // No mode is set in this test, so the walk relies on a fresh, cleared descriptor being in
        // press order.
        EXPECT_EQ (walkBackward (d), DescriptorKeys (c.order.rbegin(), c.order.rend()));
        EXPECT_EQ (d.getKeyCount(), static_cast<int> (c.order.size()));
        EXPECT_EQ (d.getLowestKey(), c.lowest);
        EXPECT_EQ (d.getHighestKey(), c.highest);
        EXPECT_EQ (d.getFirstKey(), c.order.empty() ? -1 : c.order.front());
        EXPECT_EQ (d.getLastKey(), c.order.empty() ? -1 : c.order.back());
    }
}

TEST (KeyboardDescriptor, ReAddingTheLastKeyUpdatesItsVelocity)
{
    auto d = pressed ({ 60, 64, 67 });
    // The last key keeps its place when pressed again, yet the new velocity and aftertouch must
    // still be stored.
    d.addNote (67, 20, 5);
    EXPECT_EQ (descriptorPressOrder (d), (DescriptorKeys { 60, 64, 67 }));
    EXPECT_EQ (d.getVelocity (67), 20);
    EXPECT_EQ (d.getAftertouch (67), 5);
}

TEST (KeyboardDescriptor, FirstOtherSkipsTheGivenKey)
{
    auto d = pressed ({ 64, 60, 67 });
    int k, v, a;
    // The answer is the first key of the current order, or the second if the first is the one
    // given. For 64, 60, 67, skipping 64 gives 60 and skipping 60 gives 64.
    EXPECT_TRUE (d.getFirstOther (64, k, v, a));
    EXPECT_EQ (k, 60);
    EXPECT_TRUE (d.getFirstOther (60, k, v, a));
    EXPECT_EQ (k, 64);

    d.setOrderMode (KeyboardDescriptor::PitchOrder);
    EXPECT_TRUE (d.getFirstOther (60, k, v, a));
    EXPECT_EQ (k, 64);

    auto single = pressed ({ 60 });
    EXPECT_FALSE (single.getFirstOther (60, k, v, a));
    EXPECT_FALSE (pressed ({}).getFirstOther (60, k, v, a));
}

TEST (KeyboardDescriptor, RandomPicksAHeldKey)
{
    tessel::Random15::seed (1);
    int k, v, a;
    EXPECT_FALSE (pressed ({}).getRandom (k, v, a));

    const auto one = pressed ({ 72 });
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE (one.getRandom (k, v, a));
        EXPECT_EQ (k, 72);
    }

    const auto three = pressed ({ 67, 48, 60 });
    // With three keys and 300 picks, the chance of missing one is negligible, and the fixed seed
    // makes the outcome repeatable.
    std::set<int> seen;
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_TRUE (three.getRandom (k, v, a));
        seen.insert (k);
    }
    EXPECT_EQ (seen, (std::set<int> { 48, 60, 67 }));

    // The pick steps (count x r) >> 15 keys up from the lowest: the generator's first
    // value after seed 1 is 41, which with three keys lands on the lowest.
    tessel::Random15::seed (1);
    // 3 x 41 is 123, and 123 >> 15 is 0 steps, so the pick is 48, the lowest key, although 67 was
    // pressed first.
    ASSERT_TRUE (three.getRandom (k, v, a));
    EXPECT_EQ (k, 48);
}

TEST (KeyboardDescriptor, CopyKeepsPressOrderAndDropsAftertouch)
{
    auto source = pressed ({ 67, 60, 64 }, KeyboardDescriptor::PitchOrder);
    source.setAftertouch (60, 40);

    KeyboardDescriptor copy;
    copy.clear();
    // Earlier content that the copy must replace, checked below with isHeld (10).
    copy.addNote (10, 1, 1);
    copy.copyFrom (source);

    EXPECT_EQ (descriptorPressOrder (copy), (DescriptorKeys { 67, 60, 64 }));
    EXPECT_EQ (copy.getOrderMode(), KeyboardDescriptor::PitchOrder);
    EXPECT_EQ (copy.getAftertouch (60), 0);
    EXPECT_EQ (copy.getVelocity (60), 100);
    EXPECT_FALSE (copy.isHeld (10));

    // A copy that cleared its target before reading the source would lose every key here.
    copy.copyFrom (copy);   // from itself: unchanged
    EXPECT_EQ (descriptorPressOrder (copy), (DescriptorKeys { 67, 60, 64 }));
}

TEST (KeyboardDescriptor, KeysOutsideTheKeyboardAreIgnored)
{
    auto d = pressed ({ 60 });
    // Cut down to a signed byte, 300 would become 44 and -200 would become 56, both real keys, so
    // the range must be checked on the full int.
    for (int key : { -1, 128, 300, -200 })
    {
        EXPECT_FALSE (d.addNote (key, 100, 0)) << key;
        EXPECT_FALSE (d.removeNote (key)) << key;
        EXPECT_FALSE (d.setAftertouch (key, 10)) << key;
        EXPECT_FALSE (d.isHeld (key)) << key;
        EXPECT_EQ (d.getVelocity (key), 0) << key;
        int k = -1, v, a;
        EXPECT_FALSE (d.getNext (key, k, v, a));
        EXPECT_FALSE (d.getPrevious (key, k, v, a));
    }
    EXPECT_EQ (descriptorPressOrder (d), (DescriptorKeys { 60 }));
    EXPECT_EQ (d.getKeyCount(), 1);
    // A released key on the keyboard reads -1, while a key off the keyboard reads 0, so a velocity
    // of 0 does not prove that a key is held.
    EXPECT_EQ (d.getVelocity (61), -1);

    // Values beyond a signed byte never turn a held key into one that reads as released.
    d.addNote (70, 200, 300);
    EXPECT_TRUE (d.isHeld (70));
    // As a signed byte 200 would be -56, and a negative velocity reads as released. It is limited
    // to 127 instead.
    EXPECT_EQ (d.getVelocity (70), 127);
    EXPECT_TRUE (d.removeNote (70));
    EXPECT_EQ (d.getKeyCount(), 1);
}

TEST (KeyboardDescriptor, MatchesASimpleModelUnderRandomPlaying)
{
    // Press order as a list, pitch order as a set: every link the descriptor keeps must
    // agree with them after every step.
    std::mt19937 rng (7);
    KeyboardDescriptor d;
    d.clear();
    std::vector<int> model;

    for (int step = 0; step < 20000; ++step)
    {
        // Only 24 keys, 40 to 63, so repeated presses and removals of held keys come up often.
        const int key = 40 + static_cast<int> (rng() % 24);
        if (rng() % 3 != 0)
        {
            d.addNote (key, 1 + static_cast<int> (rng() % 127), 0);
            // Erasing before appending moves a repeated key to the end. For a new key the erase
            // removes nothing.
            model.erase (std::remove (model.begin(), model.end(), key), model.end());
            model.push_back (key);
        }
        else
        {
            d.removeNote (key);
            model.erase (std::remove (model.begin(), model.end(), key), model.end());
        }

        // Stops at the first mismatch, since a broken link would make the later steps fail as well
        // and hide where it began.
        ASSERT_EQ (descriptorPressOrder (d), model) << "step " << step;
        ASSERT_EQ (walkBackward (d), DescriptorKeys (model.rbegin(), model.rend())) << "step " << step;
        const std::set<int> pitches (model.begin(), model.end());
        ASSERT_EQ (d.getLowestKey(), pitches.empty() ? 128 : *pitches.begin());
        ASSERT_EQ (d.getHighestKey(), pitches.empty() ? -1 : *pitches.rbegin());
    }
}

TEST (KeyboardDescriptor, AudioThreadOperationsDoNotAllocate)
{
    KeyboardDescriptor d, copy;
    d.clear();
    tessel::Random15::next();   // the generator's per-thread state exists before counting

    tessel::test::AllocationCounter counter;
    int k, v, a, sum = 0;
    for (int i = 0; i < 1000; ++i)
    {
        d.addNote (i % 128, 64, 0);
        d.setAftertouch (i % 128, 10);
        // getNext() fails on the last key of the order, so sum grows only when a successor was
        // found. The check that sum is above 0 shows the loop really walked keys.
        if (d.getRandom (k, v, a) && d.getNext (k, k, v, a))
            sum += k;
        d.getPrevious (64, k, v, a);
        d.getFirstOther (0, k, v, a);
        // Covers held and released keys: at i = 0 it removes key 0, just pressed, and at i = 7 it
        // asks for 35, not yet pressed.
        if (i % 7 == 0)
            d.removeNote ((i * 5) % 128);
    }
    copy.copyFrom (d);
    d.clear();
    EXPECT_EQ (counter.count(), 0);
    EXPECT_GT (sum, 0);
}
