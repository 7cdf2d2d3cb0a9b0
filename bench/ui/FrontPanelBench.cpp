// The front panel's cost: a full repaint at the editor's start size (1560 x 787, the
// design scaled by 0.6) with the software renderer, drawn with the skin the build packs;
// a parameter change from a host's thread; and what the panel costs while it sits idle in
// a window.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/zen_ui_bench

#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "editor/frontpanel/Zen_GUI.h"
#include "gui/skin/ArchiveImageSource.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "bench/ui/ThreadActivity.h"
#include "testkit/MessagePump.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/resource.h>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
#else
 #define CALLGRIND_TOGGLE_COLLECT
 #define RUNNING_ON_VALGRIND 0
#endif


namespace
{
struct PanelInstrument
{
    Zentrova3AudioProcessor processor;
    tessel::InstrumentContext context { processor.makeInstrumentContext() };
    Zen_GUI panel { context };
};

void frontPanelRepaint (benchmark::State& state)
{
    tessel::ArchiveImageSource::useArchive (juce::File (ZEN_BINARY_DIR "/skin/data.cpt5"));
    PanelInstrument instrument;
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
    PanelInstrument instrument;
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


namespace
{
struct ProcessUsage
{
    double cpuSeconds = 0.0;   // user + system, every thread of the process
    long voluntary = 0, involuntary = 0;

    static ProcessUsage now()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
        return { seconds (usage.ru_utime) + seconds (usage.ru_stime), usage.ru_nvcsw, usage.ru_nivcsw };
    }
};

// The empty window's figures, measured first, so the cases with a panel can say what they
// add to what any window of that size costs.
struct IdleFloor
{
    bool measured = false;
    double cpuPercent = 0.0, wakeupsPerSecond = 0.0;
};
IdleFloor emptyWindowFloor;

// The instrument's face in a desktop window with nothing happening: no mouse movement (the
// pointer rests where the display put it, the screen's centre, inside the window), no
// automation, no audio. The message loop runs as an application's does for five seconds
// after a settling second (first paint, start-up work). Reported over those five seconds:
// - cpu_percent: the process's CPU time (user + system, every thread: the framework's timer
//   thread, the message thread's timers and repaints, the window system's events, workers)
//   against the wall time, in percent of one core;
// - wakeups_per_s: times a thread of the process went to sleep of its own accord, i.e. was
//   woken again (a timer tick, a message, a window event); with preempted_per_s, the
//   figure that does not depend on how busy or slow the machine is;
// - over_empty_percent, over_empty_wakeups: the same above an empty framework window of
//   the same size, measured first (range 2), which is what any window costs: the
//   framework's frame tick of each window and whatever the window system sends.
// Each thread's share is written to the error stream.
// range(0) = 2: the empty 1560x787 window; 0: the front panel alone at the editor's start
// size; 1: the whole editor a host opens (header, front panel, footer); 3: that editor after
// its settings dialog has been opened and closed (the dialog stays, hidden).
void frontPanelIdle (benchmark::State& state)
{
    tessel::ArchiveImageSource::useArchive (juce::File (ZEN_BINARY_DIR "/skin/data.cpt5"));
    Zentrova3AudioProcessor processor;
    std::unique_ptr<tessel::InstrumentContext> context;
    std::unique_ptr<Zen_GUI> panel;
    std::unique_ptr<juce::Component> window;

    if (state.range (0) == 0)
    {
        context = std::make_unique<tessel::InstrumentContext> (processor.makeInstrumentContext());
        panel = std::make_unique<Zen_GUI> (*context);
        window = std::make_unique<juce::Component> ("Front panel");
        window->setSize (1560, 787);
        panel->setTransform (juce::AffineTransform::scale (1560.0f / (float) Zen_GUI::designWidth));
        window->addAndMakeVisible (*panel);
        panel->setBounds (0, 0, Zen_GUI::designWidth, Zen_GUI::designHeight);
    }
    else if (state.range (0) == 1 || state.range (0) == 3)
    {
        window.reset (processor.createEditor());
    }
    else
    {
        window = std::make_unique<juce::Component> ("Empty window");
        window->setSize (1560, 787);
    }

    window->setOpaque (true);
    window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window->setVisible (true);
    if (state.range (0) == 3)
    {
        // The Settings button opens the dialog, a second press closes (hides) it.
        auto& header = dynamic_cast<Zentrova3AudioProcessorEditor&> (*window).getContainer().getHeader();
        header.showSettingsDialogue();
        tessel::testkit::runMessageLoopFor (300);
        header.showSettingsDialogue();
    }
    // Start-up (the window's mapping and first paint, the pointer's arrival) takes a second;
    // under valgrind, many.
    tessel::testkit::runMessageLoopFor (RUNNING_ON_VALGRIND ? 20000 : 1000);

    constexpr int idleMs = 5000;
    double percent = 0.0, wakeups = 0.0, preempted = 0.0;
    juce::String perThread;
    for (auto _ : state)
    {
        const auto threadsBefore = tessel::bench::takeThreadSnapshot();
        const auto before = ProcessUsage::now();
        const auto start = std::chrono::steady_clock::now();
        CALLGRIND_TOGGLE_COLLECT;   // under callgrind --collect-atstart=no: the idle seconds only
        tessel::testkit::runMessageLoopFor (idleMs);
        CALLGRIND_TOGGLE_COLLECT;
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        const auto after = ProcessUsage::now();
        const auto threadsAfter = tessel::bench::takeThreadSnapshot();
        percent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall;
        wakeups = (double) (after.voluntary - before.voluntary) / wall;
        preempted = (double) (after.involuntary - before.involuntary) / wall;
        tessel::bench::describeThreadActivity (threadsBefore, threadsAfter, wall, perThread);
        state.SetIterationTime (wall);
    }
    state.counters["cpu_percent"] = percent;
    state.counters["wakeups_per_s"] = wakeups;
    state.counters["preempted_per_s"] = preempted;
    if (state.range (0) == 2)
        emptyWindowFloor = { true, percent, wakeups };
    else if (emptyWindowFloor.measured)
    {
        state.counters["over_empty_percent"] = percent - emptyWindowFloor.cpuPercent;
        state.counters["over_empty_wakeups"] = wakeups - emptyWindowFloor.wakeupsPerSecond;
    }
    const char* labels[] = { "front panel, 1560x787 window", "whole editor window", "empty 1560x787 window",
                             "whole editor, settings opened and closed" };
    state.SetLabel (labels[state.range (0)]);
    std::fprintf (stderr, "frontPanelIdle: %s, each thread over the idle seconds:\n%s", labels[state.range (0)],
                  perThread.toRawUTF8());

    window->removeFromDesktop();
    window.reset();
    panel.reset();
}
}

BENCHMARK (frontPanelRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (frontPanelParameterChangedOffMessageThread)->UseManualTime()->Iterations (2)->Unit (benchmark::kNanosecond);
BENCHMARK (frontPanelIdle)->Arg (2)->Arg (0)->Arg (1)->Arg (3)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);
