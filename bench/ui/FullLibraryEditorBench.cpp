// The interface over a library at its file's cap (about 120,000 patches, FullLibraryHome.h),
// on the message thread as the musician meets it:
// - the editor's opening once the library is there (its browser builds every list);
// - the library's arrival into an editor opened during the start (the lists fill);
// - a save into the full library, from the save dialog's chosen file until the alert
//   that says the library cannot list it ("alert_s"; target: within a second);
// - an export of a collection of 2,500 of its patches, from the chosen file until the
//   file is written and no progress alert shows (target: seconds), with the longest time
//   the message thread was held meanwhile ("held_ms": the window answers throughout).
// Run under a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/zen_ui_bench --benchmark_filter=FullLibrary

#include "bench/micro/FullLibraryHome.h"
#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "model/settings/SettingsIds.h"
#include "testkit/MessagePump.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace
{
using Processor = Zentrova3AudioProcessor;
using Clock = juce::Time;

double now() { return Clock::getMillisecondCounterHiRes() / 1000.0; }

void runUntil (const std::function<bool()>& condition, double timeoutSeconds = 600.0)
{
    const auto deadline = now() + timeoutSeconds;
    while (! condition() && now() < deadline)
        tessel::testkit::runMessagesFor (1);
}

// The longest the message thread stays away from its loop while `condition` is false.
double longestHold (const std::function<bool()>& condition)
{
    double longest = 0.0;
    auto last = now();
    runUntil ([&]
    {
        const auto t = now();
        longest = std::max (longest, t - last);
        last = t;
        return condition();
    });
    return longest;
}

void waitForLibrary (Processor& processor)
{
    runUntil ([&] { return ! processor.patchManager.library->isCheckingFiles()
                           && ! processor.patchManager.library->isWriting(); });
}

struct OpenEditor
{
    explicit OpenEditor (Processor& p) : processor (p)
    {
        editor.reset (dynamic_cast<Zentrova3AudioProcessorEditor*> (processor.createEditorIfNeeded()));
    }
    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void showBrowser()
    {
        processor.perInstanceSettings.setProperty (tessel::settings::ids::isBrowserVisible, true, nullptr);
        tessel::testkit::runMessagesFor (50);
    }

    Zen_PatchBrowser& browser() { return editor->getContainer().getBrowser(); }

    bool alertShows (bool progressOnly)
    {
        for (auto* alert : browser().getAlertManager().getAlerts())
            if (! progressOnly || alert->title.endsWith ("..."))
                return true;
        return false;
    }

    Processor& processor;
    std::unique_ptr<Zentrova3AudioProcessorEditor> editor;
};

// The full library, read, and an editor open on its browser.
struct BrowserOnFullLibrary
{
    BrowserOnFullLibrary() { open.showBrowser(); }

    const juce::ScopedJuceInitialiser_GUI framework;
    const bool homeMade = (tessel::bench::fullLibraryHome(), true);
    Processor processor;
    const bool libraryRead = (waitForLibrary (processor), true);
    OpenEditor open { processor };
};

void FullLibraryEditorOpen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    tessel::bench::fullLibraryHome();
    Processor processor;
    waitForLibrary (processor);
    for (auto _ : state)
    {
        const OpenEditor open (processor);
        benchmark::DoNotOptimize (open.editor.get());
        state.PauseTiming();
        tessel::testkit::runMessagesFor (10);
        state.ResumeTiming();
    }
    state.counters["entries"] = processor.patchManager.library->getLibraryTree().getNumChildren();
}
BENCHMARK (FullLibraryEditorOpen)->Unit (benchmark::kMillisecond)->Iterations (3);

// An editor opened at once, as the standalone opens its window: its lists fill when the
// library has been read. The time is the message thread's for that arrival.
void FullLibraryArrivesInAnOpenBrowser (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    tessel::bench::fullLibraryHome();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::optional<Processor> processor;
        processor.emplace();
        std::optional<OpenEditor> open;
        open.emplace (*processor);
        open->showBrowser();
        auto& library = *processor->patchManager.library;
        double held = 0.0;
        while (library.isLoading())
        {
            const auto start = now();
            tessel::testkit::runMessagesFor (1);
            held = std::max (held, now() - start);
        }
        state.SetIterationTime (held);
        state.counters["rows"] = open->browser().getPatchLibrary().getPatchList().getNumRows();
        open.reset();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (FullLibraryArrivesInAnOpenBrowser)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();

void FullLibrarySaveUntilTheAlert (benchmark::State& state)
{
    BrowserOnFullLibrary fixture;
    auto& processor = fixture.processor;
    auto& open = fixture.open;
    const auto folder = tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
    int round = 0;
    for (auto _ : state)
    {
        const auto file = folder.getChildFile ("Measured Save " + juce::String (++round) + ".xml");
        const auto start = now();
        open.browser().saveAsChosenFile (file);
        runUntil ([&] { return open.alertShows (false); });
        state.SetIterationTime (now() - start);

        state.PauseTiming();
        if (! open.alertShows (false))
            state.SkipWithError ("no alert");
        while (! open.browser().getAlertManager().getAlerts().isEmpty())
            open.browser().getAlertManager().removeAlert (open.browser().getAlertManager().getAlerts().getLast());
        waitForLibrary (processor);
        file.deleteFile();
        state.ResumeTiming();
    }
}
BENCHMARK (FullLibrarySaveUntilTheAlert)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();

void FullLibraryExport2500 (benchmark::State& state)
{
    BrowserOnFullLibrary fixture;
    auto& open = fixture.open;
    auto& menu = open.browser().getCollectionMenu();
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zen-full-library-export", ".zen3Col", false);
    double held = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        target.deleteFile();
        menu.refreshList();
        if (! menu.selectCollection (tessel::bench::exportedCollection))
            state.SkipWithError ("the collection is not listed");
        state.ResumeTiming();

        const auto start = now();
        menu.exportTo (target);
        held = std::max (held, now() - start);
        held = std::max (held, longestHold ([&] { return target.existsAsFile() && ! open.alertShows (true); }));
        state.SetIterationTime (now() - start);
    }
    state.counters["held_ms"] = held * 1000.0;
    state.counters["file_MB"] = static_cast<double> (target.getSize()) / (1 << 20);
    target.deleteFile();
}
BENCHMARK (FullLibraryExport2500)->Unit (benchmark::kMillisecond)->Iterations (2)->UseManualTime();
}
