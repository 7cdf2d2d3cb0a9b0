// The skin archive the build packs: the first load of every entry (extraction to the
// private temporary folder plus decoding), and the paint of one knob frame as the knob
// draws it (one frame of the strip into the knob's bounds), raw and through the
// instrument's knob (with and without its macro corona).

#include "gui/macros/MacroGuiStateIds.h"
#include "gui/product/Zen_Knob.h"
#include "gui/skin/ArchiveImageSource.h"
#include "gui/skin/DecodedImageCache.h"
#include "gui/skin/DeferredImage.h"
#include "gui/skin/SkinImageDecoder.h"
#include "platform/Folders.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "testkit/ParameterLayoutHost.h"

#include <cstring>
#include <map>

#include <time.h>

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

double processCpuMilliseconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

// The skin's first load as the editor meets it: every entry extracted and asked for, and
// the time runs until every image's pixels are decoded (large images decode on worker
// threads while the others are asked for; reading a pixel of each waits for the rest).
// range(0) = 0: all 80 entries; 1: the 52 front-panel entries ("3D/..."), what the editor
// needs when it first opens (the table editor's load when it opens). Counters: the worker
// threads used besides this one, and the CPU time of all threads per load.
void SkinFirstLoadOfAllEntries (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray names;
    for (const auto& name : entryNames())
        if (state.range (0) != 1 || name.startsWith ("3D/"))
            names.add (name);
    int extracted = 0, rewritten = 0;
    int decoded = 0;
    double cpu = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        extractionFolder().deleteRecursively();
        tessel::DecodedImageCache::releaseUnused();
        const auto cpuBefore = processCpuMilliseconds();
        state.ResumeTiming();

        const tessel::ArchiveImageSource source (builtArchive);
        std::vector<juce::Image> images;
        for (const auto& name : names)
            images.push_back (source.getImage (name));
        for (const auto& image : images)
            benchmark::DoNotOptimize (image.getPixelAt (0, 0));

        state.PauseTiming();
        cpu += processCpuMilliseconds() - cpuBefore;
        std::map<juce::String, juce::int64> written;
        for (const auto& file : extractionFolder().findChildFiles (juce::File::findFiles, true, "*.tessel"))
            written[file.getFullPathName()] = file.getLastModificationTime().toMilliseconds();
        juce::Thread::sleep (5);
        state.ResumeTiming();

        // A second round finds every entry extracted and cached: no file is written again.
        for (const auto& name : names)
            benchmark::DoNotOptimize (source.getImage (name));

        state.PauseTiming();
        extracted = extractionFolder().findChildFiles (juce::File::findFiles, true, "*.tessel").size();
        for (const auto& file : extractionFolder().findChildFiles (juce::File::findFiles, true, "*.tessel"))
            if (written[file.getFullPathName()] != file.getLastModificationTime().toMilliseconds())
                ++rewritten;
        decoded = 0;
        for (const auto& image : images)
        {
            if (! image.isValid())
                state.SkipWithError ("an entry did not decode");
            if (! tessel::DeferredImage::isDeferred (image) || tessel::DeferredImage::isDecoded (image))
                ++decoded;
        }
        images.clear();
        tessel::DecodedImageCache::releaseUnused();
        state.ResumeTiming();
    }
    state.counters["entries"] = (double) names.size();
    state.counters["extracted"] = (double) extracted;   // files in the extraction folder
    state.counters["rewritten"] = (double) rewritten;   // written again by the second round
    state.counters["decoded"] = (double) decoded;       // entries whose pixels are decoded
    state.counters["workers"] = (double) tessel::DeferredImage::numWorkers();
    state.counters["cpu_ms"] = cpu / (double) state.iterations();   // all threads, per load
}
BENCHMARK (SkinFirstLoadOfAllEntries)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (5);

