#pragma once

// A generated library in the instrument's own patch library, and an entry of it selected
// as a click in the patch list selects it.
//
// The library reads its file, and checks that its entries' files are there, in the
// background; generated entries name files that are never written, so that work is let
// end before they are added (a check still running would drop them). A selected entry's
// file is written first (an empty patch with the entry's metadata), so the selection loads
// it as a click loads a patch and the browser's panes (the list, the details, the macro
// names and the save form) show the entry.

#include "patches/manager/PatchManager.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "testkit/GeneratedPatchLibrary.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
inline void addGeneratedLibrary (tessel::upb::PatchManager& manager, int count, const juce::File& folder)
{
    auto& library = *manager.library;
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while ((library.isLoading() || library.isCheckingFiles() || library.isRebuildingInBackground())
           && juce::Time::getMillisecondCounter() < end)
        Session::pump (10);

    for (const auto& entry : tessel::testkit::generatePatchLibrary (count, folder))
        library.addEntry (entry.createCopy());
}

inline void selectGeneratedEntry (tessel::upb::PatchManager& manager, const juce::ValueTree& entry)
{
    namespace ids = tessel::upb::ids;
    const juce::File file (entry[ids::path].toString());
    auto patch = tessel::upb::createEmptyPatch();
    auto metadata = patch.getChildWithName (ids::metadata);
    for (const auto& id : { ids::name, ids::author, ids::collection, ids::category, ids::notes })
        metadata.setProperty (id, entry[id], nullptr);
    file.getParentDirectory().createDirectory();
    tessel::upb::writePatchXml (patch, file);

    manager.library->setSelected (file.getFullPathName(), true);
}
}
