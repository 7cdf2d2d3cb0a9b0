// Voice events through the engine's queues: a batch pushed into one row of an event queue
// and served back in one block (the row's whole capacity, 2047 events), and the same
// through the synth's router (a parameter change posted on the message thread's row and
// read by the engine). Reports events per second; the target is at least 50 million
// events per second through one row.

#include "engine/events/EventCue.h"
#include "processor/synth/ZentrovaSynth.h"
#include "model/ParameterIndex.h"
#include "model/macros/MacroManager.h"
#include "model/midicc/MidiCCManager.h"
#include "testkit/ParameterLayoutHost.h"
#include "model/settings/Settings.h"
#include "model/tree/Zen_ValueTreeState.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int batch = ControlCue<VoiceEvent>::mask;   // a full row: 2047 events

void BM_EventCueOneRow (benchmark::State& state)
{
    ControlCue<VoiceEvent> queue;
    const auto row = static_cast<int> (state.range (0));
    long checksum = 0;

    for (auto _ : state)
    {
        for (int i = 0; i < batch; ++i)
            queue.push (row, VoiceEvent (i & 1023, ParameterValue (i), i & 31));

        queue.prepareToRead();
        for (auto e = queue.pop(); ! e.isEmpty(); e = queue.pop())
            checksum += e.value.i;
    }

    benchmark::DoNotOptimize (checksum);
    state.SetItemsProcessed (state.iterations() * batch);
    state.SetLabel (row == MessageThreadRow ? "row 1 (counted at block start)" : "row 0 (read live)");
}
BENCHMARK (BM_EventCueOneRow)->Arg (MessageThreadRow)->Arg (AudioThreadRow);

// The synth with what it is built on, without the rest of the processor.
struct SynthBench : tessel::BareAudioProcessor
{
    juce::UndoManager undoManager;
    Zen_ValueTreeState parameters { *this, &undoManager, "parameter_data" };
    tessel::MacroManager macroManager { parameters };
    Zen_MidiCCManager midiCCManager { parameters, tessel::settings::getUserSettingsFile(), "FilterFreq" };
    ZentrovaSynth synth { parameters, macroManager, midiCCManager, std::make_shared<juce::ValueTree> ("user") };
};

void BM_SynthPostParameter (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    SynthBench rig;
    auto& queue = rig.synth.getQueues().parameterQueue;
    long checksum = 0;

    for (auto _ : state)
    {
        for (int i = 0; i < batch; ++i)
            rig.synth.postEvent (MessageThreadRow, tessel::ParamIndex::FilterQ, ParameterValue (static_cast<float> (i)), i & 511);

        queue.prepareToRead();
        for (auto e = queue.pop(); ! e.isEmpty(); e = queue.pop())
            checksum += e.time;
    }

    benchmark::DoNotOptimize (checksum);
    state.SetItemsProcessed (state.iterations() * batch);
}
BENCHMARK (BM_SynthPostParameter);
}