// The floor under the first load: writing once into as much fresh memory as the decoded
// skin occupies (one block per entry, its decoded size), with nothing decoded. On a virtual
// machine that hands memory to a process page by page this alone can take most of the
// load's time; compare the two figures measured together.
void SkinFirstLoadMemoryFloor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<size_t> sizes;
    {
        const tessel::tsl::CPTFile archive (builtArchive);
        for (const auto& name : entryNames())
        {
            juce::MemoryBlock bytes;
            archive.extractToTempFile (name).loadFileAsData (bytes);
            if (const auto header = tessel::skin::readImageHeader (bytes.getData(), bytes.getSize()))
                sizes.push_back ((size_t) header->width * (size_t) header->height
                                 * (header->format == juce::Image::ARGB ? 4u : 3u));
        }
    }
    double total = 0.0;
    for (auto _ : state)
    {
        std::vector<juce::HeapBlock<char>> blocks (sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            blocks[i].malloc (sizes[i]);
            std::memset (blocks[i].get(), 1, sizes[i]);
            benchmark::DoNotOptimize (blocks[i].get());
        }
        state.PauseTiming();
        blocks.clear();
        state.ResumeTiming();
    }
    for (auto size : sizes)
        total += (double) size;
    state.counters["megabytes"] = total / (1024.0 * 1024.0);
}
BENCHMARK (SkinFirstLoadMemoryFloor)->Unit (benchmark::kMillisecond)->Iterations (5);

// One thread decoding the skin's largest strip (the table editor's 256-frame window, 21
// million pixels): the longest single piece of work in the first load, which no number
// of workers shortens.
void SkinDecodeOfTheLargestEntry (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MemoryBlock bytes;
    {
        const tessel::tsl::CPTFile archive (builtArchive);
        juce::int64 largest = 0;
        for (const auto& name : entryNames())
        {
            juce::MemoryBlock entry;
            archive.extractToTempFile (name).loadFileAsData (entry);
            const auto header = tessel::skin::readImageHeader (entry.getData(), entry.getSize());
            if (header.has_value() && (juce::int64) header->width * header->height > largest)
            {
                largest = (juce::int64) header->width * header->height;
                bytes = entry;
            }
        }
        state.counters["megapixels"] = (double) largest / 1.0e6;
    }
    for (auto _ : state)
    {
        auto image = tessel::skin::decodeImage (bytes.getData(), bytes.getSize());
        if (! image.isValid())
            state.SkipWithError ("the entry did not decode");
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
        state.PauseTiming();
        image = {};
        state.ResumeTiming();
    }
}
BENCHMARK (SkinDecodeOfTheLargestEntry)->Unit (benchmark::kMillisecond);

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

// The instrument's knob painting itself at its design size with the skin: frame choice,
// the strip's frame scaled into the bounds and, with range(0) = 1, a macro corona.
void SkinProductKnobPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    tessel::ArchiveImageSource::useArchive (builtArchive);
    {
        tessel::ParameterLayoutHost host;
        juce::ValueTree corona ("MacroGUIState");
        Zen_Knob knob ("FilterFreq", host.state);
        knob.setBounds (0, 0, 90, 103);
        if (state.range (0) == 1)
        {
            knob.setCoronaTree (&corona);
            auto& macro = host.get<tessel::MacroProcessorParameter> ("macro1");
            knob.setValue (knob.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
            macro.addMapping ("FilterFreq");
            macro.setMappingAmount ("FilterFreq", 0.3f);
            corona.setProperty (tessel::gui::macroids::coronasAreVisible, 5, nullptr);
        }
        juce::Image target (juce::Image::ARGB, 90, 103, true, juce::SoftwareImageType());
        juce::Graphics g (target);
        knob.setValue (knob.proportionOfLengthToValue (0.5), juce::dontSendNotification);
        for (auto _ : state)
            knob.paint (g);
        state.SetLabel (state.range (0) == 1 ? "with corona" : "plain");
    }
    tessel::ArchiveImageSource::useArchive (tessel::ArchiveImageSource::defaultArchive());
}
BENCHMARK (SkinProductKnobPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
}
