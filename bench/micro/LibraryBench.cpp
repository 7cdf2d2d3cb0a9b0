// The patch library at the size of a large user collection: a full rebuild over 1,000
// patch files (targets: under 3 s), the load of a 1,000-entry library file (under
// 200 ms), and what a host waits for when an instance starts without a library file
// (the rebuild then runs in the background: no patch folder is read in that time). The
// patches are full-sized: every parameter, macros and four tables.

#include "bench/micro/BenchPatch.h"
#include "patches/library/MDL_Manager.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tessel::upb;

constexpr int numPatches = 1000;

juce::ValueTree benchPatch (int index)
{
    auto patch = tessel::bench::benchPatch ("Patch " + juce::String (index), "Collection " + juce::String (index % 20), 189);

    // Four tables, each with two key frames of 1024 bytes of wave data.
    juce::MemoryBlock wave (1024);
    for (size_t i = 0; i < wave.getSize(); ++i)
        wave[i] = static_cast<char> ((i * 7 + static_cast<size_t> (index)) & 0xff);
    juce::ValueTree tables (ids::wavetableData);
    for (int t = 0; t < 4; ++t)
    {
        juce::ValueTree table ("Table");
        for (int k = 0; k < 2; ++k)
            table.appendChild (juce::ValueTree ("WaveSource").setProperty ("position", k * 255, nullptr)
                                                              .setProperty ("data", wave.toBase64Encoding(), nullptr),
                               nullptr);
        tables.appendChild (table, nullptr);
    }
    patch.appendChild (tables, nullptr);
    return patch;
}

struct BenchFolder
{
    BenchFolder()
    {
        folders.add (root.getChildFile ("Factory"));
        folders.add (root.getChildFile ("User"));
        for (auto& f : folders)
            f.createDirectory();
        for (int i = 0; i < numPatches; ++i)
            writePatchXml (benchPatch (i), folders[i % 2].getChildFile ("Patch " + juce::String (i) + ".xml"));
    }

    ~BenchFolder() { root.deleteRecursively(); }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zen-library-bench", {}, false);
    juce::Array<juce::File> folders;
};

BenchFolder& benchFolder()
{
    static BenchFolder folder;
    return folder;
}

void BM_LibraryRebuild1000Patches (benchmark::State& state)
{
    auto& bench = benchFolder();
    MDL_Manager library (bench.root.getChildFile ("Data/UPB_md_lib.tessel"), nullptr);
    library.setScanFolders (&bench.folders);
    juce::Array<juce::File> scanFiles;

    for (auto _ : state)
        library.rebuildLibrary (nullptr, scanFiles, {});

    state.counters["entries"] = library.getLibraryTree().getNumChildren();
}
BENCHMARK (BM_LibraryRebuild1000Patches)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_LibraryLoad1000Entries (benchmark::State& state)
{
    auto& bench = benchFolder();
    const auto file = bench.root.getChildFile ("Data/UPB_md_lib.tessel");
    MDL_Manager library (file, nullptr);
    library.setScanFolders (&bench.folders);
    juce::Array<juce::File> scanFiles;
    library.rebuildLibrary (nullptr, scanFiles, {});

    for (auto _ : state)
        library.loadLibrary();

    state.counters["entries"] = library.getLibraryTree().getNumChildren();
}
BENCHMARK (BM_LibraryLoad1000Entries)->Unit (benchmark::kMillisecond)->Iterations (20);

void BM_LibraryStartWithoutLibraryFile (benchmark::State& state)
{
    auto& bench = benchFolder();
    const auto file = bench.root.getChildFile ("Data/start.tessel");
    for (auto _ : state)
    {
        MDL_Manager library (file, nullptr);
        library.setScanFolders (&bench.folders);
        library.startRebuildInBackground ({});

        state.PauseTiming();
        library.stopRebuildInBackground();
        file.deleteFile();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_LibraryStartWithoutLibraryFile)->Unit (benchmark::kMillisecond)->Iterations (20);
}
