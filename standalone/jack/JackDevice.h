#pragma once

// One JACK client of the program as an audio device of the framework's device manager: its
// ports "in_N" and "out_N" are wired to the ports of the client the musician chose
// ("system"), and the JACK server's real-time thread calls the device's callback.
//
// libjack calls a client's callbacks from threads of its own until jack_client_close has
// returned, and a server that stops still sends its port disconnections and its shutdown
// to every client. So libjack never gets a pointer to the device: what its threads touch
// (the client, the ports, the callback and its lock, a few flags) lives in a connection
// that the device shares, freed only once the client is closed. A device that goes closes
// its client on a thread of its own and waits for that a moment only: a server that no
// longer answers can hold neither the message thread nor the program's end.
//
// The client opens and closes through the process's table of JACK clients
// (JackClients.h): libjack itself frees every client of a lost server once any other
// client opens, so the device never touches a client libjack has freed.
//
// Threads:
//  - JACK's real-time thread: the process callback. It only tries the callback's lock;
//    while the player is being changed it puts out silence instead of waiting.
//  - libjack's notification thread: port connections, the graph's changes and the
//    shutdown. They raise flags and wake the device through the message-thread poller, as
//    a signal handler would: no lock, no allocation, no message posted.
//  - The message thread: everything else, the device's life included.

#include "model/MessageThreadPoller.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace tessel::jack
{
class Connection;
struct Library;

class JackDevice : public juce::AudioIODevice,
                   private tessel::MessageThreadPoller::Client
{
public:
    // How long a device that goes waits for its client to close; past that the client
    // closes on its own thread, whenever the server lets it.
    static constexpr int closePatienceMs = 2000;
    // How long a client whose server shuts down waits, after the server's last news, for
    // the server to close its connection before it closes itself all the same (a killed
    // server never does).
    static constexpr int serverShutdownMs = 2000;

    // What the device says once its server has gone.
    static constexpr const char* serverGoneText = "the JACK server shut down or closed the program's connection";

    // Opens the client; a device whose client could not open (no server) opens nothing.
    JackDevice (const juce::String& clientName, const juce::String& inputClient, const juce::String& outputClient,
                std::function<void()> channelsChanged);
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override { return outputChannelNames; }
    juce::StringArray getInputChannelNames() override { return inputChannelNames; }
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return deviceIsOpen; }
    void start (juce::AudioIODeviceCallback*) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return latencyOf (true); }
    int getInputLatencyInSamples() override { return latencyOf (false); }
    int getXRunCount() const noexcept override;

    // The clients whose ports the device's ports are wired to.
    const juce::String inputClient, outputClient;

private:
    bool clientIsLive() const;   // not gone with its server, nor freed by libjack
    int latencyOf (bool outputs);   // the largest of the ports' latencies
    void handlePendingWork() override;
    void serverShutDown();
    void updateActivePorts();
    void setPlayer (juce::AudioIODeviceCallback*);

    const Library* library = nullptr;
    std::shared_ptr<Connection> connection;   // null when the client could not open
    juce::StringArray inputChannelNames, outputChannelNames;
    double sampleRate = 0.0;   // the server's, as it was when the client opened
    int bufferSize = 0;
    bool deviceIsOpen = false;
    bool serverGone = false;
    juce::String lastError;
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioIODeviceCallback* callback = nullptr;
    std::function<void()> channelsChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDevice)
};
}
