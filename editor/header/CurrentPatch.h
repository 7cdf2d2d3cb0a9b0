#pragma once

// The patch manager's current patch tree itself, for the parts of the editor that listen
// to it (the header's heart, the patch-name display). A listener added to this tree stays
// with it when the first patch makes it valid, which a copy of the tree would not do.

#include "patches/manager/PatchManager.h"

namespace tessel::gui
{
inline juce::ValueTree& currentPatchTree (tessel::upb::PatchManager& manager)
{
    // The manager keeps the tree for its subclasses; the editor only reads it and listens.
    struct Access : tessel::upb::PatchManager
    {
        using tessel::upb::PatchManager::currentPatch;
    };
    return manager.*(&Access::currentPatch);
}
}
