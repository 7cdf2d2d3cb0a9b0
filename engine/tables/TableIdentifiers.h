#pragma once

// Names of the table trees: the content of ".tswv" and ".tsln" files and of the
// "wavetable_data" tree in patches and in the host state.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::TableIDs
{
inline const juce::Identifier table ("Table");
inline const juce::Identifier wavetableData ("wavetable_data");
inline const juce::Identifier waveSource ("WaveSource");
inline const juce::Identifier lineSource ("LineSource");
inline const juce::Identifier point ("Point");

inline const juce::Identifier interpolationType ("interpolation-type");
inline const juce::Identifier position ("position");
inline const juce::Identifier data ("data");
inline const juce::Identifier x ("x");
inline const juce::Identifier y ("y");
inline const juce::Identifier power ("power");

// Set by the table editor on a table's state tree.
inline const juce::Identifier name ("name");
inline const juce::Identifier category ("category");
inline const juce::Identifier notes ("notes");

inline const char* const wavetableExtension = ".tswv";
inline const char* const lfoTableExtension = ".tsln";
}
