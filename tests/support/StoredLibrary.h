#pragma once

// A stored patch library as large as its file may hold, of the factory bank's entries and
// generated ones, written as the last scan of the installed factory folder would have left
// it: a start takes it as up to date and reads it whole. The generated entries' own patch
// files are not written.

#include "model/CompressedTreeFile.h"
#include "patches/library/FileBudget.h"
#include "patches/library/MDL_Manager.h"
#include "patches/patchfile/PatchFile.h"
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

    // Installs the factory patches and writes a library of them and `generated` made-up
    // entries (as many as the file holds); returns how many entries it holds. With
    // `touchTheirFiles` each made-up entry's file is there (empty), so a check of the
    // entries' files keeps them.
    inline int writeStoredLibrary (int generated, bool touchTheirFiles)
    {
        const auto factory = installFactoryPatches();
        juce::ValueTree library (upb::ids::library);
        upb::FileBudget budget (library, treeLimits::library);
        juce::String problem;
        // The factory bank first, as a scan lists it (the first patch among it).
        for (const auto& file : factory.findChildFiles (juce::File::findFiles, false, "*.xml"))
            if (const auto xml = upb::readPatchXml (file))
                if (auto entry = upb::MDL_Manager::readMetadataFromPatch (juce::ValueTree::fromXml (*xml), file.getFullPathName());
                    budget.admit (entry, problem) == upb::FileBudget::Verdict::fits)
                    library.appendChild (entry, nullptr);
        const auto entries = testkit::generatePatchLibrary (generated, platform::productDocumentsFolder().getChildFile ("User Patches"));
        for (const auto& entry : entries)
        {
            if (budget.admit (entry, problem) != upb::FileBudget::Verdict::fits)
                break;
            library.appendChild (entry.createCopy(), nullptr);
            if (touchTheirFiles)
            {
                const juce::File file (entry[upb::ids::path].toString());
                file.getParentDirectory().createDirectory();
                file.create();
            }
        }
        library.setProperty (upb::scanning::watchedFolderProperty, upb::scanning::summaryOfFiles (factory), nullptr);
        return saveGzippedValueTree (library, storedLibraryFile(), treeLimits::library) ? library.getNumChildren() : 0;
    }

    inline int writeLibraryAtItsCap()
    {
        return writeStoredLibrary (treeLimits::library.maxNodes, false);
    }
}
