// A library as large as its file can hold (about 120,000 patches in folders of 1,000, the
// library file at its cap), in a home of its own:
// - what a start costs the thread that constructs the processor (a host's interface
//   thread, the standalone's message thread): the first instance of a process, a second
//   one beside it, and the next start once the first has gone. Target: the full library
//   adds at most about a second to a start on a quiet machine ("entries" says how many
//   the instance holds, so a start that skipped the library does not pass for a quick one;
//   "check_s" how long the check of the entries' files then runs on in the background);
// - an export of a collection of 2,500 of its patches, as the collection menu runs it
//   (gather the saved entries, write the collection file). Target: seconds.
// The home (about 400 MB of patch files) is made once, in the temporary folder, on the
// first benchmark that needs it, and removed at exit.
//
//   build/release/bench/zen_micro_bench --benchmark_filter=FullLibrary

#include "bench/micro/BenchPatch.h"
#include "patches/library/FileBudget.h"
#include "patches/library/MDL_Manager.h"
#include "patches/library/ScanResult.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "testkit/MessagePump.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

namespace
{
using namespace tessel::upb;

constexpr int exportedPatches = 2500;
const juce::String exportedCollection { "Export Set" };

// Points HOME and the XDG folders into a fresh temporary folder while it lives, so the
// benchmark never reads or writes the user's own library.
class BenchHome
{
public:
    BenchHome()
    {
        for (const char* name : variables)
            if (const char* value = std::getenv (name))
                saved.emplace_back (name, value);
        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            ::setenv (name, root.getChildFile (name).getFullPathName().toRawUTF8(), 1);
        for (const char* name : { "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" })
            ::unsetenv (name);
    }

    ~BenchHome()
    {
        for (const char* name : variables)
            ::unsetenv (name);
        for (const auto& [name, value] : saved)
            ::setenv (name.c_str(), value.c_str(), 1);
        root.deleteRecursively();
    }

    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("zen-full-library", {}, false);

private:
    static constexpr const char* variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                 "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" };
    std::vector<std::pair<std::string, std::string>> saved;
};

// The installed first patch in the factory folder, the collection to export, and as many
// small patches as the library file then has room for; the library file as the last scan
// of these folders wrote it (so a start finds it up to date and scans nothing).
struct FullLibraryHome
{
    FullLibraryHome()
    {
        const auto factory = tessel::platform::productCommonDataFolder().getChildFile ("Patches");
        const auto user = tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
        factory.createDirectory();
        user.createDirectory();

        // Room is kept for the first patch and the exported collection; the collection
        // comes last in the library, where a look-up that walks the entries finds it last.
        juce::ValueTree library (ids::library);
        FileBudget budget (library, tessel::treeLimits::library);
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

        auto first = tessel::bench::benchPatch ("First", "Factory", 189);
        first.getChildWithName (ids::metadata).setProperty (ids::alpha, 1, nullptr);
        const auto firstFile = factory.getChildFile ("First.xml");
        writePatchXml (first, firstFile);
        admit (first, firstFile, leading);

        const auto exportFolder = user.getChildFile (exportedCollection);
        exportFolder.createDirectory();
        for (int i = 0; i < exportedPatches; ++i)
        {
            const auto patch = tessel::bench::benchPatch ("Export " + juce::String (i), exportedCollection, 189);
            const auto file = exportFolder.getChildFile ("Export " + juce::String (i) + ".xml");
            writePatchXml (patch, file);
            admit (patch, file, trailing);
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
        entries = library.getNumChildren();
        tessel::saveGzippedValueTree (library, tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel"),
                                      tessel::treeLimits::library);
    }

    int entries = 0;
};

// The home is made once per run and goes with the process.
FullLibraryHome& fullLibraryHome()
{
    static BenchHome home;
    static FullLibraryHome library;
    return library;
}

using Processor = Zentrova3AudioProcessor;

void timeStart (benchmark::State& state, std::optional<Processor>& instance)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    instance.emplace();
    state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    state.counters["entries"] = instance->patchManager.library->getLibraryTree().getNumChildren();
}

// Each iteration is a new start of the program: one instance, constructed and destroyed.
void BM_FullLibraryStart (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    state.counters["file_entries"] = fullLibraryHome().entries;
    double checkSeconds = 0.0;
    for (auto _ : state)
    {
        std::optional<Processor> instance;
        timeStart (state, instance);

        const auto checkStart = juce::Time::getMillisecondCounterHiRes();
        while (instance->patchManager.library->isCheckingFiles())
            tessel::testkit::runMessagesFor (1);
        checkSeconds += (juce::Time::getMillisecondCounterHiRes() - checkStart) / 1000.0;
        instance.reset();
    }
    state.counters["check_s"] = checkSeconds / static_cast<double> (state.iterations());
}
BENCHMARK (BM_FullLibraryStart)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();

// A second instance in the same process, beside one that plays on.
void BM_FullLibrarySecondInstance (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    fullLibraryHome();
    const Processor first;
    for (auto _ : state)
    {
        std::optional<Processor> second;
        timeStart (state, second);
    }
}
BENCHMARK (BM_FullLibrarySecondInstance)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();

void BM_FullLibraryExport2500 (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    fullLibraryHome();
    const Processor instance;
    auto& library = *instance.patchManager.library;
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zen-full-library-export", ".zen3Col", false);

    for (auto _ : state)
    {
        library.collectCollectionFiles (exportedCollection);
        if (! library.writeCollectionFile (target).written)
            state.SkipWithError ("the collection file was not written");
    }

    state.counters["patches"] = static_cast<double> (library.getExportFiles().size());
    state.counters["file_MB"] = static_cast<double> (target.getSize()) / (1 << 20);
    if (static_cast<int> (library.getExportFiles().size()) != exportedPatches)
        state.SkipWithError ("the export did not gather every patch of the collection");
    target.deleteFile();
}
BENCHMARK (BM_FullLibraryExport2500)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
}
