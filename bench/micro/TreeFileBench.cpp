// Round trip of a settings-sized tree through the compressed tree file.

#include "model/CompressedTreeFile.h"

#include <benchmark/benchmark.h>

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
}
BENCHMARK (BM_CompressedTreeFileRoundTrip)->Arg (10)->Arg (1000);
