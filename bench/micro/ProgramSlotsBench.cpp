// What a patch load costs the message thread for the program-change slots. Every load
// (a click, an arrow, a host's program change, each one of a quick run of them) asks again
// which of the assigned slots a program change would load; here all 128 slots hold listed
// patches. Measured in an instance over the factory bank alone (151 patches), over about
// 50,000 patches, and over a library at its file's cap (about 120,000, FullLibraryHome.h):
// - the iteration is that refresh of the slots alone. Target: the same at every size;
// - "load_ms" is a whole load, through the library's selection as the program change
//   takes it (two listed patches in turn), refresh included.
// The homes are made once per size, in the temporary folder (the larger ones take a while,
// and about 170 MB and 400 MB), and removed afterwards.
//
//   build/release/bench/zen_micro_bench --benchmark_filter=ProgramSlots

#include "bench/micro/FullLibraryHome.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "testkit/MessagePump.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace
{
using namespace tessel::upb;

constexpr int factoryBank = 0, fullLibrary = -1;

// The factory bank of the source tree, where the install puts it.
void installFactoryBank()
{
    const auto folder = tessel::platform::productCommonDataFolder().getChildFile ("Patches");
    folder.createDirectory();
    const juce::File source (ZEN_SOURCE_DIR);
    source.getChildFile ("resources/Init.xml").copyFileTo (folder.getChildFile ("Init.xml"));
    for (const auto& patch : source.getChildFile ("resources/patches").findChildFiles (juce::File::findFiles, false, "*.xml"))
        patch.copyFileTo (folder.getChildFile (patch.getFileName()));
}

void measureSlots (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    Zentrova3AudioProcessor instance;
    auto& manager = instance.patchManager;
    auto& library = *manager.library;
    while (library.isLoading() || library.isCheckingFiles() || library.isRebuildingInBackground())
        tessel::testkit::runMessagesFor (1);

    // The slots take patches spread over the whole library, the last one included.
    const auto entries = library.getLibraryTree();
    const int count = entries.getNumChildren();
    auto slots = manager.browserState->getChildWithName (ids::progChangeSlots);
    const int numSlots = juce::jmin (slots.getNumChildren(), count);
    for (int program = 0; program < numSlots; ++program)
    {
        const auto entry = entries.getChild (count - 1 - static_cast<int> (static_cast<juce::int64> (program) * (count - 1) / juce::jmax (1, numSlots - 1)));
        auto slot = slots.getChild (program);
        slot.setProperty (ids::path, entry[ids::path], nullptr);
        slot.setProperty (ids::assignedPatch, entry[ids::name], nullptr);
    }

    int loading = 0;
    for (int program = 0; program < numSlots; ++program)
        loading += manager.programChange.loads (program) ? 1 : 0;
    // Every slot but the one of the patch that plays (if it is among them) loads.
    if (loading < numSlots - 1)
        state.SkipWithError ("the slots do not load the listed patches");

    for (auto _ : state)
        manager.programChange.refreshLoadingSlots();

    constexpr int loads = 20;
    const juce::String paths[] = { slots.getChild (0)[ids::path].toString(), slots.getChild (1)[ids::path].toString() };
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < loads; ++i)
        manager.selectInLibrary (paths[i % 2]);
    state.counters["load_ms"] = (juce::Time::getMillisecondCounterHiRes() - start) / loads;
    if (manager.getCurrentPatchPath() != paths[(loads - 1) % 2])
        state.SkipWithError ("the patches did not load");

    state.counters["entries"] = count;
    state.counters["slots"] = numSlots;
}

void BM_ProgramSlotsRefresh (benchmark::State& state)
{
    const auto size = static_cast<int> (state.range (0));
    if (size == fullLibrary)
    {
        tessel::bench::fullLibraryHome();
        measureSlots (state);
        return;
    }

    const tessel::bench::BenchHome home;
    installFactoryBank();
    if (size != factoryBank && tessel::bench::fillLibrary (size, false) == 0)
        state.SkipWithError ("the library file was not written");
    measureSlots (state);
}
BENCHMARK (BM_ProgramSlotsRefresh)->ArgName ("patches")->Arg (factoryBank)->Arg (50'000)->Arg (fullLibrary)
    ->Unit (benchmark::kMicrosecond)->Iterations (100);
}
