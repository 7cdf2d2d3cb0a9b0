#pragma once

// A synth with everything it is built on (parameter tree, macro manager, MIDI-controller
// manager, user settings), without the rest of the processor, and helpers that drive it
// the way the processor does and read its queues.

#include "processor/synth/ZentrovaSynth.h"
#include "patches/manager/PatchManager.h"
#include "model/macros/MacroManager.h"
#include "model/midicc/MidiCCManager.h"
#include "testkit/ParameterLayoutHost.h"
#include "model/settings/Settings.h"
#include "model/tree/Zen_ValueTreeState.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessel::test
{
// An event as a test compares it.
struct Posted
{
    int code;
    int value;
    int time;

    bool operator== (const Posted& o) const noexcept { return code == o.code && value == o.value && time == o.time; }
};

inline std::ostream& operator<< (std::ostream& os, const Posted& p)
{
    return os << "{" << p.code << ", " << p.value << ", " << p.time << "}";
}

struct SynthRig : tessel::BareAudioProcessor
{
    SynthRig()
        : parameters (*this, &undoManager, "parameter_data"),
          macroManager (parameters),
          midiCCManager (parameters, tessel::settings::getUserSettingsFile(), "FilterFreq"),
          userSettings (std::make_shared<juce::ValueTree> (juce::ValueTree ("user"))),
          synth (parameters, macroManager, midiCCManager, userSettings)
    {
    }

    template <typename Parameter = ZentrovaParameter>
    Parameter& get (const char* identifier) { return tessel::parameterOf<Parameter> (parameters, identifier); }

    // One block as the processor runs it: block start, MIDI pass, render.
    void block (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead = nullptr)
    {
        synth.setPlayHead (playHead);
        synth.processMidi (midi);
        synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    }

    void block (int numSamples, juce::AudioPlayHead* playHead = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::MidiBuffer midi;
        block (buffer, midi, playHead);
    }

    // Everything waiting in a queue, in service order (the queue is read as a block would).
    static std::vector<Posted> drain (ControlCue<VoiceEvent>& queue)
    {
        std::vector<Posted> out;
        queue.prepareToRead();
        for (auto e = queue.pop(); ! e.isEmpty(); e = queue.pop())
            out.push_back ({ e.code, e.value.i, e.time });
        return out;
    }

    // Empties all five queues.
    void drainAll()
    {
        auto& q = synth.getQueues();
        for (auto* queue : { &q.amplifierQueue, &q.parameterQueue, &q.keyboardQueue, &q.noteQueue, &q.effectsQueue })
            drain (*queue);
    }

    // A patch manager for the synth's patch callbacks (which do not read it).
    tessel::upb::PatchManager& patchManager()
    {
        if (patches == nullptr)
            patches = std::make_unique<tessel::upb::PatchManager> (parameters, juce::File (tessel::settings::getUserSettingsFile()));
        return *patches;
    }

    juce::UndoManager undoManager;
    Zen_ValueTreeState parameters;
    tessel::MacroManager macroManager;
    Zen_MidiCCManager midiCCManager;
    std::shared_ptr<juce::ValueTree> userSettings;
    ZentrovaSynth synth;
    std::unique_ptr<tessel::upb::PatchManager> patches;
};
}
