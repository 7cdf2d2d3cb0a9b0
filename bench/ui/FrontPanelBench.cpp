// The front panel's cost: a full repaint at the editor's start size (1560 x 787, the
// design scaled by 0.6) with the software renderer, drawn with the skin the build packs.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/zen_ui_bench

#include "editor/frontpanel/Zen_GUI.h"
#include "gui/skin/ArchiveImageSource.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"

#include <benchmark/benchmark.h>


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

}

BENCHMARK (frontPanelRepaint)->Unit (benchmark::kMillisecond);
