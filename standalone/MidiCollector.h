#pragma once

// Collects the MIDI that arrives between two audio callbacks (from MIDI inputs or the
// message thread) and hands it to the next callback, each message placed by its age: one
// that arrived a quarter of a block ago lands a quarter of a block before the block's end.
// Messages carry their arrival time in seconds of the high-resolution millisecond counter.
// When more time than a block has passed since the oldest waiting message (a late callback,
// the first block), the ages are squeezed into the block, at most 32 blocks' worth; older
// ones start the block.
//
// A quiet block costs one atomic load: no lock and no clock. The device thread never waits
// (it takes the lock only if it is free, otherwise the messages wait for the next block)
// and never allocates, as long as the queue and the destination hold the storage reserved
// for them. A sample rate of zero or less (a device that reports none) is a quiet state:
// messages are dropped and blocks get none.

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace tessel
{
class MidiCollector : public juce::MidiInputCallback
{
public:
    // Message thread, before the device runs.
    void reset (double sampleRate);
    void ensureStorageAllocated (size_t bytes);

    // Any thread but the device's.
    void addMessageToQueue (const juce::MidiMessage&);
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        addMessageToQueue (message);
    }

    // Device thread: adds the messages waiting for this block to `destination`.
    void removeNextBlockOfMessages (juce::MidiBuffer& destination, int numSamples);

private:
    juce::SpinLock lock;
    std::atomic<bool> pending { false };
    // Waiting messages, each at its arrival time in samples after the first one's.
    juce::MidiBuffer incoming;
    double firstArrivalMs = 0.0;
    double sampleRate = 0.0;
};
}
