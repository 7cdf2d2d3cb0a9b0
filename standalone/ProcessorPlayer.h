#pragma once

// Plays a processor on an audio device: the device's callback becomes the processor's
// processBlock, with the MIDI collected since the last block, a play head that counts
// samples, the device's channels mapped onto the processor's main buses, and the
// processor's MIDI output sent to a MIDI output if one is set.
//
// What one callback costs beyond processBlock is kept to a minimum: two uncontended
// try-locks, one clock read, and the zeroing of output channels that have no input. The
// device thread never waits and never allocates: when the message thread holds the player
// (a processor being swapped and prepared) or the processor's callback lock, the block is
// silent and the MIDI waits for the next one. A device that reports no sample rate leaves
// the player silent; one that reports no buffer size is played in blocks of
// `fallbackBlockLength`, the most the size enforcer in front of it then hands over.

#include "standalone/MidiCollector.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tessel
{
class ProcessorPlayer : public juce::AudioIODeviceCallback,
                        public juce::MidiInputCallback
{
public:
    static constexpr int fallbackBlockLength = 512;

    // MIDI storage reserved for one block, so that the device thread never grows it.
    static constexpr size_t midiStorageBytes = 16384;

    ProcessorPlayer() = default;
    ~ProcessorPlayer() override;

    // The longest block the player takes from this device.
    static int blockLengthFor (juce::AudioIODevice&);

    // Message thread. A processor is prepared here when a device runs, else when one starts.
    void setProcessor (juce::AudioProcessor*);
    juce::AudioProcessor* getCurrentProcessor() const noexcept { return processor; }
    MidiCollector& getMidiMessageCollector() noexcept { return collector; }
    void setMidiOutput (juce::MidiOutput*);

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

private:
    struct NumChannels
    {
        int ins = 0, outs = 0;
    };

    NumChannels findMostSuitableLayout (const juce::AudioProcessor&) const;
    void prepareProcessor (juce::AudioProcessor&);
    void resizeChannels();
    void mapChannels (const float* const* inputs, int numInputs, float* const* outputs, int numSamples);

    juce::SpinLock lock;
    juce::AudioProcessor* processor = nullptr;
    bool isPrepared = false;
    double sampleRate = 0.0;
    int blockSize = 0;
    NumChannels deviceChannels, defaultProcessorChannels, actualProcessorChannels;
    std::vector<float*> channels;
    juce::AudioBuffer<float> tempBuffer;
    juce::MidiBuffer incomingMidi;
    MidiCollector collector;
    juce::MidiOutput* midiOutput = nullptr;
    juce::uint64 sampleCount = 0;
};
}
