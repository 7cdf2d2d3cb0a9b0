/*
 * Ties each settings key to the parameter identifiers it locks, and looks up the table row for a
 * key. Zen_ValueTreeState passes a changed settings property to findGroup, then walks the returned
 * row's identifiers up to its count.
 */
#include "model/tree/LockGroups.h"

#include "model/settings/SettingsIds.h"

namespace tessel::LockGroups
{
const char* const delay[15] = {
    "DelayMixLeft", "DelayMixRight", "DelayFeedbackLeft", "DelayFeedbackRight", "DelayLengthLeft",
    "DelayLengthRight", "DelayLengthLeftSync", "DelayLengthRightSync", "DelayHighpass", "DelayLowpass",
    "DelayDucking", "DelayFeedbackMode", "DelayState", "DelaySync", "DelayLink",
};

const char* const chorus[5] = { "ChorusRate", "ChorusDepth", "ChorusState", "ChorusMode", "ChorusLevel" };

const char* const reverb[8] = {
    "ReverbSize", "ReverbPredelay", "ReverbModFreq", "ReverbModDepth", "ReverbDamping", "ReverbDecay", "ReverbMix",
    "ReverbState",
};

const char* const arpeggiator[7] = {
    "Arpeggio", "ArpeggioOctDir", "ArpeggioOctM1", "ArpeggioOctP1", "ArpeggioOctP2", "ArpeggioOrder", "ArpeggioRate",
};

const char* const chord[3] = { "ChordMemory", "ChordKey", "ChordMode" };

// A row keeps only a pointer to its names, so the count must match the array's length by hand; a
// larger one would make setParametersLocked read past the array.
const Group groups[numGroups] = {
    { &settings::ids::delayLock, delay, 15 },
    { &settings::ids::chorusLock, chorus, 5 },
    { &settings::ids::reverbLock, reverb, 8 },
    { &settings::ids::arpLock, arpeggiator, 7 },
    { &settings::ids::chordLock, chord, 3 },
};

const Group* findGroup (const juce::Identifier& flag) noexcept
{
    for (const auto& group : groups)
        if (flag == *group.flag)
            return &group;
    return nullptr;
}
}
