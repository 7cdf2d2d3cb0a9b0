#pragma once

// A library as large as its file can hold, every patch file present, as the benchmarks and
// the measuring tool make it in a home of their own: the patches of the factory folder
// first, a collection of 2,500 patches to export last (where a walk of the entries finds
// it last), and between them as many small patches, in folders of 1,000, as the library
// file then has room for. The library file is written as the last scan of these folders
// left it, so a start finds it up to date and reads it whole. A smaller library of the
// same kind (fillLibrary) holds at most the given number of small patches.

#include "bench/micro/BenchPatch.h"
#include "model/CompressedTreeFile.h"
#include "patches/library/FileBudget.h"
#include "patches/library/MDL_Manager.h"
#include "patches/library/ScanResult.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"

#include <limits>
#include <vector>

namespace tessel::bench
{
inline constexpr int exportedPatches = 2500;
inline const char* const exportedCollection = "Export Set";

// Fills the library of the home this process has entered (HOME and the XDG folders) with
// the factory folder's patches, at most `smallPatches` small ones (fewer when the file has
// no more room) and, when asked, the collection to export; returns how many entries the
// library file holds, 0 when it could not be written.
inline int fillLibrary (int smallPatches, bool withExportedCollection)
{
    using namespace tessel::upb;
    const auto factory = platform::productCommonDataFolder().getChildFile ("Patches");
    const auto user = platform::productDocumentsFolder().getChildFile ("User Patches");
    user.createDirectory();

    juce::ValueTree library (ids::library);
    FileBudget budget (library, treeLimits::library);
    juce::String problem;
    std::vector<juce::ValueTree> leading, trailing;
    const auto admit = [&] (const juce::ValueTree& patch, const juce::File& file, std::vector<juce::ValueTree>& into)
    {
        auto entry = MDL_Manager::readMetadataFromPatch (patch, file.getFullPathName());
        if (budget.admit (entry, problem) != FileBudget::Verdict::fits)
            return false;
        into.push_back (entry);
        return true;
    };

    for (const auto& file : factory.findChildFiles (juce::File::findFiles, false, "*.xml"))
        if (const auto xml = readPatchXml (file))
            admit (juce::ValueTree::fromXml (*xml), file, leading);

    const auto exportFolder = user.getChildFile (exportedCollection);
    exportFolder.createDirectory();
    PatchText exported (189);
    for (int i = 0; withExportedCollection && i < exportedPatches; ++i)
    {
        const auto name = "Export " + juce::String (i);
        const auto file = exportFolder.getChildFile (name + ".xml");
        exported.write (name, exportedCollection, file);
        admit (exported.patch (name, exportedCollection), file, trailing);
    }

    PatchText small (60);
    for (int i = 0; i < smallPatches; ++i)
    {
        const auto bank = "Bank " + juce::String (i / 1000);
        const auto name = "Patch " + juce::String (i);
        const auto folder = user.getChildFile (bank);
        if (i % 1000 == 0)
            folder.createDirectory();
        const auto file = folder.getChildFile (name + ".xml");
        if (! admit (small.patch (name, bank), file, leading))
            break;
        small.write (name, bank, file);
    }

    for (auto* part : { &leading, &trailing })
        for (auto& entry : *part)
            library.appendChild (entry, nullptr);
    library.setProperty (scanning::watchedFolderProperty, scanning::summaryOfFiles (factory), nullptr);
    const auto file = platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");
    return saveGzippedValueTree (library, file, treeLimits::library) ? library.getNumChildren() : 0;
}

inline int fillLibraryToItsCap()
{
    return fillLibrary (std::numeric_limits<int>::max(), true);
}
}
