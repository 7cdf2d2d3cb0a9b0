#pragma once

// STAND-IN for the voice engine until it joins the synth. Same operations as the real
// engine, so the synth, the processor, the patch manager and the state save do not change
// when it is replaced (only engine/synth/EngineVoice.h names it):
//  - Voice: owns the engine's real table set; process() consumes what the engine would
//    read in a block (parameterQueue, noteQueue, amplifierQueue, until each is empty) and
//    writes n host frames of interleaved engine-rate stereo silence (4 n floats);
//  - ZentrovaVoice: the one framework voice that holds the engine; a stop without
//    tail-off silences every voice at once, every other note or controller callback does
//    nothing (notes reach the engine as voice events).
//
// Threads: process on the audio thread inside the synth's render; the rest on the thread
// that prepares. process allocates nothing.

#include "engine/events/SynthQueues.h"
#include "engine/keyboard/NoteSlotStatus.h"
#include "engine/tables/TableSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class Zen_ValueTreeState;
namespace tessel { class MacroManager; }

namespace zen::standin
{
class Voice
{
public:
    Voice() = default;
    virtual ~Voice() = default;

    // Renders one host block of n frames (n at most the prepared size) into out, which
    // holds 4 n floats; inputs may be null.
    virtual void process (SynthQueues& queues, const float* const* inputs, float* out, int n, int triggeredMask,
                          NoteSlotStatus* status, NoteSlotLevels* levels) noexcept;

    void prepare (int maximumBlockSize);
    void reset();
    // Any thread: every voice takes the patch's settings anew at its next control step.
    void refreshVoices() noexcept;
    // Silences every sounding voice at once.
    void stopAll() noexcept;

    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    // How often the voices were asked to stop at once or to refresh (inspection).
    int getStopAllCount() const noexcept { return stopAlls.load(); }
    int getRefreshCount() const noexcept { return refreshes.load(); }

    TableSet tables;

private:
    int preparedBlockSize = 0;
    std::atomic<int> stopAlls { 0 };
    std::atomic<int> refreshes { 0 };
};

class ZentrovaVoice : public juce::SynthesiserVoice,
                      public Voice
{
public:
    ZentrovaVoice (Zen_ValueTreeState& parameterTree, tessel::MacroManager& macroManager);

    // The host rate for the engine (its tables' band limit).
    void setSampleRate (double sampleRate);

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
};
}
