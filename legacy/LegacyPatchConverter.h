#pragma once

// Converts a patch file of the instrument's earlier versions into a current patch tree.

#include <juce_data_structures/juce_data_structures.h>

class Zen_PatchManager;
class Zen_ValueTreeState;
class TableSet;

class LegacyPatchConverter
{
public:
    LegacyPatchConverter (Zen_PatchManager& patchManager, Zen_ValueTreeState& parameterTree, TableSet* tables);
    ~LegacyPatchConverter();

    // A new patch tree converted from the legacy file at the path, or an invalid tree.
    juce::ValueTree convert (const juce::String& path);

private:
    [[maybe_unused]] Zen_PatchManager& patchManager;
    [[maybe_unused]] Zen_ValueTreeState& parameterTree;
    [[maybe_unused]] TableSet* tables;
};
