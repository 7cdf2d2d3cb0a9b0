/*
 * Drives a processor from an audio device's callback. The start callback records rate, block
 * length and channel counts, then has setProcessor() choose a layout and prepare the processor;
 * each block then collects MIDI, maps channels and calls processBlock. The spin lock guards the
 * shared state: setup takes it outright, while the audio callback only tries it and outputs
 * silence on failure. isPrepared pairs each prepareToPlay with one releaseResources.
 */
#include "standalone/ProcessorPlayer.h"

#include <algorithm>
#include <cstring>

namespace tessel
{
namespace
{
// The play head a processor sees while it has none of its own: the samples played so far.
class SampleCountPlayHead : public juce::AudioPlayHead
{
public:
    // Installs itself only when the processor has no play head, and remembers that choice, so the
    // destructor removes nothing but its own pointer. The processor holds the address of a stack
    // object, which therefore has to outlive the processBlock call.
    SampleCountPlayHead (juce::AudioProcessor& p, const juce::AudioIODeviceCallbackContext& context,
                         juce::uint64 samples, double rate)
        : processor (p), useThisPlayHead (p.getPlayHead() == nullptr), sampleCount (samples),
          seconds ((double) samples / rate)
    {
        if (context.hostTimeNs != nullptr)
            hostTimeNs = *context.hostTimeNs;
        if (useThisPlayHead)
            processor.setPlayHead (this);
    }

    ~SampleCountPlayHead() override
    {
        if (useThisPlayHead)
            processor.setPlayHead (nullptr);
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setHostTimeNs (hostTimeNs);
        info.setTimeInSamples ((int64_t) sampleCount);
        info.setTimeInSeconds (seconds);
        return info;
    }

private:
    juce::AudioProcessor& processor;
    const bool useThisPlayHead;
    juce::Optional<uint64_t> hostTimeNs;
    juce::uint64 sampleCount;
    double seconds;
};

juce::AudioProcessor::BusesLayout layoutOf (int ins, int outs)
{
    return { { juce::AudioChannelSet::canonicalChannelSet (ins) },
             { juce::AudioChannelSet::canonicalChannelSet (outs) } };
}
}

// Releases the processor's resources if it is still prepared; the processor itself is not deleted.
ProcessorPlayer::~ProcessorPlayer() { setProcessor (nullptr); }

int ProcessorPlayer::blockLengthFor (juce::AudioIODevice& device)
{
    const auto size = device.getCurrentBufferSizeSamples();
    return size >= 1 ? size : fallbackBlockLength;
}

// Candidates are tried in order and the first supported one wins. For a device with 1 input and 2
// outputs and a processor with 0 default inputs, that is 1/2, then 0/2, then 2/2. If none is
// supported, the device's own counts are returned all the same. A MIDI effect gets no audio
// channels.
ProcessorPlayer::NumChannels ProcessorPlayer::findMostSuitableLayout (const juce::AudioProcessor& proc) const
{
    if (proc.isMidiEffect())
        return {};

    // The device's own channel counts if the processor takes them; with no or one input,
    // the processor's own input count or as many inputs as outputs.
    std::vector<NumChannels> layouts { deviceChannels };
    if (deviceChannels.ins == 0 || deviceChannels.ins == 1)
    {
        layouts.push_back ({ defaultProcessorChannels.ins, deviceChannels.outs });
        layouts.push_back ({ deviceChannels.outs, deviceChannels.outs });
    }

    const auto it = std::find_if (layouts.begin(), layouts.end(), [&] (const NumChannels& c)
    { return proc.checkBusesLayoutSupported (layoutOf (c.ins, c.outs)); });
    return it != layouts.end() ? *it : layouts[0];
}

// Sizes everything the callback needs in advance, so that mapping channels never allocates. The
// length of tempBuffer is also the longest block the callback accepts; with no device running it
// is one sample.
void ProcessorPlayer::resizeChannels()
{
    const auto maxChannels = std::max ({ deviceChannels.ins, deviceChannels.outs, actualProcessorChannels.ins,
                                         actualProcessorChannels.outs });
    channels.resize ((size_t) maxChannels);
    tempBuffer.setSize (maxChannels, std::max (1, blockSize));
}

void ProcessorPlayer::prepareProcessor (juce::AudioProcessor& p)
{
    const auto layout = p.getBusesLayout();
    // Read before setPlayConfigDetails() below changes the layout, and needed by
    // findMostSuitableLayout() on the next line.
    defaultProcessorChannels = { layout.getNumChannels (true, 0), layout.getNumChannels (false, 0) };
    actualProcessorChannels = findMostSuitableLayout (p);

    if (p.isMidiEffect())
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    else
        p.setPlayConfigDetails (actualProcessorChannels.ins, actualProcessorChannels.outs, sampleRate, blockSize);

    p.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    p.prepareToPlay (sampleRate, blockSize);
}

// The new processor is prepared and swapped in under the lock, so the callback sees either the old
// state or the complete new one. Passing the current processor again returns early and prepares
// nothing.
void ProcessorPlayer::setProcessor (juce::AudioProcessor* processorToPlay)
{
    juce::AudioProcessor* oldOne = nullptr;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        if (processor == processorToPlay)
            return;

        sampleCount = 0;
        const auto deviceRuns = sampleRate > 0.0 && blockSize > 0;
        if (processorToPlay != nullptr && deviceRuns)
            prepareProcessor (*processorToPlay);

        oldOne = isPrepared ? processor : nullptr;
        processor = processorToPlay;
        isPrepared = processorToPlay != nullptr && deviceRuns;
        // Comes after prepareProcessor(), which sets the processor channel counts used here.
        resizeChannels();
    }

