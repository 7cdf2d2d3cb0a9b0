#pragma once

// Selects an entry of a generated library as a click in the patch list does: the library
// reports the selection and the browser's panes (the list, the details, the macro names
// and the save form) show the entry. Generated entries name files that do not exist, so
// the patch manager loads nothing and the instrument's own patch and settings stay as
// they were.

#include "patches/manager/PatchManager.h"

namespace tessel::snapshot
{
inline void selectGeneratedEntry (tessel::upb::PatchManager& manager, const juce::ValueTree& entry)
{
    manager.library->setSelected (entry["path"].toString(), true);
}
}
