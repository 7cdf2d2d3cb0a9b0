// Painting cost of the toolkit's look-and-feels (button, slider, menu item) with the
// software renderer, and the time an alert takes to open and show its first frame.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/zen_ui_bench
// This file holds the binary's main.

#include "bench/BenchmarkCommandLine.h"
#include "editor/header/HeaderComponent_LookAndFeel.h"
#include "gui/alerts/AlertManager.h"
#include "gui/lookandfeel/GlobalLookAndFeel.h"
#include "gui/lookandfeel/Zen_LookAndFeel.h"
#include "testkit/WindowAtoms.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Three benchmarks each draw one widget in the look-and-feel chosen by their argument, and a
// fourth opens an alert and paints it. Widget, look-and-feel and target image are made before the
// timed loop, so an iteration covers only a juce::Graphics and the drawing into memory. The
// enumerators' values are those arguments, 0 to 2. main starts the framework before it runs the
// registered benchmarks.
enum Which { global, frontPanel, header };

std::unique_ptr<juce::LookAndFeel> makeLookAndFeel (int which)
{
    // The default case serves global and any unlisted number; nameOf falls back the same way, so
    // label and look-and-feel agree.
    switch (which)
    {
        case frontPanel: return std::make_unique<Zen_LookAndFeel>();
        case header: return std::make_unique<tessel::gui::HeaderComponent_LookAndFeel>();
        default: return std::make_unique<tessel::gui::GlobalLookAndFeel>();
    }
}

const char* nameOf (int which)
{
    return which == frontPanel ? "front panel" : which == header ? "header" : "toolkit";
}

juce::Image canvas (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

void paintButton (benchmark::State& state)
{
    auto lookAndFeel = makeLookAndFeel (int (state.range (0)));
    juce::TextButton button ("Save Patch");
    // The button only refers to the look-and-feel; the unique_ptr owns it and, declared first,
    // outlives the button.
    button.setLookAndFeel (lookAndFeel.get());
    button.setBounds (0, 0, 160, 48);
    auto image = canvas (160, 48);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
    }
    button.setLookAndFeel (nullptr);
    state.SetLabel (nameOf (int (state.range (0))));
}

void paintSlider (benchmark::State& state)
{
    auto lookAndFeel = makeLookAndFeel (int (state.range (0)));
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (lookAndFeel.get());
    slider.setRange (0.0, 127.0, 1.0);
    // 87 in a range of 0 to 127 puts the rotary at 87 / 127, about 69 % of its travel.
    slider.setValue (87.0);
    slider.setBounds (0, 0, 96, 96);
    auto image = canvas (96, 96);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        slider.paintEntireComponent (g, false);
    }
    slider.setLookAndFeel (nullptr);
    state.SetLabel (nameOf (int (state.range (0))));
}

void paintMenuItem (benchmark::State& state)
{
    auto lookAndFeel = makeLookAndFeel (int (state.range (0)));
    auto image = canvas (280, 32);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        // The flags after the area mean: no separator, active, highlighted, ticked, with a
        // submenu. One row thus draws tick, arrow and shortcut text together.
        lookAndFeel->drawPopupMenuItem (g, { 0, 0, 280, 32 }, false, true, true, true, true, "Recent Patches", "Ctrl+R",
                                        nullptr, nullptr);
    }
    state.SetLabel (nameOf (int (state.range (0))));
}

// From the show call to the alert's first complete frame (box, logo, texts, buttons).
void openAlert (benchmark::State& state)
{
    juce::Component parent;
    parent.setSize (1560, 787);
    tessel::gui::AlertManager manager (parent);
    auto image = canvas (1560, 787);
    for (auto _ : state)
    {
        auto* alert = manager.showAlert ("Delete patch?", "\"Slow Tide\" goes to the trash. You can restore it from there.",
                                         nullptr, { "Delete", "Cancel" });
        {
            juce::Graphics g (image);
            g.setOrigin (alert->getPosition());
            // true ignores the component's own alpha, so the alert is drawn at full opacity.
            alert->paintEntireComponent (g, true);
        }
        state.PauseTiming();
        // Removed with the clock stopped, so alerts don't pile up over the iterations and closing
        // isn't counted.
        manager.removeAlert (alert);
        state.ResumeTiming();
    }
}
}

// DenseRange includes both ends: 0, 1 and 2. A new enumerator needs a wider range here and a case
// in makeLookAndFeel and nameOf.
BENCHMARK (paintButton)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintSlider)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintMenuItem)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
BENCHMARK (openAlert)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // Zero or above ends the program with that code before the framework starts; a negative result
    // lets the run go on.
    if (const int exitCode = tessel::bench::readBenchmarkCommandLine (argc, argv, "zen_ui_bench"); exitCode >= 0)
        return exitCode;
    // Real windows (the idle front panel) open on a bare virtual display too.
    tessel::testkit::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
