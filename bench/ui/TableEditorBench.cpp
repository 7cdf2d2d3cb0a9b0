// The table editor's edits and its stack view, end to end on the message thread, each
// started where the user starts it, at the wavetable page's mouse handlers:
//  - one harmonic-fader edit: a drag over the page's fader row, the key frame's spectrum,
//    its inverse transform, the rebuild of all 256 frames the engine reads and the page's
//    displayed frame (target: under 5 ms);
//  - one palette stamp: a drag over the key frame's editor, the shape written into the
//    hovered cell, the key frame's spectrum, the rebuild and the page's displayed frame
//    (target: under 5 ms); the same followed by repainting the display area as the screen
//    would (TableShapeStampPainted);
//  - the stack view re-rendered and painted at 1375 x 451 (target: under 16 ms).
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/zen_ui_bench --benchmark_filter=Table

#include "engine/tables/Wavetable.h"
#include "tableeditor/pages/WavetableComponent.h"
#include "tableeditor/visualiser/Visualiser.h"
#include "testkit/ParameterLayoutHost.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tessel::tables;

juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> at, bool down)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1, down);
}

// An oscillator's page laid out at the editor's design size over a table with a key frame
// at 128, shown there.
struct Page
{
    tessel::ParameterLayoutHost host;
    Wavetable table;
    WavetableComponent page { host.state };

    Page()
    {
        table.setParameterID ("Osc1WavetablePosition");
        table.addSource (128);
        auto* position = host.state.getParameter ("Osc1WavetablePosition");
        position->setValueNotifyingHost (position->convertTo0to1 (128.0f));
        page.setBounds (0, 0, 2000, 1140);
        page.setTable (&table);
        page.setGridColumns (8);
        page.setGridRows (2);
        page.updateGrid();
        page.getPalette().setSelectedShape (2);
    }
};

void TableHarmonicFaderEdit (benchmark::State& state)
{
    Page p;
    auto& panel = p.page.getHarmonicPanel();
    auto& fader = panel.getSlider (5);
    const float x = (float) fader.getBounds().getCentreX();
    panel.distributeMouseDown (mouseOn (panel, { x, 100.0f }, true));
    float y = 40.0f;
    for (auto _ : state)
    {
        y = y > 160.0f ? 40.0f : y + 3.0f;
        panel.distributeMouseDrag (mouseOn (panel, { x, y }, true));
        p.page.changeListenerCallback (&panel);   // the panel's change message, as the loop delivers it
        benchmark::DoNotOptimize (p.table.getFrameWave (200)[7]);
    }
    panel.distributeMouseUp (mouseOn (panel, { x, y }, false));
}

void stampLoop (benchmark::State& state, bool paint)
{
    Page p;
    auto* editor = p.page.getVisibleFrameEditor();
    if (editor == nullptr)
    {
        state.SkipWithError ("no key frame shown");
        return;
    }
    const auto area = p.page.getDisplayArea().toNearestInt();
    juce::Image canvas (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    const float cellWidth = (float) editor->getWidth() / 8.0f;
    int cell = 0;
    p.page.mouseDown (mouseOn (*editor, { cellWidth * 0.5f, 40.0f }, true));
    for (auto _ : state)
    {
        const juce::Point<float> at (cellWidth * ((float) (cell % 8) + 0.5f), cell % 2 == 0 ? 40.0f : 300.0f);
        ++cell;
        p.page.mouseDrag (mouseOn (*editor, at, true));
        if (paint)
        {
            juce::Graphics g (canvas);
            g.setOrigin (-area.getPosition());
            p.page.paintEntireComponent (g, false);
        }
        benchmark::DoNotOptimize (p.table.getFrameWave (200)[7]);
    }
}

void TableShapeStamp (benchmark::State& state) { stampLoop (state, false); }
void TableShapeStampPainted (benchmark::State& state) { stampLoop (state, true); }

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
BENCHMARK (TableShapeStampPainted)->Unit (benchmark::kMillisecond);
BENCHMARK (TableVisualiserRender)->Unit (benchmark::kMillisecond);
