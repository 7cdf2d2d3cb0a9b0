#pragma once

// One JACK client of the program as an audio device of the framework's device manager: its
// ports "in_N" and "out_N" are wired to the ports of the client the musician chose
// ("system"), and the JACK server's real-time thread calls the device's callback.
//
// Nothing here waits on the server. The device is made from the type's last look at the
// graph (its channels, the server's rate and block size), so the device manager can open
// and start it at once; opening only hands the JACK thread (JackThread.h) the work of
// opening the client, registering and wiring its ports and activating it. The player is
// started with the rate the look saw and plays as soon as the server runs the client; when
// the server's answer differs (another rate, other ports), the player hears a restart.
// A server that does not answer within `answerPatienceMs` makes the device give up, as a
// server that shut down does: the device stops by itself with the reason as its error,
// and the program's device watch tells the musician. The patience counts from when the
// JACK thread asks the server, not from when the opening is handed over: the opening may
// wait behind other calls first (a look at the graph), which a slow machine makes long.
// A call ahead of it that the server keeps waiting for the whole patience gives up the
// opening as well.
//
// libjack calls a client's callbacks from threads of its own until jack_client_close has
// returned, and a server that stops still sends its port disconnections and its shutdown
// to every client. So libjack never gets a pointer to the device: what its threads touch
// (the client, the ports, the callback and its lock, a few flags) lives in a connection
// that the device shares with the JACK thread, freed only once the client is closed. A
// device that goes leaves the closing to the JACK thread and waits for nothing.
//
// The client opens and closes through the process's table of JACK clients
// (JackClients.h): libjack itself frees every client of a lost server once any other
// client opens, so the device never touches a client libjack has freed.
//
// Threads:
//  - JACK's real-time thread: the process callback. It only tries the callback's lock;
//    while the player is being changed it puts out silence instead of waiting.
//  - libjack's notification thread: port connections, the graph's changes and the
//    shutdown. They raise flags and ring the device's doorbell: no lock, no allocation, no
//    message posted.
//  - The JACK thread: every call into libjack, in the order the device asked for them.
//  - The message thread: everything else, the device's life included.

#include "model/MessageThreadPoller.h"
#include "standalone/jack/JackPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace tessel::jack
{
class Connection;
struct Library;
struct Opening;

class JackDevice : public juce::AudioIODevice,
                   private tessel::MessageThreadPoller::Client,
                   private juce::Timer
{
public:
    // How long an opening waits for the server to answer before the device gives up,
    // from when it is asked.
    static constexpr int answerPatienceMs = 5000;
    // How long a client whose server shuts down waits, after the server's last news, for
    // the server to close its connection before it closes itself all the same (a killed
    // server never does).
    static constexpr int serverShutdownMs = 2000;

    // What the device says once its server has gone, or never answered.
    static constexpr const char* serverGoneText = "the JACK server shut down or closed the program's connection";
    static constexpr const char* noServerText = "no JACK server is running";
    static constexpr const char* turnedAwayText = "the JACK server turned the program away";
    static constexpr const char* noAnswerText = "the JACK server did not answer within 5 seconds";

    // A device on the chosen clients as the graph shows them; it opens nothing yet.
    JackDevice (const juce::String& clientName, const juce::String& inputClient, const juce::String& outputClient,
                const Graph&);
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override { return outputChannelNames; }
    juce::StringArray getInputChannelNames() override { return inputChannelNames; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return deviceIsOpen; }
    void start (juce::AudioIODeviceCallback*) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return outputLatency; }
    int getInputLatencyInSamples() override { return inputLatency; }
    int getXRunCount() const noexcept override;

    // Whether the device waits for the server to open its client.
    bool isConnecting() const noexcept { return connecting; }
    // Whether the server ever ran the device's client.
    bool hasConnected() const noexcept { return connected; }
    // Whether the device gave up because a server that runs turned its client away (a busy
    // server does now and then): asking again may well let it in.
    bool wasTurnedAway() const noexcept { return turnedAway; }
    // Whether the device gave up on its server (gone, never answered, or turned it away):
    // it plays no more, whatever channels it last played.
    bool hasGivenUp() const noexcept { return serverGone; }

    // The clients whose ports the device's ports are wired to.
    const juce::String inputClient, outputClient;

private:
    void handlePendingWork() override;
    void timerCallback() override;
    void takeOpening (Opening&);
    void readConnections();
    void giveUp (const juce::String& why);
    void updateActivePorts (const juce::BigInteger& inputs, const juce::BigInteger& outputs);
    void setRealtimePorts (const juce::BigInteger& inputs, const juce::BigInteger& outputs);
    void setPlayer (juce::AudioIODeviceCallback*);
    void restartPlayer();

    const Library* library = nullptr;
    std::shared_ptr<Connection> connection;   // null without the JACK library
    const juce::String clientName;
    juce::StringArray inputChannelNames, outputChannelNames;
    double sampleRate = 0.0;   // the server's, as last seen
    int bufferSize = 0;
    int inputLatency = 0, outputLatency = 0;
    bool deviceIsOpen = false;
    bool connecting = false, connected = false, serverGone = false, turnedAway = false;
    bool readingConnections = false;
    int openings = 0;              // the number of the last opening asked for
    juce::String lastError;
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioIODeviceCallback* callback = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDevice)
};
}
