/*
 * Keeps a set of held keys that can be walked by pitch or by press order. One record per key
 * number holds the values and the links of the press-order list, while lowestKey and highestKey
 * bound the pitch scans. addNote and removeNote keep links, bounds and keyCount in step. The
 * ordered queries choose a walk by orderMode and write their answer through report.
 */
#include "model/keys/KeyboardDescriptor.h"

#include "model/Numbers.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::int8_t none = -1;
}

KeyboardDescriptor::KeyboardDescriptor() noexcept
{
    std::memset (keys, 0xFF, sizeof (keys));
}

// Leaves orderMode as it is. The bounds restart outside the key range, so the min and max in
// addNote accept whatever key comes first.
void KeyboardDescriptor::clear() noexcept
{
    std::memset (keys, 0xFF, sizeof (keys));
    keyCount = 0;
    lowestKey = numKeys;
    highestKey = -1;
    firstKey = -1;
    lastKey = -1;
}

bool KeyboardDescriptor::addNote (int key, int velocity, int aftertouch) noexcept
{
    if (! inRange (key))
        return false;

    const auto v = static_cast<std::int8_t> (std::clamp (velocity, 0, 127));
    const auto a = static_cast<std::int8_t> (std::clamp (aftertouch, 0, 127));
    const bool isLast = key == lastKey;

    const Record record { v, a, isLast ? keys[key].previous : static_cast<std::int8_t> (lastKey), none };

    // Skipped when the last key is pressed again, because it would link that key to itself.
    if (! isLast && lastKey >= 0)
        keys[lastKey].next = static_cast<std::int8_t> (key);

    if (! isHeld (key))
    {
        keys[key] = record;
        ++keyCount;
    }
    else if (! isLast)
    {
        // Pressed again: it leaves its place and joins the end of the press order.
        unlink (key);
        // With 60 then 64 held, pressing 60 again has already set 64's next to 60. unlink makes 64
        // the first key, and this record gets previous 64 and no next, so the order is 64, 60.
        // Written before unlink, it would overwrite the links that unlink reads.
        keys[key] = record;
    }
    else
    {
        keys[key].velocity = v;
        keys[key].aftertouch = a;
    }

    lowestKey = std::min (lowestKey, key);
    highestKey = std::max (highestKey, key);
    if (firstKey == -1)
        firstKey = key;
    lastKey = key;
    return true;
}

bool KeyboardDescriptor::removeNote (int key) noexcept
{
    if (! isHeld (key))
        return false;

    // Read before the record is wiped: with 60, 64, 67 pressed in that order, releasing 67 makes
    // 64 the last key.
    const int previous = keys[key].previous;
    unlink (key);
    if (key == lastKey)
        lastKey = previous;

    std::memset (&keys[key], 0xFF, sizeof (Record));
    --keyCount;

    if (keyCount == 0)
    {
        lowestKey = numKeys;
        highestKey = -1;
    }
    else if (key == lowestKey)
    {
        // A single remaining key is already named by the opposite bound; otherwise the next held
        // key above takes over.
        lowestKey = keyCount == 1 ? highestKey : heldAbove (key);
    }
    else if (key == highestKey)
    {
        highestKey = keyCount == 1 ? lowestKey : heldBelow (key);
    }
    return true;
}

// Joins the key's neighbours: with 60, 64, 67, unlinking 64 sets 60's next to 67 and 67's previous
// to 60. The key's own record and lastKey stay untouched, so the caller must update both.
void KeyboardDescriptor::unlink (int key) noexcept
{
    const int previous = keys[key].previous;
    const int next = keys[key].next;
    if (previous >= 0)
        keys[previous].next = static_cast<std::int8_t> (next);
    if (next >= 0)
        keys[next].previous = static_cast<std::int8_t> (previous);
    if (key == firstKey)
        firstKey = next;
}

void KeyboardDescriptor::copyFrom (const KeyboardDescriptor& other) noexcept
{
    // Copying from itself must not walk a list it has just cleared.
    const KeyboardDescriptor source = other;

    clear();
    int steps = 0;
    // The step limit ends the walk after 128 keys even if the links formed a loop. addNote appends
    // each key, which reproduces the press order.
    for (int k = source.firstKey; k >= 0 && steps < numKeys; k = source.keys[k].next, ++steps)
        addNote (k, source.keys[k].velocity, 0);

    orderMode = source.orderMode;
}

int KeyboardDescriptor::getVelocity (int key) const noexcept
{
    return inRange (key) ? keys[key].velocity : 0;
}

