#pragma once

// Stand-in for the MIDI-controller manager until the real one joins the processor: never
// learning, no mappings, an empty "MIDICC" tree. Operation names and arguments are the
// real manager's, so replacing it changes no caller.

#include <juce_audio_processors/juce_audio_processors.h>

namespace zen::standin
{
class Zen_MidiCCManager
{
public:
    Zen_MidiCCManager (juce::AudioProcessorValueTreeState&, const juce::String& /*userSettingsFile*/,
                       const juce::String& /*initialLearnTarget*/) {}

    // Audio thread: learning is never on, so nothing is collected.
    void collectLearnMessages (juce::MidiBuffer&) noexcept {}
    bool isLearning() const noexcept { return false; }

    void setSampleRate (float rate) noexcept { sampleRate = rate; }
    float getSampleRate() const noexcept { return sampleRate; }

    // The mapping tree the user settings file carries.
    juce::ValueTree getState() const { return state; }

private:
    juce::ValueTree state { "MIDICC" };
    float sampleRate = 48000.0f;
};
}
