#pragma once

// Stand-in for the synth until the engine joins the processor: one framework voice that
// carries the engine's four real tables, the real effects section (so the
// reverb preset of the per-instance settings reaches the parameters), a MIDI pass that
// notes what reached it and empties the buffer, and a render that writes silence.
// Operation names and arguments are the real synth's, so replacing it changes no caller.
//
// The MIDI pass and the render run on the audio thread: no allocation, no lock beyond the
// framework synthesiser's own.

#include "effects/Effects.h"
#include "engine/tables/TableSet.h"
#include "patches/manager/PatchManager.h"
#include "processor/model/macros/MacroManager.h"
#include "processor/model/midicc/MidiCCManager.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

class Zen_ValueTreeState;

namespace zen::standin
{
// The engine voice, as the processor and the table editor reach it.
class Voice
{
public:
    virtual ~Voice() = default;
    ::TableSet tables;
};

// "wavetable_data": the four tables' trees in engine order.
juce::ValueTree createWavetableData (Voice& voice);

class ZentrovaVoice : public juce::SynthesiserVoice, public Voice
{
public:
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override {}
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
};
}

// In the global namespace, where the real synth lives: the patch manager names it there.
class ZentrovaSynth : public juce::Synthesiser, public tessel::upb::PatchManager::Listener
{
public:
    // One MIDI message as the MIDI pass saw it.
    struct Received
    {
        juce::uint8 bytes[3] {};
        int position = 0;
    };
    static constexpr int maxRecorded = 64;

    ZentrovaSynth (Zen_ValueTreeState& parameterTree, tessel::MacroManager& macroManager, ::Zen_MidiCCManager& midiCCManager,
                   std::shared_ptr<juce::ValueTree> userSettings);
    ~ZentrovaSynth() override;

    void prepareToPlay (float sampleRate, int maximumBlockSize);
    void setPlayHead (juce::AudioPlayHead* playHead) noexcept { currentPlayHead = playHead; }

    // Notes the first maxRecorded short messages of the block, then empties the buffer.
    void processMidi (juce::MidiBuffer& midi) noexcept;

    void patchAboutToChange (tessel::upb::PatchManager&) override { ++patchesAboutToChange; }
    void patchChanged (tessel::upb::PatchManager&) override { ++patchesChanged; }

    Effects& getEffects() noexcept { return effects; }

    // What the last MIDI pass saw (audio thread writes; read when no block runs).
    int getNumReceived() const noexcept { return numReceived; }
    const Received& getReceived (int i) const noexcept { return received[static_cast<size_t> (i)]; }
    juce::AudioPlayHead* getPlayHead() const noexcept { return currentPlayHead; }
    int getRenderedBlocks() const noexcept { return renderedBlocks; }

    std::atomic<int> patchesAboutToChange { 0 };
    std::atomic<int> patchesChanged { 0 };

protected:
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

private:
    Effects effects;
    std::shared_ptr<juce::ValueTree> userSettings;
    juce::AudioPlayHead* currentPlayHead = nullptr;
    std::array<Received, maxRecorded> received {};
    int numReceived = 0;
    int renderedBlocks = 0;
};
