#include "legacy/LegacyPatchConverter.h"

// No conversion yet: every legacy file is reported as not convertible.

LegacyPatchConverter::LegacyPatchConverter (Zen_PatchManager& manager, Zen_ValueTreeState& tree, TableSet* tableSet)
    : patchManager (manager), parameterTree (tree), tables (tableSet)
{
}

LegacyPatchConverter::~LegacyPatchConverter() = default;

juce::ValueTree LegacyPatchConverter::convert (const juce::String&)
{
    return {};
}
