// The editor's cost as a host sees it: construction with the skin not yet extracted (the
// first editor after installing) and with it extracted (every later editor; one opened
// after the last closed decodes the images again, one opened beside another finds them),
// and opening and closing it 100 times: the heap in use, the desktop's windows and the
// number of components of one editor before and after, so a leak shows as growth.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/zen_ui_bench --benchmark_filter=editor

#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "gui/skin/ArchiveImageSource.h"
#include "gui/skin/DecodedImageCache.h"
#include "platform/Folders.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "testkit/MessagePump.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
const juce::File builtSkin (ZEN_BINARY_DIR "/skin/data.cpt5");

std::unique_ptr<juce::AudioProcessorEditor> openEditor (Zentrova3AudioProcessor& processor)
{
    return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded());
}

void closeEditor (Zentrova3AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

void settle()
{
    tessel::testkit::runMessagesFor (50);
}

// Forgets every extracted and decoded skin image, so the next editor extracts them again.
void forgetSkin()
{
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    tessel::platform::privateTempFolder().getChildFile (module).deleteRecursively();
    tessel::DecodedImageCache::releaseUnused();
    tessel::ArchiveImageSource::useArchive (builtSkin);
}

int countComponents (const juce::Component& component)
{
    int count = 1;
    for (auto* child : component.getChildren())
        count += countComponents (*child);
    return count;
}

void editorConstructionCold (benchmark::State& state)
{
    Zentrova3AudioProcessor processor;
    for (auto _ : state)
    {
        state.PauseTiming();
        forgetSkin();
        state.ResumeTiming();
        auto editor = openEditor (processor);
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        closeEditor (processor, editor);
        state.ResumeTiming();
    }
    state.SetLabel ("skin extracted and decoded anew");
}

void editorConstructionWarm (benchmark::State& state)
{
    tessel::ArchiveImageSource::useArchive (builtSkin);
    Zentrova3AudioProcessor processor;
    auto first = openEditor (processor);   // extracts and caches the skin
    closeEditor (processor, first);
    for (auto _ : state)
    {
        auto editor = openEditor (processor);
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        closeEditor (processor, editor);
        state.ResumeTiming();
    }
    state.SetLabel ("skin already extracted");
}

void editorOpenClose100 (benchmark::State& state)
{
    tessel::ArchiveImageSource::useArchive (builtSkin);
    Zentrova3AudioProcessor processor;
    auto& desktop = juce::Desktop::getInstance();

    // One round first, so caches that live for the process are filled before counting.
    auto editor = openEditor (processor);
    const auto componentsPerEditor = countComponents (*editor);
    closeEditor (processor, editor);
    settle();

    const auto heapBefore = mallinfo2().uordblks;
    const auto windowsBefore = desktop.getNumComponents();
    for (auto _ : state)
    {
        for (int i = 0; i < 100; ++i)
        {
            editor = openEditor (processor);
            editor->setSize (1300, 656);
            closeEditor (processor, editor);
        }
        settle();
    }
    const auto heapAfter = mallinfo2().uordblks;
    state.counters["componentsPerEditor"] = componentsPerEditor;
    state.counters["windowsBefore"] = windowsBefore;
    state.counters["windowsAfter"] = desktop.getNumComponents();
    state.counters["heapGrowthKiB"] = ((double) heapAfter - (double) heapBefore) / 1024.0;
}
}

BENCHMARK (editorConstructionCold)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (editorConstructionWarm)->Unit (benchmark::kMillisecond);
BENCHMARK (editorOpenClose100)->Unit (benchmark::kMillisecond)->Iterations (1);