    // Outside the lock: the callback can no longer reach the old processor, and a slow release
    // does not silence the new one.
    if (oldOne != nullptr)
        oldOne->releaseResources();
}

void ProcessorPlayer::setMidiOutput (juce::MidiOutput* output)
{
    // The callback holds this lock for its whole block, so once this method returns it no longer
    // uses the previous output.
    const juce::SpinLock::ScopedLockType sl (lock);
    midiOutput = output;
}

void ProcessorPlayer::mapChannels (const float* const* inputs, int numInputs, float* const* outputs, int numSamples)
{
    // The processor's channels, inputs first: each input channel is a device output holding
    // a copy of a device input (one input feeds them all; none gives silence), or a spare
    // buffer where the processor has more inputs than outputs; the remaining outputs start
    // silent.
    const auto processorIns = actualProcessorChannels.ins;
    const auto processorOuts = actualProcessorChannels.outs;
    const auto numBytes = (size_t) numSamples * sizeof (float);
    size_t index = 0;

    const auto prepareInput = [&] (int channel)
    {
        if (numInputs == 0)
            juce::zeromem (channels[index], numBytes);
        else
            std::memcpy (channels[index], inputs[channel % numInputs], numBytes);
    };

    for (int i = 0; i < processorIns; ++i, ++index)
    {
        // With 4 inputs and 2 outputs, channels 0 and 1 are the device outputs, and 2 and 3 are
        // spare channels 0 and 1.
        channels[index] = i < processorOuts ? outputs[i] : tempBuffer.getWritePointer (i - processorOuts);
        prepareInput (i);
    }

    for (int i = processorIns; i < processorOuts; ++i, ++index)
    {
        channels[index] = outputs[i];
        juce::zeromem (channels[index], numBytes);
    }
}

