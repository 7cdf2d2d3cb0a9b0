// Loading the largest patch a user can make (every table and line source full): reading
// and parsing the file, then giving the four tables their parts, as a patch load does.
// The patch file cap is derived from this patch, so this is the worst load any file can
// cause.

#include "engine/tables/LFOTable.h"
#include "engine/tables/Wavetable.h"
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
        tessel::upb::writePatchXml (zen::largestpatch::largestPatch (base), file);
        return file;
    }
}

static void BM_LargestPatchLoad (benchmark::State& state)
{
    const auto file = writeLargestPatch();
    Wavetable wavetables[2];
    LFOTable lfoTables[2];
    for (auto _ : state)
    {
        const auto xml = tessel::upb::readPatchXml (file);
        const auto tables = juce::ValueTree::fromXml (*xml).getChildWithName ("wavetable_data");
        for (int i = 0; i < 2; ++i)
        {
            wavetables[i].setState (tables.getChild (i));
            lfoTables[i].setState (tables.getChild (2 + i));
        }
        benchmark::DoNotOptimize (tables);
    }
    state.counters["file MB"] = (double) file.getSize() / (1024.0 * 1024.0);
    file.deleteFile();
}
BENCHMARK (BM_LargestPatchLoad)->Unit (benchmark::kMillisecond)->Iterations (3);
