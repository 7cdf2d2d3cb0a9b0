// The front panel's costs: a full repaint at the editor's start size (1560 x 787, the
// design scaled by 0.6) with the software renderer; a parameter change reported off the
// message thread (what a host's automation thread pays for the value tips); and the
// processor time an idle front panel takes in timers and repaints.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/zen_ui_bench

#include "editor/frontpanel/Zen_GUI.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
struct Instrument
{
    Zentrova3AudioProcessor processor;
    tessel::InstrumentContext context { processor.makeInstrumentContext() };
    Zen_GUI panel { context };
};

void runMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32 (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

double processSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return double (t.tv_sec) + double (t.tv_nsec) * 1.0e-9;
}

void frontPanelRepaint (benchmark::State& state)
{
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

// A batch of 1000 changes reported from a plain thread, timed on that thread.
void parameterChangedOffMessageThread (benchmark::State& state)
{
    Instrument instrument;
    auto& handler = instrument.panel.getTooltipHandler();
    constexpr int batch = 1000;
    for (auto _ : state)
    {
        double seconds = 0.0;
        std::thread automation ([&]
        {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < batch; ++i)
                handler.parameterChanged ("FilterFreq", 0.5f);
            seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        });
        automation.join();
        state.SetIterationTime (seconds / batch);
        handler.drainQueue();
    }
    state.SetLabel ("per change");
}

// Processor time of the whole process over three seconds of an idle front panel on screen.
void idleFrontPanel (benchmark::State& state)
{
    Instrument instrument;
    instrument.panel.setBounds (0, 0, 1560, 787);
    instrument.panel.setTransform (juce::AffineTransform::scale (0.6f));
    instrument.panel.addToDesktop (0);
    instrument.panel.setVisible (true);
    runMessagesFor (500);

    for (auto _ : state)
    {
        const auto cpuBefore = processSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        // Blocks in the message loop as the program does, waking only for messages.
        bool done = false;
        juce::Timer::callAfterDelay (3000, [&done] { done = true; });
        while (! done)
            juce::dispatchNextMessageOnSystemQueue (false);
        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
        state.counters["cpu_percent_of_one_core"] = 100.0 * (processSeconds() - cpuBefore) / wall;
    }
    instrument.panel.removeFromDesktop();
}
}

BENCHMARK (frontPanelRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (parameterChangedOffMessageThread)->UseManualTime()->Unit (benchmark::kNanosecond);
BENCHMARK (idleFrontPanel)->Iterations (1)->Unit (benchmark::kMillisecond);
