// Round trip of a settings-sized tree through the compressed tree file, and what a
// hostile collection file costs: 1.97 million empty trees in 81 KB (refused before any
// is built), and the most empty trees a collection may hold (read whole). The counter
// "MB" is the growth of the process's resident memory while the tree is held.

#include "model/CompressedTreeFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>

namespace
{
void BM_CompressedTreeFileRoundTrip (benchmark::State& state)
{
    juce::ValueTree tree ("user");
    for (int i = 0; i < state.range (0); ++i)
        tree.appendChild (juce::ValueTree ("entry").setProperty ("index", i, nullptr)
                                                   .setProperty ("name", "Entry " + juce::String (i), nullptr),
                          nullptr);

    const auto file = juce::File::createTempFile (".tessel");
    for (auto _ : state)
    {
        tessel::saveGzippedValueTree (tree, file);
        benchmark::DoNotOptimize (tessel::loadGzippedValueTree (file));
    }
    file.deleteFile();
}

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double> (resident) * 4096.0 / (1024.0 * 1024.0);
}

// A collection file whose root holds `children` empty trees.
juce::File collectionOfEmptyTrees (int children)
{
    juce::MemoryOutputStream zipped;
    {
        juce::GZIPCompressorOutputStream zip (zipped);
        zip.writeString ("TESSEL_COLLECTION");
        zip.writeCompressedInt (0);
        zip.writeCompressedInt (children);
        for (int i = 0; i < children; ++i)
        {
            zip.writeString ("a");
            zip.writeCompressedInt (0);
            zip.writeCompressedInt (0);
        }
    }
    const auto file = juce::File::createTempFile (".zen3Col");
    file.replaceWithData (zipped.getData(), zipped.getDataSize());
    return file;
}

void BM_CompressedTreeFileEmptyTrees (benchmark::State& state)
{
    const auto file = collectionOfEmptyTrees (static_cast<int> (state.range (0)));
    double megabytes = 0.0;
    for (auto _ : state)
    {
        const auto before = residentMegabytes();
        const auto tree = tessel::loadGzippedValueTree (file, tessel::treeLimits::collection);
        megabytes = std::max (megabytes, residentMegabytes() - before);
        state.counters["read"] = tree.isValid() ? 1.0 : 0.0;
    }
    state.counters["MB"] = megabytes;
    state.counters["fileKB"] = static_cast<double> (file.getSize()) / 1024.0;
    file.deleteFile();
}
}
BENCHMARK (BM_CompressedTreeFileRoundTrip)->Arg (10)->Arg (1000);
BENCHMARK (BM_CompressedTreeFileEmptyTrees)->Arg (1970000)->Arg (tessel::treeLimits::collection.maxNodes - 1)
    ->Unit (benchmark::kMillisecond)->Iterations (3);
