#pragma once

// An audio device type whose devices play only when a test (or benchmark) says so:
// `FakeAudioIODevice::render` calls the device's callback once with a block of the given
// length, from the calling thread, as a sound card's thread would. What the type offers
// (device names, rates, buffer sizes, channel names, a reported buffer size, a failing
// open) is set on the type before the device manager opens a device.

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <optional>
#include <vector>

namespace tessel::test
{
struct FakeDeviceOptions
{
    juce::String typeName { "Fake" };
    juce::StringArray outputNames { "Fake Output" };
    juce::StringArray inputNames {};
    bool separateInputsAndOutputs = true;
    juce::Array<double> sampleRates { 44100.0, 48000.0 };
    juce::Array<int> bufferSizes { 64, 128, 256, 512 };
    juce::StringArray outputChannelNames { "Output 1", "Output 2" };
    juce::StringArray inputChannelNames {};
    int defaultBufferSize = 256;
    std::optional<int> reportedBufferSize;   // what the device claims, whatever it was opened with
    double reportedSampleRate = -1.0;        // likewise; negative: the rate it was opened with
    juce::String openError;                  // non-empty: opening fails with this text
    double failingSampleRate = 0.0;          // opening at this rate fails with `openError`
    bool hasControlPanel = false;
    int maxBlock = 8192;
};

class FakeAudioIODevice : public juce::AudioIODevice
{
public:
    FakeAudioIODevice (const juce::String& name, const juce::String& typeName, const FakeDeviceOptions& o)
        : juce::AudioIODevice (name, typeName), options (o)
    {
    }

    ~FakeAudioIODevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return options.outputChannelNames; }
    juce::StringArray getInputChannelNames() override { return options.inputChannelNames; }
    juce::Array<double> getAvailableSampleRates() override { return options.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return options.bufferSizes; }
    int getDefaultBufferSize() override { return options.defaultBufferSize; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override
    {
        if (options.openError.isNotEmpty() && (options.failingSampleRate == 0.0 || sampleRate == options.failingSampleRate))
            return options.openError;
        activeInputs = inputChannels;
        activeInputs.setRange (options.inputChannelNames.size(), 256, false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (options.outputChannelNames.size(), 256, false);
        rate = sampleRate > 0.0 ? sampleRate : options.sampleRates[0];
        bufferSize = bufferSizeSamples > 0 ? bufferSizeSamples : options.defaultBufferSize;
        opened = true;

        inputs.setSize (juce::jmax (1, activeInputs.countNumberOfSetBits()), options.maxBlock);
        outputs.setSize (juce::jmax (1, activeOutputs.countNumberOfSetBits()), options.maxBlock);
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr || ! opened || callback != nullptr)
            return;
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }

    void stop() override
    {
        if (auto* previous = callback.exchange (nullptr))
            previous->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return options.reportedBufferSize.value_or (bufferSize); }
    double getCurrentSampleRate() override { return options.reportedSampleRate >= 0.0 ? options.reportedSampleRate : rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return options.hasControlPanel; }

    // One block through the callback; the outputs hold what it wrote. Returns false when
    // the device is not playing or the block is longer than the buffers.
    bool render (int numSamples)
    {
        auto* target = callback.load();
        if (target == nullptr || numSamples > options.maxBlock)
            return false;
        const auto numIns = activeInputs.countNumberOfSetBits();
        const auto numOuts = activeOutputs.countNumberOfSetBits();
        // Only the block handed over is cleared, as a driver hands over a block-long buffer
        // (clearing the whole capacity would add its cost to every callback measured).
        for (int channel = 0; channel < outputs.getNumChannels(); ++channel)
            juce::FloatVectorOperations::clear (outputs.getWritePointer (channel), numSamples);
        target->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), numIns,
                                                  outputs.getArrayOfWritePointers(), numOuts, numSamples, {});
        return true;
    }

    juce::AudioBuffer<float>& getInputs() noexcept { return inputs; }
    const juce::AudioBuffer<float>& getOutputs() const noexcept { return outputs; }

private:
    FakeDeviceOptions options;
    juce::BigInteger activeInputs, activeOutputs;
    double rate = 44100.0;
    int bufferSize = 256;
    bool opened = false;
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    juce::AudioBuffer<float> inputs, outputs;
};

class FakeAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioIODeviceType (FakeDeviceOptions o = {}) : juce::AudioIODeviceType (o.typeName), options (std::move (o)) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? options.inputNames : options.outputNames;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr ? -1 : getDeviceNames (asInput).indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return options.separateInputsAndOutputs; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        if (! options.outputNames.contains (name) && ! options.inputNames.contains (name))
            return nullptr;
        return new FakeAudioIODevice (name, getTypeName(), options);
    }

    FakeDeviceOptions options;
};

// The fake device the manager has open, or null.
inline FakeAudioIODevice* openFakeDevice (juce::AudioDeviceManager& manager)
{
    return dynamic_cast<FakeAudioIODevice*> (manager.getCurrentAudioDevice());
}
}
