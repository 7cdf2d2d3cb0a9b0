// Loading the largest patch a user can make (every table and line source full): reading
// and parsing the file, then giving the four tables their parts, as a patch load does.
// The patch file cap is derived from this patch, so this is the worst load any file can
// cause.

#include "engine/tables/TableIdentifiers.h"
#include "engine/tables/TableSet.h"
#include "patches/patchfile/PatchFile.h"
#include "testkit/LargestPatch.h"

#include <benchmark/benchmark.h>

namespace
{
    juce::File writeLargestPatch()
    {
        juce::ValueTree base ("patch");
        base.appendChild (juce::ValueTree ("metadata").setProperty ("name", "Largest", nullptr), nullptr);
        base.appendChild (juce::ValueTree ("parameter_data"), nullptr);
        base.appendChild (juce::ValueTree ("macro_data"), nullptr);
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("Largest", ".xml");
        tessel::upb::writePatchXml (tessel::largestpatch::largestPatch (base), file);
        return file;
    }
}

namespace
{
void BM_LargestPatchLoad (benchmark::State& state)
{
    const auto file = writeLargestPatch();
    tessel::TableSet tables;
    for (auto _ : state)
    {
        const auto xml = tessel::upb::readPatchXml (file);
        const bool allTaken = tables.applyWavetableData (juce::ValueTree::fromXml (*xml).getChildWithName (tessel::TableIDs::wavetableData));
        benchmark::DoNotOptimize (allTaken);
    }
    state.counters["file MB"] = (double) file.getSize() / (1024.0 * 1024.0);
    file.deleteFile();
}
BENCHMARK (BM_LargestPatchLoad)->Unit (benchmark::kMillisecond)->Iterations (3);
}
