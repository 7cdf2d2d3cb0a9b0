#pragma once

// The browser's program-change slots as a musician fills them in an earlier session: each
// given program holds a patch file. Set in the patch manager's browser state; the settings,
// slots included, are written as that instance closes.

#include "patches/patchfile/PatchIds.h"

#include <juce_data_structures/juce_data_structures.h>

#include <initializer_list>
#include <utility>

namespace tessel::test
{
inline void assignProgramSlots (const juce::ValueTree& browserState, std::initializer_list<std::pair<int, juce::File>> patches)
{
    namespace ids = tessel::upb::ids;
    const auto slots = browserState.getChildWithName (ids::progChangeSlots);
    for (const auto& [program, patch] : patches)
    {
        auto slot = slots.getChild (program);
        slot.setProperty (ids::assignedPatch, patch.getFileNameWithoutExtension(), nullptr);
        slot.setProperty (ids::path, patch.getFullPathName(), nullptr);
    }
}
}
