#pragma once

// The "JACK" device type of the program's device manager: it lists the clients of the
// running JACK server as devices (those with ports to play into as outputs, those with
// ports to record from as inputs) and builds a JackDevice for the one chosen. Without a
// server, or without the JACK library, it lists nothing.

#include <juce_audio_devices/juce_audio_devices.h>

namespace tessel::jack
{
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    // The name the program's client has in the JACK graph ("Zentrova3:out_1").
    static constexpr const char* clientName = "Zentrova3";

    JackDeviceType() : juce::AudioIODeviceType ("JACK") {}

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? inputNames : outputNames; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    juce::StringArray inputNames, outputNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};
}
