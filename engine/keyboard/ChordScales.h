#pragma once

// Fitting chord notes into a key: for each of the four scales of the ChordKey choice, the
// shift that moves a pitch at a given interval above the key's root onto the scale.
//
// Scale choices (ChordKey 1..48 = 12 x scale + root + 1):
//   0 "Major"    fits onto 0, 2, 4, 5, 7, 9, 11
//   1 "Harmonic" fits onto 0, 2, 3, 5, 7, 8, 11
//   2 "Melodic"  fits onto 0, 2, 3, 5, 7, 8, 10
//   3 "Natural"  fits onto 0, 2, 3, 5, 7, 9, 11
// (the last two names are the product's own, kept as they are). A major seventh above
// the root belongs to "Major" and "Harmonic", so it stays where it is, whatever the root.

namespace tessel::ChordScales
{
constexpr int numScales = 4;
constexpr int numIntervals = 12;

constexpr int shift[numScales][numIntervals] = {
    { 0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0 },   // Major
    { 0, -1, 0, 0, -1, 0, -1, 0, 0, -1, +1, 0 },   // Harmonic
    { 0, +1, 0, 0, -1, 0, +1, 0, 0, -1, 0, -1 },   // Melodic
    { 0, +1, 0, 0, -1, 0, +1, 0, +1, 0, +1, 0 },   // Natural
};

// Pitch x moved into the key chosen by a ChordKey value (0 = "Off": unchanged).
// Values outside 1..48 are treated as "Off".
constexpr int fitToKey (int chordKey, int x) noexcept
{
    if (chordKey < 1 || chordKey > numScales * numIntervals)
        return x;

    const int root = (chordKey - 1) % numIntervals;
    const int scale = (chordKey - 1) / numIntervals;
    int interval = ((x % numIntervals) + numIntervals) % numIntervals - root;
    if (interval < 0)
        interval += numIntervals;
    return x + shift[scale][interval];
}
}