bool KeyboardDescriptor::isHeld (int key) const noexcept
{
    return inRange (key) && keys[key].velocity >= 0;
}

int KeyboardDescriptor::getAftertouch (int key) const noexcept
{
    return isHeld (key) ? keys[key].aftertouch : -1;
}

// Checks the range only. A key that is not held stays so, getAftertouch still answers -1 for it,
// and its next addNote overwrites the value.
bool KeyboardDescriptor::setAftertouch (int key, int value) noexcept
{
    if (! inRange (key))
        return false;
    keys[key].aftertouch = static_cast<std::int8_t> (std::clamp (value, 0, 127));
    return true;
}

int KeyboardDescriptor::heldAbove (int key) const noexcept
{
    for (int k = key + 1; k < numKeys; ++k)
        if (keys[k].velocity >= 0)
            return k;
    return numKeys;
}

int KeyboardDescriptor::heldBelow (int key) const noexcept
{
    for (int k = key - 1; k >= 0; --k)
        if (keys[k].velocity >= 0)
            return k;
    return -1;
}

// Needs a valid index, as k is not checked. The constant true lets a query return the call
// directly.
bool KeyboardDescriptor::report (int k, int& key, int& velocity, int& aftertouch) const noexcept
{
    key = k;
    velocity = keys[k].velocity;
    aftertouch = keys[k].aftertouch;
    return true;
}

bool KeyboardDescriptor::getFirst (int& key, int& velocity, int& aftertouch) const noexcept
{
    if (isEmpty())
        return false;
    return report (usesPitchOrder() ? lowestKey : firstKey, key, velocity, aftertouch);
}

bool KeyboardDescriptor::getLast (int& key, int& velocity, int& aftertouch) const noexcept
{
    if (isEmpty())
        return false;
    return report (usesPitchOrder() ? highestKey : lastKey, key, velocity, aftertouch);
}

// In pitch order the starting key need not be held: with 60 and 64 held, 61 leads to 64. In press
// order a key that is not held has no link, so the answer is false with the last key written.
bool KeyboardDescriptor::getNext (int after, int& key, int& velocity, int& aftertouch) const noexcept
{
    if (inRange (after))
    {
        if (usesPitchOrder())
        {
            if (after < highestKey)
                return report (heldAbove (after), key, velocity, aftertouch);
        }
        else if (keys[after].next >= 0)
        {
            return report (keys[after].next, key, velocity, aftertouch);
        }
    }

    // At the end of the order: report where it ends.
    if (! isEmpty())
        report (usesPitchOrder() ? highestKey : lastKey, key, velocity, aftertouch);
    return false;
}

bool KeyboardDescriptor::getPrevious (int before, int& key, int& velocity, int& aftertouch) const noexcept
{
    if (inRange (before))
    {
        if (usesPitchOrder())
        {
            if (lowestKey < before)
                return report (heldBelow (before), key, velocity, aftertouch);
        }
        else if (keys[before].previous >= 0)
        {
            return report (keys[before].previous, key, velocity, aftertouch);
        }
    }

    if (! isEmpty())
        report (usesPitchOrder() ? lowestKey : firstKey, key, velocity, aftertouch);
    return false;
}

bool KeyboardDescriptor::getFirstOther (int other, int& key, int& velocity, int& aftertouch) const noexcept
{
    if (isEmpty())
        return false;

    const int first = usesPitchOrder() ? lowestKey : firstKey;
    // When the other key is the only one held, getNext returns false but still writes that key to
    // the outputs.
    if (first == other)
        return getNext (first, key, velocity, aftertouch);
    return report (first, key, velocity, aftertouch);
}

bool KeyboardDescriptor::getRandom (int& key, int& velocity, int& aftertouch) const noexcept
{
    if (isEmpty())
        return false;

    const int r = tessel::Random15::next();
    // With 3 keys, r = 10922 gives 32766 >> 15 = 0 and r = 10923 gives 32769 >> 15 = 1. The steps
    // then go up by pitch, whatever the order mode.
    const int steps = (keyCount * r) >> 15;   // 0 .. keyCount - 1

    int k = lowestKey;
    for (int i = 0; i < steps; ++i)
        k = heldAbove (k);
    return report (k, key, velocity, aftertouch);
}

int KeyboardDescriptor::getPressOrder (int* keysOut, int capacity) const noexcept
{
    int n = 0;
    for (int k = firstKey; k >= 0 && n < capacity && n < numKeys; k = keys[k].next)
        keysOut[n++] = k;
    return n;
}
