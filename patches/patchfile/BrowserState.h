#pragma once

// The browser's lasting settings, the tree "UPB_Props": program-change slots, filter
// logic, sort and search modes, confirmation flags, the last save folder and the list of
// patch folders ("GlobalDirectoryList"). It lives in the user settings file (root "user"),
// never in the host state. The patch manager owns the tree and the folder list; these
// functions build, restore and refresh them.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::upb
{
    // The default tree: "ProgChangeSlots" (Slot1..Slot128, "assigned_patch" "Empty",
    // "path" empty), "AndOrStates" ("or", "or"), "QsConfimationState" (true),
    // "ProgChangeOverwriteState" (true), "PatchSortState" (4), "SearchBarState" (1) and
    // "LastDirectorySaved" (the user patch folder).
    juce::ValueTree createDefaultBrowserStateTree (const juce::File& userPatchFolder);

    // The patch folders stored in a user settings tree (as read from the settings file):
    // "Dir0", "Dir1"... of "UPB_Props" › "GlobalDirectoryList". A settings tree that is not
    // valid (no file, unreadable) gives the factory then the user folder; a valid tree
    // without those children gives an empty list. A missing or relative "DirN" gives an
    // entry with an empty path, which the scan skips.
    juce::Array<juce::File> readPatchFolderList (const juce::ValueTree& userSettings,
                                                 const juce::File& factoryPatchFolder,
                                                 const juce::File& userPatchFolder);

    // Lays the children of a saved "UPB_Props" over a default tree: a saved child whose
    // type the default has replaces that child at the saved child's index; other saved
    // children ("GlobalDirectoryList" included) and the saved tree's properties are dropped.
    void mergeSavedBrowserState (juce::ValueTree& state, const juce::ValueTree& savedState);

    // A copy of the default tree (the patch manager's createDefaultBrowserState) with the
    // "UPB_Props" of a user settings tree merged over it.
    juce::ValueTree readBrowserState (const juce::ValueTree& userSettings, const juce::ValueTree& defaultState);

    // Replaces "GlobalDirectoryList" with one "DirN" per folder (full paths, in order) and
    // makes it the last child.
    void updateGlobalDirectoryList (juce::ValueTree& state, const juce::Array<juce::File>& folders);
}