void ProcessorPlayer::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                        float* const* outputChannelData, int numOutputChannels,
                                                        int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    const juce::SpinLock::ScopedTryLockType sl (lock);

    // A block the player can take: prepared, no longer than announced, and every channel
    // the processor writes is there.
    const auto playable = sl.isLocked() && processor != nullptr && isPrepared && numSamples > 0
                          && numSamples <= tempBuffer.getNumSamples()
                          && numOutputChannels >= actualProcessorChannels.outs;

    if (playable)
    {
        // Held through processBlock, so code that takes the processor's callback lock never
        // overlaps a block.
        const juce::ScopedTryLock processorLock (processor->getCallbackLock());
        if (processorLock.isLocked())
        {
            incomingMidi.clear();
            collector.removeNextBlockOfMessages (incomingMidi, numSamples);

            // Takes the count before it advances, so the reported position is that of the block's
            // first sample.
            const SampleCountPlayHead playHead (*processor, context, sampleCount, sampleRate);
            sampleCount += (juce::uint64) numSamples;

            // A suspended processor has already used up this block's MIDI and moved the sample
            // count on; the block itself falls through to the silence below.
            if (! processor->isSuspended())
            {
                mapChannels (inputChannelData, numInputChannels, outputChannelData, numSamples);
                const auto totalChannels = std::max (actualProcessorChannels.ins, actualProcessorChannels.outs);
                juce::AudioBuffer<float> buffer (channels.data(), totalChannels, numSamples);
                processor->processBlock (buffer, incomingMidi);
                // Device outputs beyond the processor's own were not written by it and would
                // otherwise keep whatever they held.
                for (int i = actualProcessorChannels.outs; i < numOutputChannels; ++i)
                    if (outputChannelData[i] != nullptr)
                        juce::FloatVectorOperations::clear (outputChannelData[i], numSamples);

                // processBlock has replaced the buffer's contents in place, so it now holds the
                // processor's MIDI output. Timed sending relies on the output's background thread;
                // without one, the messages go out immediately.
                if (midiOutput != nullptr)
                {
                    if (midiOutput->isBackgroundThreadRunning())
                        midiOutput->sendBlockOfMessages (incomingMidi, juce::Time::getMillisecondCounterHiRes(), sampleRate);
                    else
                        midiOutput->sendBlockOfMessagesNow (incomingMidi);
                }
                return;
            }
        }
    }

    // Reached whenever the processor did not run: a lock was taken, nothing was prepared, the
    // block did not fit or the processor was suspended.
    for (int i = 0; i < numOutputChannels; ++i)
        if (outputChannelData[i] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[i], numSamples);
}

void ProcessorPlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const auto newSampleRate = device->getCurrentSampleRate();
    const auto newBlockSize = blockLengthFor (*device);
    const NumChannels newDeviceChannels { device->getActiveInputChannels().countNumberOfSetBits(),
                                          device->getActiveOutputChannels().countNumberOfSetBits() };

    juce::AudioProcessor* current = nullptr;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        sampleRate = newSampleRate > 0.0 ? newSampleRate : 0.0;
        // A block length of zero marks the device as unusable, so setProcessor() stores the
        // processor without preparing it.
        blockSize = sampleRate > 0.0 ? newBlockSize : 0;
        deviceChannels = newDeviceChannels;
        resizeChannels();
        incomingMidi.ensureSize (midiStorageBytes);
        current = processor;
    }

    collector.reset (sampleRate);
    collector.ensureStorageAllocated (midiStorageBytes);

    // The processor is prepared again for the device's rate, block length and channels.
    if (current != nullptr)
    {
        // Removing it first is needed because setProcessor() ignores the processor it already has.
        // This also releases any earlier preparation and restarts the sample count.
        setProcessor (nullptr);
        setProcessor (current);
    }
}

// Keeps the processor pointer, so the next device start finds it and prepares it again. Clearing
// isPrepared under the lock comes before the release, so no block can run on released resources.
void ProcessorPlayer::audioDeviceStopped()
{
    juce::AudioProcessor* toRelease = nullptr;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        toRelease = isPrepared ? processor : nullptr;
        sampleRate = 0.0;
        blockSize = 0;
        isPrepared = false;
        tempBuffer.setSize (1, 1);
    }

    if (toRelease != nullptr)
        toRelease->releaseResources();
}

void ProcessorPlayer::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    collector.addMessageToQueue (message);
}
}
