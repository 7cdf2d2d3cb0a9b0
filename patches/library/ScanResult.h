#pragma once

// What a scan of the patch folders hands over (the library's own files share it): a fresh
// library tree that is nobody else's yet, the scan's lists, and the folder summary that
// tells a later start whether the library file still describes the installed patches.

#include "patches/library/LibraryStore.h"
#include "patches/patchfile/PatchIds.h"

#include <vector>

namespace tessel::upb
{
struct LibraryStore::ScanResult
{
    juce::ValueTree tree { ids::library };
    std::vector<juce::String> invalid, legacy, duplicates, unreadable;
    std::vector<juce::String> leftOut;   // files the library file had no room for
};

namespace scanning
{
    // The root property of the library that holds the summary of the watched folder.
    inline const juce::Identifier watchedFolderProperty { "watchedFolder" };

    // The number, total size and latest change of the files below a folder ("" when there
    // is no such folder).
    juce::String summaryOfFiles (const juce::File& folder);
}
}
