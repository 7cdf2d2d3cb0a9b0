// The table editor's edits and its stack view, end to end on the message thread:
//  - one harmonic-fader edit: the key frame's spectrum, its inverse transform and the
//    rebuild of all 256 frames the engine reads (target: under 5 ms);
//  - one palette stamp: a shape rendered for one grid cell, written into the key frame,
//    its spectrum recomputed and the table rebuilt (target: under 5 ms);
//  - the stack view re-rendered and painted at 1375 x 451 (target: under 16 ms).
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/zen_ui_bench --benchmark_filter=Table

#include "engine/tables/Wavetable.h"
#include "tableeditor/harmonics/HarmonicSliderPanel.h"
#include "tableeditor/harmonics/WaveshapePalette.h"
#include "tableeditor/visualiser/Visualiser.h"
#include "testkit/ParameterLayoutHost.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tessel::tables;

void TableHarmonicFaderEdit (benchmark::State& state)
{
    zen::ParameterLayoutHost host;
    Wavetable table;
    table.addSource (128);
    HarmonicSliderPanel panel (host.state);
    panel.setBounds (0, 0, 1386, 206);
    panel.setTable (&table);
    panel.setFramePosition (128);
    double value = 0.3;
    for (auto _ : state)
    {
        value = value > 0.9 ? 0.3 : value + 0.01;
        panel.getSlider (5).setValue (value, juce::sendNotificationSync);
        benchmark::DoNotOptimize (table.getFrameWave (200)[7]);
    }
}

void TableShapeStamp (benchmark::State& state)
{
    Wavetable table;
    auto* key = table.addSource (128);
    WaveshapePalette palette;
    palette.setSelectedShape (2);
    const int columns = 8, rows = 2;
    int cell = 0;
    for (auto _ : state)
    {
        // The page's stamp: one cell's worth of the shape, scaled and centred in the cell.
        const int n = 256 / columns;
        const float* shape = palette.renderShape (n);
        const int start = (cell++ % columns) * n;
        const float offset = 0.5f;
        for (int i = 0; i < n; ++i)
            key->getWave()[start + i] = juce::jlimit (-1.0f, 1.0f, shape[i] / (float) rows + offset);
        key->updateHarmonicsFromWave();
        table.rebuildTable();
        benchmark::DoNotOptimize (table.getFrameWave (200)[7]);
    }
}

void TableVisualiserRender (benchmark::State& state)
{
    Wavetable table;
    table.addSource (100);
    Visualiser view;
    view.setSize (1375, 451);
    view.showTable (0, table.getState());
    view.setCurrentPosition (100);
    juce::Image canvas (juce::Image::ARGB, 1375, 451, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        view.renderImage();
        juce::Graphics g (canvas);
        view.paintEntireComponent (g, false);
    }
}
}

BENCHMARK (TableHarmonicFaderEdit)->Unit (benchmark::kMillisecond);
BENCHMARK (TableShapeStamp)->Unit (benchmark::kMillisecond);
BENCHMARK (TableVisualiserRender)->Unit (benchmark::kMillisecond);
