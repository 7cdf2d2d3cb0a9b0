#include "bench/measure/MeasureHome.h"

#include "bench/micro/BenchPatch.h"
#include "model/CompressedTreeFile.h"
#include "patches/library/FileBudget.h"
#include "patches/library/MDL_Manager.h"
#include "patches/library/ScanResult.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"

#include <cstdlib>
#include <vector>

namespace tessel::measure
{
Home::Home (const juce::String& kind)
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zen-measure-" + kind, {}, false))
{
    root.createDirectory();
}

Home::~Home()
{
    if (! keep)
        root.deleteRecursively();
}

void Home::enter() const
{
    ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", root.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", root.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
    for (const char* name : { "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" })
        ::unsetenv (name);
}

bool installFactoryBank (const juce::File& sourceFolder, const juce::File& buildFolder, juce::String& failure)
{
    juce::ChildProcess install;
    if (! install.start (juce::StringArray { "bash", sourceFolder.getChildFile ("scripts/install").getFullPathName(),
                                             buildFolder.getFullPathName() }))
    {
        failure = "scripts/install could not be started";
        return false;
    }
    const auto output = install.readAllProcessOutput();
    if (install.getExitCode() == 0)
        return true;
    failure = "scripts/install failed:\n" + output;
    return false;
}

int fillLibraryToItsCap()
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

    // The factory bank as installed, the first patch among it.
    for (const auto& file : factory.findChildFiles (juce::File::findFiles, false, "*.xml"))
        if (const auto xml = readPatchXml (file))
            admit (juce::ValueTree::fromXml (*xml), file, leading);

    // The collection to export comes last in the library, where a walk finds it last.
    const auto exportFolder = user.getChildFile (exportedCollection);
    exportFolder.createDirectory();
    tessel::bench::PatchText exported (189);
    for (int i = 0; i < exportedPatches; ++i)
    {
        const auto name = "Export " + juce::String (i);
        const auto file = exportFolder.getChildFile (name + ".xml");
        exported.write (name, exportedCollection, file);
        admit (exported.patch (name, exportedCollection), file, trailing);
    }

    // The rest: small patches, distinct by name and collection, until the file is full.
    tessel::bench::PatchText small (60);
    for (int i = 0;; ++i)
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
}
