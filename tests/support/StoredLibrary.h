#pragma once

// A stored patch library as large as its file may hold, of generated entries, written as
// the last scan of the installed factory folder would have left it: a start takes it as
// up to date and reads it whole, which holds the thread that builds the instrument for
// seconds. The entries' own patch files are not written.

#include "model/CompressedTreeFile.h"
#include "patches/library/FileBudget.h"
#include "patches/library/ScanResult.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"
#include "testkit/GeneratedPatchLibrary.h"
#include "tests/support/FactoryData.h"

namespace tessel::test
{
    // The library file a start reads.
    inline juce::File storedLibraryFile()
    {
        return platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");
    }

    // Installs the factory patches and writes the library; returns how many entries it holds.
    inline int writeLibraryAtItsCap()
    {
        const auto factory = installFactoryPatches();
        juce::ValueTree library (upb::ids::library);
        upb::FileBudget budget (library, treeLimits::library);
        juce::String problem;
        const auto generated = testkit::generatePatchLibrary (treeLimits::library.maxNodes,
                                                              platform::productDocumentsFolder().getChildFile ("User Patches"));
        for (const auto& entry : generated)
        {
            if (budget.admit (entry, problem) != upb::FileBudget::Verdict::fits)
                break;
            library.appendChild (entry.createCopy(), nullptr);
        }
        library.setProperty (upb::scanning::watchedFolderProperty, upb::scanning::summaryOfFiles (factory), nullptr);
        return saveGzippedValueTree (library, storedLibraryFile(), treeLimits::library) ? library.getNumChildren() : 0;
    }
}
