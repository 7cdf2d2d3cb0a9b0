// The library scan at the size of the largest collections: a full rebuild over 20,000 and
// over 200,000 distinct small patch files (about 3 KB each, in folders of 1,000; the
// larger fixture takes about 700 MB, made in the temporary folder and removed afterwards).
// Target: the cost per patch at 200,000 stays within 1.5 times the cost at 20,000, i.e.
// the scan grows with its folder. "per_patch" is the time per patch file scanned;
// "entries" what the library keeps (at most what its file can hold: all of the 20,000,
// about 100,000 of the 200,000, the rest named on the error stream). The run also checks
// that the next start reads back everything the scan kept (so it uses the file instead of
// scanning again), and fails the benchmark otherwise.
//
//   build/release/bench/zen_micro_bench --benchmark_filter=LibraryScan

#include "bench/micro/BenchPatch.h"
#include "patches/library/MDL_Manager.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tessel::upb;

constexpr int patchesPerFolder = 1000;

// Distinct patches: every one has a name and collection of its own.
struct ScaleFolder
{
    explicit ScaleFolder (int numPatches)
    {
        const tessel::bench::PatchText text (60);
        const auto user = root.getChildFile ("User");
        folders.add (root.getChildFile ("Factory"));
        folders.add (user);
        folders[0].createDirectory();

        for (int i = 0; i < numPatches; ++i)
        {
            const auto bank = "Bank " + juce::String (i / patchesPerFolder);
            const auto name = "Patch " + juce::String (i);
            const auto folder = user.getChildFile (bank);
            if (i % patchesPerFolder == 0)
                folder.createDirectory();

            text.write (name, bank, folder.getChildFile (name + ".xml"));
        }
    }

    ~ScaleFolder() { root.deleteRecursively(); }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zen-library-scale", {}, false);
    juce::Array<juce::File> folders;
};

void BM_LibraryScanDistinctPatches (benchmark::State& state)
{
    const auto numPatches = static_cast<int> (state.range (0));
    const ScaleFolder folder (numPatches);
    const auto libraryFile = folder.root.getChildFile ("Data/UPB_md_lib.tessel");

    MDL_Manager library (libraryFile, nullptr);
    library.setScanFolders (&folder.folders);
    juce::Array<juce::File> scanFiles;

    for (auto _ : state)
        library.rebuildLibrary (nullptr, scanFiles, {});

    state.counters["entries"] = library.getLibraryTree().getNumChildren();
    state.counters["per_patch"] = benchmark::Counter (numPatches, benchmark::Counter::kIsIterationInvariantRate
                                                                      | benchmark::Counter::kInvert);
    state.counters["file_MB"] = static_cast<double> (libraryFile.getSize()) / (1 << 20);
    juce::MemoryOutputStream stream;
    library.getLibraryTree().writeToStream (stream);
    state.counters["tree_MB"] = static_cast<double> (stream.getDataSize()) / (1 << 20);

    // What the next start reads: everything the scan kept, so it does not scan again.
    MDL_Manager next (libraryFile, nullptr);
    const auto loadStart = juce::Time::getMillisecondCounterHiRes();
    next.loadLibrary();
    state.counters["load_s"] = (juce::Time::getMillisecondCounterHiRes() - loadStart) / 1000.0;
    const auto kept = library.getLibraryTree().getNumChildren();
    if (kept == 0 || next.getLibraryTree().getNumChildren() != kept)
        state.SkipWithError ("the next start does not read back what the scan kept");
    if (numPatches <= 20'000 && kept != numPatches)
        state.SkipWithError ("the library does not hold every patch of a folder it has room for");
}
BENCHMARK (BM_LibraryScanDistinctPatches)->Arg (20'000)->Arg (200'000)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
}
