#include "standalone/jack/JackDevice.h"
#include "standalone/jack/JackClients.h"
#include "standalone/jack/JackLibrary.h"
#include "standalone/jack/JackPorts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace tessel::jack
{
// What libjack's threads may touch, for as long as they may touch it: until the client is
// closed (or libjack has freed it).
class Connection : public HeldClient
{
public:
    explicit Connection (const Library& library) : jack (library) {}

    const Library& jack;
    std::vector<jack_port_t*> inputPorts, outputPorts;   // fixed once the device is built

    // The player and the connected ports, as the real-time thread sees them. The message
    // thread changes them under the lock; the real-time thread only tries it.
    std::mutex playerLock;
    juce::AudioIODeviceCallback* player = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    std::vector<const float*> inputBuffers;   // room for every port, made once
    std::vector<float*> outputBuffers;

    std::atomic<int> xruns { 0 };
    std::atomic<bool> disconnected { false };    // the server has closed the connection
    std::atomic<std::int64_t> lastNewsMs { 0 };  // when the server last told the client anything

    void heardFromServer() noexcept
    {
        lastNewsMs.store (std::chrono::duration_cast<std::chrono::milliseconds> (
                              std::chrono::steady_clock::now().time_since_epoch()).count());
    }

    // Whether the server has said nothing for the time given.
    bool quietFor (int ms) const noexcept
    {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds> (
                             std::chrono::steady_clock::now().time_since_epoch()).count();
        return now - lastNewsMs.load() >= ms;
    }
    std::atomic<bool> portsChanged { false };

    // Wakes the device on the message thread. Any thread, as a signal handler may: a
    // spin over a flag that only the device's own departure contends, and the poller's
    // lock-free request.
    void ring() noexcept
    {
        while (listenerLock.test_and_set (std::memory_order_acquire)) {}
        if (listener != nullptr)
            listener->requestMessageThreadWork();
        listenerLock.clear (std::memory_order_release);
    }

    void setListener (tessel::MessageThreadPoller::Client* newListener) noexcept
    {
        while (listenerLock.test_and_set (std::memory_order_acquire)) {}
        listener = newListener;
        listenerLock.clear (std::memory_order_release);
    }

    void lost() noexcept override { ring(); }

private:
    std::atomic_flag listenerLock = ATOMIC_FLAG_INIT;
    tessel::MessageThreadPoller::Client* listener = nullptr;
};

namespace
{
    // JACK's real-time thread.
    int process (jack_nframes_t frames, void* argument)
    {
        auto& connection = *static_cast<Connection*> (argument);
        const auto& jack = connection.jack;

        std::unique_lock lock (connection.playerLock, std::try_to_lock);
        if (lock.owns_lock() && connection.player != nullptr)
        {
            int ins = 0, outs = 0;
            for (size_t i = 0; i < connection.inputPorts.size(); ++i)
                if (connection.activeInputs[(int) i])
                    if (auto* buffer = jack.portGetBuffer (connection.inputPorts[i], frames))
                        connection.inputBuffers[(size_t) ins++] = static_cast<const float*> (buffer);
            for (size_t i = 0; i < connection.outputPorts.size(); ++i)
                if (connection.activeOutputs[(int) i])
                    if (auto* buffer = jack.portGetBuffer (connection.outputPorts[i], frames))
                        connection.outputBuffers[(size_t) outs++] = static_cast<float*> (buffer);

            if (ins + outs > 0)
                connection.player->audioDeviceIOCallbackWithContext (connection.inputBuffers.data(), ins,
                                                                     connection.outputBuffers.data(), outs,
                                                                     (int) frames, {});
            return 0;
        }

        // Nothing plays, or the player is being changed: silence.
        for (auto* port : connection.outputPorts)
            if (auto* buffer = jack.portGetBuffer (port, frames))
                std::memset (buffer, 0, sizeof (float) * frames);
        return 0;
    }

    // libjack's notification thread. The server tells its clients of a connection when it
    // makes it, but shows it to them only from the cycle in which its new graph takes over,
    // which a slow client on a busy machine can hold back for a while; it tells them when
    // that happens too. The device looks at the graph after either news.
    void graphNews (Connection& connection) noexcept
    {
        connection.heardFromServer();
        connection.portsChanged.store (true);
        connection.ring();
    }

    void portConnected (jack_port_id_t, jack_port_id_t, int, void* argument)
    {
        graphNews (*static_cast<Connection*> (argument));
    }

    int graphTookOver (void* argument)
    {
        graphNews (*static_cast<Connection*> (argument));
        return 0;
    }

    // A server that stops tells its clients first, then takes its own ports away (telling
    // every client of every connection that goes), and closes the clients' connections
    // last. libjack calls the first of these callbacks for the news and the second when
    // the connection closes; a server that was killed only ever causes the first.
    void shutDownByServer (jack_status_t, const char*, void* argument)
    {
        auto& connection = *static_cast<Connection*> (argument);
        connection.heardFromServer();
        connection.serverShutDown.store (true);
        connection.ring();
    }

    void disconnectedByServer (void* argument)
    {
        static_cast<Connection*> (argument)->disconnected.store (true);
    }

    int xrun (void* argument)
    {
        static_cast<Connection*> (argument)->xruns.fetch_add (1);
        return 0;
    }

    // Closes the client on a thread of its own, which owns the connection from here on, and
    // waits for that only as long as the patience allows.
    //
    // A client whose server is shutting down is closed only once the server has closed
    // its connection, or has said nothing for a while (a killed server never closes it):
    // a client that closes while the server still tells it of ports going ends the server
    // with a broken pipe, before it has cleaned up. A busy server can take seconds between
    // its news and the end of its ports, so the while counts from its last news. Nothing
    // waits for that close: that server is gone.
    void closeClient (std::shared_ptr<Connection> connection, int patienceMs)
    {
        struct Closing
        {
            std::mutex lock;
            std::condition_variable ended;
            bool done = false;
        };
        auto closing = std::make_shared<Closing>();
        if (connection->serverShutDown.load())
            patienceMs = 0;

        std::thread ([connection = std::move (connection), closing]() mutable
        {
            if (connection->serverShutDown.load())
            {
                while (! connection->disconnected.load() && ! connection->freed.load()
                       && ! connection->quietFor (JackDevice::serverShutdownMs))
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
            clients::close (connection->jack, *connection);
            connection = nullptr;   // libjack calls none of it any more

            const std::lock_guard lock (closing->lock);
            closing->done = true;
            closing->ended.notify_all();
        }).detach();

        if (patienceMs <= 0)
            return;
        std::unique_lock lock (closing->lock);
        closing->ended.wait_for (lock, std::chrono::milliseconds (patienceMs), [&] { return closing->done; });
    }
}

JackDevice::JackDevice (const juce::String& clientName, const juce::String& inputClientName,
                        const juce::String& outputClientName, std::function<void()> onChannelsChanged)
    : juce::AudioIODevice (outputClientName.isEmpty() ? inputClientName : outputClientName, "JACK"),
      inputClient (inputClientName),
      outputClient (outputClientName),
      library (Library::get()),
      channelsChanged (std::move (onChannelsChanged))
{
    if (library == nullptr)
    {
        lastError = "The JACK library is not installed";
        return;
    }

    connection = std::make_shared<Connection> (*library);
    auto* client = clients::open (*library, clientName, connection.get());
    if (client == nullptr)
    {
        connection = nullptr;
        lastError = "No JACK client running";
        return;
    }

    // A port of ours for each channel of the chosen clients.
    const auto registerPorts = [&] (const juce::String& owner, unsigned long theirFlags, const char* prefix,
                                    unsigned long ourFlags, juce::StringArray& channelNames,
                                    std::vector<jack_port_t*>& ports)
    {
        for (const auto& name : portsOf (*library, client, owner, theirFlags))
        {
            const auto ours = prefix + juce::String (ports.size() + 1);
            auto* port = library->portRegister (client, ours.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, ourFlags, 0);
            if (port == nullptr)
                break;
            ports.push_back (port);
            channelNames.add (name.fromFirstOccurrenceOf (":", false, false));
        }
    };
    registerPorts (inputClient, JackPortIsOutput, "in_", JackPortIsInput, inputChannelNames, connection->inputPorts);
    registerPorts (outputClient, JackPortIsInput, "out_", JackPortIsOutput, outputChannelNames, connection->outputPorts);
    connection->inputBuffers.resize (connection->inputPorts.size());
    connection->outputBuffers.resize (connection->outputPorts.size());

    sampleRate = library->getSampleRate (client);
    bufferSize = (int) library->getBufferSize (client);

    // Set while the client is inactive, as libjack requires; they stay for the client's life.
    library->setProcessCallback (client, process, connection.get());
    library->setPortConnectCallback (client, portConnected, connection.get());
    library->setGraphOrderCallback (client, graphTookOver, connection.get());
    library->onInfoShutdown (client, shutDownByServer, connection.get());
    library->onShutdown (client, disconnectedByServer, connection.get());
    library->setXRunCallback (client, xrun, connection.get());
    connection->setListener (this);
}

JackDevice::~JackDevice()
{
    stop();
    if (connection == nullptr)
        return;

    connection->setListener (nullptr);
    cancelMessageThreadWork();
    closeClient (std::move (connection), closePatienceMs);
}

juce::Array<double> JackDevice::getAvailableSampleRates()
{
    if (connection == nullptr)
        return {};
    return { getCurrentSampleRate() };
}

juce::Array<int> JackDevice::getAvailableBufferSizes()
{
    if (connection == nullptr)
        return {};
    return { getCurrentBufferSizeSamples() };
}

bool JackDevice::clientIsLive() const
{
    return connection != nullptr && ! serverGone && ! connection->freed.load();
}

int JackDevice::getCurrentBufferSizeSamples()
{
    if (clientIsLive())
        bufferSize = (int) library->getBufferSize (connection->client);
    return bufferSize;
}

double JackDevice::getCurrentSampleRate()
{
    if (clientIsLive())
        sampleRate = library->getSampleRate (connection->client);
    return sampleRate;
}

juce::String JackDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    if (connection == nullptr)
        return lastError = "No JACK client running";
    if (! clientIsLive())
        return lastError = serverGoneText;

    close();
    lastError.clear();
    if (library->activate (connection->client) != 0)
        return lastError = "The JACK server did not start the program's client";
    deviceIsOpen = true;

    auto* client = connection->client;
    const auto sources = portsOf (*library, client, inputClient, JackPortIsOutput);
    for (int i = 0; i < sources.size() && i < (int) connection->inputPorts.size(); ++i)
        if (inputChannels[i])
            library->connect (client, sources[i].toRawUTF8(), library->portName (connection->inputPorts[(size_t) i]));

    const auto destinations = portsOf (*library, client, outputClient, JackPortIsInput);
    for (int i = 0; i < destinations.size() && i < (int) connection->outputPorts.size(); ++i)
        if (outputChannels[i])
            library->connect (client, library->portName (connection->outputPorts[(size_t) i]), destinations[i].toRawUTF8());

    updateActivePorts();
    return lastError;
}

void JackDevice::close()
{
    stop();
    if (deviceIsOpen && clientIsLive())
        library->deactivate (connection->client);
    deviceIsOpen = false;
}

void JackDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! deviceIsOpen || newCallback == callback)
        return;

    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);
    auto* previous = callback;
    setPlayer (newCallback);
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

