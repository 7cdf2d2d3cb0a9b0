// The skin archive the build packs: the first load of every entry (extraction to the
// private temporary folder plus decoding), and the paint of one knob frame as the knob
// draws it (one frame of the strip into the knob's bounds).

#include "gui/skin/ArchiveImageSource.h"
#include "platform/Folders.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
const juce::File builtArchive (ZEN_BINARY_DIR "/skin/data.cpt5");

juce::File extractionFolder()
{
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    return tessel::platform::privateTempFolder().getChildFile (module);
}

juce::StringArray entryNames()
{
    juce::StringArray names;
    const tessel::tsl::CPTFile archive (builtArchive);
    for (const auto& entry : archive.getEntries())
        if (! entry.isFolder)
            names.add (entry.name);
    return names;
}

void SkinFirstLoadOfAllEntries (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto names = entryNames();
    int extracted = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        extractionFolder().deleteRecursively();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();

        const tessel::ArchiveImageSource source (builtArchive);
        std::vector<juce::Image> images;
        for (const auto& name : names)
            images.push_back (source.getImage (name));
        // A second round finds every entry extracted and cached: no file is written again.
        for (const auto& name : names)
            benchmark::DoNotOptimize (source.getImage (name));

        state.PauseTiming();
        extracted = extractionFolder().getNumberOfChildFiles (juce::File::findFiles, "*.tessel");
        for (const auto& image : images)
            if (! image.isValid())
                state.SkipWithError ("an entry did not decode");
        images.clear();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
    }
    state.counters["entries"] = (double) names.size();
    state.counters["extracted"] = (double) extracted;
}
BENCHMARK (SkinFirstLoadOfAllEntries)->Unit (benchmark::kMillisecond)->Iterations (5);

void SkinKnobFramePaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const tessel::ArchiveImageSource source (builtArchive);
    const auto strip = source.getImage ("3D/knobs/zentrova3_knob_v4.png");
    if (! strip.isValid())
    {
        state.SkipWithError ("no knob strip");
        return;
    }
    const int frameWidth = strip.getWidth(), frameHeight = strip.getHeight() / 127;
    juce::Image target (juce::Image::ARGB, frameWidth, frameHeight, true);
    juce::Graphics g (target);
    int frame = 0;
    for (auto _ : state)
    {
        g.drawImage (strip, 0, 0, frameWidth, frameHeight, 0, frame * frameHeight, frameWidth, frameHeight);
        frame = (frame + 37) % 127;
    }
}
BENCHMARK (SkinKnobFramePaint)->Unit (benchmark::kMicrosecond);
}
