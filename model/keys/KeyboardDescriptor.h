#pragma once

// A set of held keys (0..127) with velocity and aftertouch, kept at once in pitch order
// (lowest and highest key, scans up and down) and in press order (a doubly linked list
// from the first pressed to the last pressed key). The keyboard handler asks it for the
// first, last, next, previous or a random key; the chord memory keeps one as its chord.
//
// Layout: one 4-byte record per key number, all signed bytes: velocity (negative = not
// held), aftertouch, previous and next key in press order (-1 = none). An empty record is
// all bytes 0xFF. The object is plain fixed-size data: copying it copies the set.
//
// Every operation is free of allocation, locks and trees, so it runs on the audio thread.
// The "chords" tree that patches store is kept by ChordMemory, never here.
//
// Key numbers outside 0..127 are ignored by the editing operations and answer "not
// found" in the link queries; velocities and aftertouch are kept within 0..127, so a
// stored key always reads as held.

#include <cstdint>

class KeyboardDescriptor
{
public:
    static constexpr int numKeys = 128;

    enum OrderMode : int
    {
        PressOrder = 0,   // any value other than PitchOrder
        PitchOrder = 1,
    };

    // Every record empty, no key held. Owners still call clear() before first use.
    KeyboardDescriptor() noexcept;
    virtual ~KeyboardDescriptor() = default;

    KeyboardDescriptor (const KeyboardDescriptor&) = default;
    KeyboardDescriptor& operator= (const KeyboardDescriptor&) = default;

    // The key becomes held (or is updated) and becomes the last pressed key. Returns
    // false when the key number is outside 0..127 (nothing changes).
    bool addNote (int key, int velocity, int aftertouch) noexcept;

    // Releases a held key; returns false (and changes nothing) when it is not held.
    bool removeNote (int key) noexcept;

    void clear() noexcept;

    // Becomes a copy of the other's held keys in its press order, with aftertouch 0;
    // both end with the other's order mode.
    void copyFrom (const KeyboardDescriptor& other) noexcept;

    int getVelocity (int key) const noexcept;   // negative when not held, 0 outside 0..127
    bool isHeld (int key) const noexcept;
    int getAftertouch (int key) const noexcept; // -1 when not held or outside 0..127
    bool setAftertouch (int key, int value) noexcept;

    int getKeyCount() const noexcept { return keyCount; }
    bool isEmpty() const noexcept { return keyCount == 0; }

    int getLowestKey() const noexcept { return lowestKey; }     // 128 when none
    int getHighestKey() const noexcept { return highestKey; }   // -1 when none
    int getFirstKey() const noexcept { return firstKey; }       // earliest pressed, -1 when none
    int getLastKey() const noexcept { return lastKey; }         // latest pressed, -1 when none

    int getOrderMode() const noexcept { return orderMode; }
    void setOrderMode (int mode) noexcept { orderMode = mode; }

    // Queries in the order of the order mode. Each returns whether a key was found and
    // writes key, velocity and aftertouch. Next and previous also write the end of the
    // order they ran into (last or first key) when they find nothing but keys are held.
    bool getFirst (int& key, int& velocity, int& aftertouch) const noexcept;
    bool getLast (int& key, int& velocity, int& aftertouch) const noexcept;
    bool getNext (int after, int& key, int& velocity, int& aftertouch) const noexcept;
    bool getPrevious (int before, int& key, int& velocity, int& aftertouch) const noexcept;
    bool getFirstOther (int other, int& key, int& velocity, int& aftertouch) const noexcept;

    // A held key chosen with the engine's 15-bit generator (tessel::Random15).
    bool getRandom (int& key, int& velocity, int& aftertouch) const noexcept;

    // The held keys in press order, first pressed first; returns how many were written.
    int getPressOrder (int* keysOut, int capacity) const noexcept;

private:
    struct Record
    {
        std::int8_t velocity, aftertouch, previous, next;
    };

    static bool inRange (int key) noexcept { return key >= 0 && key < numKeys; }
    bool usesPitchOrder() const noexcept { return orderMode == PitchOrder; }
    bool report (int k, int& key, int& velocity, int& aftertouch) const noexcept;
    int heldAbove (int key) const noexcept;
    int heldBelow (int key) const noexcept;
    void unlink (int key) noexcept;

    int keyCount = 0;
    Record keys[numKeys];
    int lowestKey = numKeys;
    int highestKey = -1;
    int firstKey = -1;
    int lastKey = -1;
    int orderMode = PressOrder;
};