void JackDevice::stop()
{
    if (auto* previous = callback)
    {
        setPlayer (nullptr);
        previous->audioDeviceStopped();
    }
}

void JackDevice::setPlayer (juce::AudioIODeviceCallback* player)
{
    if (connection != nullptr)
    {
        const std::lock_guard lock (connection->playerLock);
        connection->player = player;
    }
    callback = player;
}

int JackDevice::latencyOf (bool outputs)
{
    if (! clientIsLive())
        return 0;
    jack_nframes_t latency = 0;
    for (auto* port : outputs ? connection->outputPorts : connection->inputPorts)
    {
        jack_latency_range_t range {};
        library->portGetLatencyRange (port, outputs ? JackPlaybackLatency : JackCaptureLatency, &range);
        latency = std::max (latency, range.max);
    }
    return (int) latency;
}

int JackDevice::getXRunCount() const noexcept
{
    return connection != nullptr ? connection->xruns.load() : 0;
}

void JackDevice::handlePendingWork()
{
    if (connection == nullptr || serverGone)
        return;
    if (connection->serverShutDown.load() || connection->freed.load())
        serverShutDown();
    else if (connection->portsChanged.exchange (false))
        updateActivePorts();
}

void JackDevice::serverShutDown()
{
    // The client is dead: it plays no more and can only be closed. The device manager
    // hears of it from the player's stop.
    serverGone = true;
    lastError = serverGoneText;
    stop();
    deviceIsOpen = false;
}

void JackDevice::updateActivePorts()
{
    if (! clientIsLive())
        return;

    juce::BigInteger inputs, outputs;
    for (size_t i = 0; i < connection->inputPorts.size(); ++i)
        if (library->portConnected (connection->inputPorts[i]))
            inputs.setBit ((int) i);
    for (size_t i = 0; i < connection->outputPorts.size(); ++i)
        if (library->portConnected (connection->outputPorts[i]))
            outputs.setBit ((int) i);

    if (inputs == activeInputs && outputs == activeOutputs)
        return;

    // The player hears the new channels as a restart, as it hears any other change.
    auto* player = callback;
    stop();
    activeInputs = inputs;
    activeOutputs = outputs;
    {
        const std::lock_guard lock (connection->playerLock);
        connection->activeInputs = inputs;
        connection->activeOutputs = outputs;
    }
    if (player != nullptr)
        start (player);
    if (channelsChanged)
        channelsChanged();
}
}
