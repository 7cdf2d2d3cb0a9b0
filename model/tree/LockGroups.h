#pragma once

// The lock groups: fixed lists of parameter identifiers that a flag of the per-instance
// settings locks together. While a group is locked its parameters ignore values given
// through their host-facing setter, so patch loads and host automation leave them alone.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::LockGroups
{
struct Group
{
    const juce::Identifier* flag;           // the per-instance settings key
    const char* const* identifiers;
    int count;
};

extern const char* const delay[15];
extern const char* const chorus[5];
extern const char* const reverb[8];
extern const char* const arpeggiator[7];
extern const char* const chord[3];

// The five groups in the order delay, chorus, reverb, arpeggiator, chord.
constexpr int numGroups = 5;
extern const Group groups[numGroups];

// The group locked by this per-instance key, or nullptr.
const Group* findGroup (const juce::Identifier& flag) noexcept;
}
