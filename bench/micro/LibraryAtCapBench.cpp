// A library as large as its file can hold (about 120,000 patches in folders of 1,000, the
// library file at its cap), in a home of its own:
// - what a start costs the thread that constructs the processor (a host's interface
//   thread, the standalone's message thread): the first instance of a process, a second
//   one beside it, and the next start once the first has gone. Target: at most 0.2 s for
//   an instance, nearly nothing for a second one. The library is read in the background:
//   "load_s" says how long until the instance lists it ("entries", so a start that skipped
//   the library does not pass for a quick one), "check_s" how long the check of the
//   entries' files then runs on in the background;
// - an export of a collection of 2,500 of its patches, as the collection menu runs it
//   (gather the saved entries, write the collection file). Target: seconds;
// - the close of the last instance right after the musician changed an entry (a
//   favourite), while the write of the library file for it is due: what a host waits for
//   when the project is closed at once. Target: no write of the library file (the change
//   is recorded beside it), so next to nothing.
// The home is FullLibraryHome.h's.
//
//   build/release/bench/zen_micro_bench --benchmark_filter=FullLibrary

#include "bench/micro/FullLibraryHome.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "testkit/MessagePump.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

namespace
{
using namespace tessel::upb;
using tessel::bench::exportedCollection;
using tessel::bench::exportedPatches;
using tessel::bench::fullLibraryHome;

using Processor = Zentrova3AudioProcessor;

void timeStart (benchmark::State& state, std::optional<Processor>& instance)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    instance.emplace();
    state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
}

// Each iteration is a new start of the program: one instance, constructed and destroyed.
void BM_FullLibraryStart (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    state.counters["file_entries"] = fullLibraryHome().entries;
    double loadSeconds = 0.0, checkSeconds = 0.0;
    for (auto _ : state)
    {
        std::optional<Processor> instance;
        timeStart (state, instance);

        auto& library = *instance->patchManager.library;
        const auto loadStart = juce::Time::getMillisecondCounterHiRes();
        while (library.isLoading())
            tessel::testkit::runMessagesFor (1);
        const auto checkStart = juce::Time::getMillisecondCounterHiRes();
        loadSeconds += (checkStart - loadStart) / 1000.0;
        while (library.isCheckingFiles())
            tessel::testkit::runMessagesFor (1);
        checkSeconds += (juce::Time::getMillisecondCounterHiRes() - checkStart) / 1000.0;
        state.counters["entries"] = library.getLibraryTree().getNumChildren();
        instance.reset();
    }
    state.counters["load_s"] = loadSeconds / static_cast<double> (state.iterations());
    state.counters["check_s"] = checkSeconds / static_cast<double> (state.iterations());
}
BENCHMARK (BM_FullLibraryStart)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();

// A second instance in the same process, beside one that plays on.
void BM_FullLibrarySecondInstance (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    fullLibraryHome();
    const Processor first;
    while (first.patchManager.library->isCheckingFiles())
        tessel::testkit::runMessagesFor (1);
    for (auto _ : state)
    {
        std::optional<Processor> second;
        timeStart (state, second);
        state.counters["entries"] = second->patchManager.library->getLibraryTree().getNumChildren();
    }
}
BENCHMARK (BM_FullLibrarySecondInstance)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();

void BM_FullLibraryExport2500 (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    fullLibraryHome();
    const Processor instance;
    auto& library = *instance.patchManager.library;
    while (library.isCheckingFiles())
        tessel::testkit::runMessagesFor (1);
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

void BM_FullLibraryCloseAfterAnEdit (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    fullLibraryHome();
    int round = 0;
    for (auto _ : state)
    {
        std::optional<Processor> instance;
        instance.emplace();
        auto& library = *instance->patchManager.library;
        while (library.isLoading() || library.isCheckingFiles())
            tessel::testkit::runMessagesFor (1);
        {
            const MDL_Manager::LocalEdit edit (library);
            library.getLibraryTree().getChild (1000 + round).setProperty (ids::favourite, (round / 2) % 2, nullptr);
        }
        library.saveLibraryInBackground();
        ++round;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.reset();
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    }
}
BENCHMARK (BM_FullLibraryCloseAfterAnEdit)->Unit (benchmark::kMillisecond)->Iterations (5)->UseManualTime();
}
