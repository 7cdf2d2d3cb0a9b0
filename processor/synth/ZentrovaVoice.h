#pragma once

// The synth's one framework voice, which holds the whole polyphonic engine.
//
// The framework's own note handling never reaches it: notes, pressures, wheels and
// parameters arrive as voice events through the synth's queues, and the synth calls the
// engine's process itself. What is left of the framework voice: it accepts any sound, a
// stop without tail-off silences every voice at once, and as the engine's processor base
// it takes the host rate.
//
// Threads: constructed, rated and prepared on the thread that prepares the processor; the
// engine runs on the audio thread.

#include "engine/voice/Voice.h"
#include "model/engineparams/AudioProcessorBase.h"
#include "model/parameterset/TreeParameterAccess.h"

#include <juce_audio_basics/juce_audio_basics.h>

class Zen_ValueTreeState;

namespace tessel
{
class MacroManager;
}

class ZentrovaVoice : public juce::SynthesiserVoice, public Zen_AudioProcessorBase, public Voice
{
public:
    // The engine base starts at 48 kHz; the framework voice's own rate at 44.1 kHz.
    ZentrovaVoice (Zen_ValueTreeState& parameterTree, tessel::MacroManager& macroManager);
    ~ZentrovaVoice() override;

    bool canPlaySound (juce::SynthesiserSound* sound) override { return sound != nullptr; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void aftertouchChanged (int) override {}
    void channelPressureChanged (int) override {}
    // The synth runs the engine itself (Voice::process); the framework's call renders nothing.
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;

    // Gives fs to the registered engine parameters, then sets the engine up for it.
    void setSampleRate (float fs) override;

    const int voiceNumber = 0;

private:
    tessel::TreeParameterAccess parameterAccess;   // what the voice reads at rate changes
};
