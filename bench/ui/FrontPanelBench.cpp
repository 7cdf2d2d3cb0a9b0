// The front panel's cost: a full repaint at the editor's start size (1560 x 787, the
// design scaled by 0.6) with the software renderer, drawn with the skin the build packs.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/zen_ui_bench

#include "editor/frontpanel/Zen_GUI.h"
#include "gui/skin/ArchiveImageSource.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>


namespace
{
struct Instrument
{
    Zentrova3AudioProcessor processor;
    tessel::InstrumentContext context { processor.makeInstrumentContext() };
    Zen_GUI panel { context };
};

void frontPanelRepaint (benchmark::State& state)
{
    tessel::ArchiveImageSource::useArchive (juce::File (ZEN_BINARY_DIR "/skin/data.cpt5"));
    Instrument instrument;
    auto image = juce::Image (juce::Image::ARGB, 1560, 787, true, juce::SoftwareImageType());
    const auto scale = juce::AffineTransform::scale (1560.0f / 2600.0f);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (scale);
        instrument.panel.paintEntireComponent (g, true);
    }
    state.SetLabel ("1560x787, software renderer");
}


// A host automating the cutoff from its own thread: what one parameter change costs the
// front panel there (the tooltip's check and queueing; nothing is drawn off the message
// thread). Two rounds of 4000 changes stay inside the tooltip's queue of 8192.
void frontPanelParameterChangedOffMessageThread (benchmark::State& state)
{
    tessel::ArchiveImageSource::useArchive (juce::File (ZEN_BINARY_DIR "/skin/data.cpt5"));
    Instrument instrument;
    auto& tips = instrument.panel.getTooltipHandler();
    const juce::String cutoff ("FilterFreq");
    constexpr int changes = 4000;
    for (auto _ : state)
    {
        double seconds = 0.0;
        std::thread automation ([&]
        {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < changes; ++i)
                tips.parameterChanged (cutoff, static_cast<float> (i & 1));
            seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        });
        automation.join();
        state.SetIterationTime (seconds / changes);
    }
    state.counters["queued"] = static_cast<double> (tips.pendingIds());
}
}

BENCHMARK (frontPanelRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (frontPanelParameterChangedOffMessageThread)->UseManualTime()->Iterations (2)->Unit (benchmark::kNanosecond);
