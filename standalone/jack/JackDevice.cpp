#include "standalone/jack/JackDevice.h"
#include "standalone/jack/Doorbell.h"
#include "standalone/jack/JackClients.h"
#include "standalone/jack/JackLibrary.h"
#include "standalone/jack/JackThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <vector>

namespace tessel::jack
{
// Which of the client's ports are wired, and their latencies, as the JACK thread read them.
struct Wiring
{
    Bits inputs, outputs;
    int inputLatency = 0, outputLatency = 0;
};

// What an opening of the client came to.
struct Opening
{
    int number = 0;
    juce::String error;   // empty: the server runs the client
    bool turnedAway = false;   // the server answered, but did not let the client in
    double sampleRate = 0.0;
    int bufferSize = 0;
    Names inputNames, outputNames;
    Wiring wiring;
};

// What libjack's threads and the JACK thread may touch, for as long as they may touch it:
// until the client is closed (or libjack has freed it).
class Connection : public HeldClient
{
public:
    explicit Connection (const Library& library) : jack (library) {}

    const Library& jack;
    Doorbell doorbell;

    // Made by the JACK thread before the client is first activated; read by the real-time
    // thread once it is.
    std::vector<jack_port_t*> inputPorts, outputPorts;
    Names inputNames, outputNames;
    std::vector<const float*> inputBuffers;   // room for every port
    std::vector<float*> outputBuffers;

    // The player and the ports it plays, as the real-time thread sees them. The message
    // thread changes them under the lock; the real-time thread only tries it.
    std::mutex playerLock;
    juce::AudioIODeviceCallback* player = nullptr;
    Bits activeInputs, activeOutputs;   // room for every port

    std::atomic<int> xruns { 0 };
    std::atomic<bool> disconnected { false };    // the server has closed the connection
    std::atomic<std::int64_t> lastNewsMs { 0 };  // when the server last told the client anything
    std::atomic<bool> portsChanged { false };
    std::atomic<bool> abandoned { false };       // the device has given it up or gone

    // The last opening the JACK thread has begun to ask the server for, and when it began:
    // the device's patience counts from then, not from when the opening was handed over
    // and waited behind other calls.
    std::atomic<int> openingAsked { 0 };
    std::atomic<std::int64_t> askedMs { 0 };

    // The JACK thread's answers, for the message thread.
    std::mutex resultLock;
    std::optional<Opening> opened;   // under resultLock
    std::optional<Wiring> wired;     // under resultLock

    static std::int64_t nowMs() noexcept
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (
                   std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    void heardFromServer() noexcept { lastNewsMs.store (nowMs()); }

    // Whether the server has said nothing for the time given.
    bool quietFor (int ms) const noexcept { return nowMs() - lastNewsMs.load() >= ms; }

    // JACK thread: the client is open and neither gone with its server nor freed.
    bool isLive() const noexcept { return client != nullptr && ! freed.load() && ! serverShutDown.load(); }

    void lost() noexcept override { doorbell.ring(); }

    // A client whose server is shutting down is closed only once the server has closed its
    // connection, or has said nothing for a while (a killed server never closes it): a
    // client that closes while the server still tells it of ports going ends the server
    // with a broken pipe, before it has cleaned up. A busy server can take seconds between
    // its news and the end of its ports, so the while counts from its last news.
    bool mayCloseNow() const noexcept override
    {
        return disconnected.load() || freed.load() || quietFor (JackDevice::serverShutdownMs);
    }
};

namespace
{
    // libjack ends its threads by asynchronous cancellation (the real-time thread when the
    // client deactivates or closes), which may land at any instruction; unwinding through a
    // frame that may not throw (any destructor, any noexcept function) ends the program. So
    // every callback of ours runs with cancellation off, and turns it back on only as it
    // returns: a cancellation asked for meanwhile takes effect there, in a frame that holds
    // nothing. These entry points are plain functions, never noexcept, for that reason.

    // JACK's real-time thread, cancellation off.
    int processUninterrupted (jack_nframes_t frames, void* argument)
    {
        auto& connection = *static_cast<Connection*> (argument);
        const auto& jack = connection.jack;

        std::unique_lock lock (connection.playerLock, std::try_to_lock);
        if (lock.owns_lock() && connection.player != nullptr)
        {
            int ins = 0, outs = 0;
            for (size_t i = 0; i < connection.inputPorts.size(); ++i)
                if (connection.activeInputs[i])
                    if (auto* buffer = jack.portGetBuffer (connection.inputPorts[i], frames))
                        connection.inputBuffers[(size_t) ins++] = static_cast<const float*> (buffer);
            for (size_t i = 0; i < connection.outputPorts.size(); ++i)
                if (connection.activeOutputs[i])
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

    int process (jack_nframes_t frames, void* argument)
    {
        const auto previous = cancellationOff();
        const auto result = processUninterrupted (frames, argument);
        ::pthread_setcancelstate (previous, nullptr);
        return result;
    }

    // libjack's notification thread. The server tells its clients of a connection when it
    // makes it, but shows it to them only from the cycle in which its new graph takes over,
    // which a slow client on a busy machine can hold back for a while; it tells them when
    // that happens too. The device looks at the graph after either news.
    void graphNews (Connection& connection) noexcept
    {
        connection.heardFromServer();
        connection.portsChanged.store (true);
        connection.doorbell.ring();
    }

    void portConnected (jack_port_id_t, jack_port_id_t, int, void* argument)
    {
        const auto previous = cancellationOff();
        graphNews (*static_cast<Connection*> (argument));
        ::pthread_setcancelstate (previous, nullptr);
    }

    int graphTookOver (void* argument)
    {
        const auto previous = cancellationOff();
        graphNews (*static_cast<Connection*> (argument));
        ::pthread_setcancelstate (previous, nullptr);
        return 0;
    }

    // A server that stops tells its clients first, then takes its own ports away (telling
    // every client of every connection that goes), and closes the clients' connections
    // last. libjack calls the first of these callbacks for the news and the second when
    // the connection closes; a server that was killed only ever causes the first.
    void shutDownByServer (jack_status_t, const char*, void* argument)
    {
        const auto previous = cancellationOff();
        auto& connection = *static_cast<Connection*> (argument);
        connection.heardFromServer();
        connection.serverShutDown.store (true);
        connection.doorbell.ring();
        ::pthread_setcancelstate (previous, nullptr);
    }

    void disconnectedByServer (void* argument)
    {
        const auto previous = cancellationOff();
        static_cast<Connection*> (argument)->disconnected.store (true);
        ::pthread_setcancelstate (previous, nullptr);
    }

    int xrun (void* argument)
    {
        const auto previous = cancellationOff();
        static_cast<Connection*> (argument)->xruns.fetch_add (1);
        ::pthread_setcancelstate (previous, nullptr);
        return 0;
    }

    // JACK thread, holding the table of clients.
    Wiring readWiring (Connection& c)
    {
        Wiring wiring;
        if (! c.isLive())
            return wiring;
        const auto latencyOf = [&c] (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
        {
            jack_nframes_t latency = 0;
            for (auto* port : ports)
            {
                jack_latency_range_t range {};
                c.jack.portGetLatencyRange (port, mode, &range);
                latency = std::max (latency, range.max);
            }
            return (int) latency;
        };
        wiring.inputs.resize (c.inputPorts.size());
        wiring.outputs.resize (c.outputPorts.size());
        for (size_t i = 0; i < c.inputPorts.size(); ++i)
            wiring.inputs[i] = c.jack.portConnected (c.inputPorts[i]) != 0;
        for (size_t i = 0; i < c.outputPorts.size(); ++i)
            wiring.outputs[i] = c.jack.portConnected (c.outputPorts[i]) != 0;
        wiring.inputLatency = latencyOf (c.inputPorts, JackCaptureLatency);
        wiring.outputLatency = latencyOf (c.outputPorts, JackPlaybackLatency);
        return wiring;
    }

    // JACK thread: the first opening makes the client, a port of ours for each port of the
    // chosen clients, and hands libjack the callbacks; every opening activates the client
    // and wires the channels asked for.
    Opening openClient (Connection& c, int number, const juce::String& clientName, const juce::String& inputClient,
                        const juce::String& outputClient, const Bits& inputChannels, const Bits& outputChannels)
    {
        Opening result;
        result.number = number;
        if (c.abandoned.load())
            return result;   // nobody waits for it any more
        c.askedMs.store (Connection::nowMs());
        c.openingAsked.store (number);

        const auto& jack = c.jack;
        if (c.client == nullptr && ! c.freed.load())
        {
            auto* client = clients::open (jack, clientName, &c, &result.turnedAway);
            if (client == nullptr)
            {
                result.error = result.turnedAway ? JackDevice::turnedAwayText : JackDevice::noServerText;
                return result;
            }
            if (c.abandoned.load())
                return result;   // the device's close, next in line, closes it

            const auto held = clients::hold();
            if (c.freed.load())
            {
                result.error = JackDevice::serverGoneText;
                return result;
            }

            const auto registerPorts = [&] (const juce::String& owner, unsigned long theirFlags, const char* prefix,
                                            unsigned long ourFlags, Names& names, std::vector<jack_port_t*>& ports)
            {
                for (const auto& name : portsOf (jack, client, owner, theirFlags))
                {
                    const auto ours = prefix + juce::String (ports.size() + 1);
                    auto* port = jack.portRegister (client, ours.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, ourFlags, 0);
                    if (port == nullptr)
                        break;
                    ports.push_back (port);
                    names.push_back (name.fromFirstOccurrenceOf (":", false, false));
                }
            };
            // Ports for the chosen clients only: no client chosen on a side, no port there.
            if (inputClient.isNotEmpty())
                registerPorts (inputClient, JackPortIsOutput, "in_", JackPortIsInput, c.inputNames, c.inputPorts);
            if (outputClient.isNotEmpty())
                registerPorts (outputClient, JackPortIsInput, "out_", JackPortIsOutput, c.outputNames, c.outputPorts);
            c.inputBuffers.resize (c.inputPorts.size());
            c.outputBuffers.resize (c.outputPorts.size());
            {
                const std::lock_guard lock (c.playerLock);
                c.activeInputs.assign (c.inputPorts.size(), false);
                c.activeOutputs.assign (c.outputPorts.size(), false);
            }

            // Set while the client is inactive, as libjack requires; they stay for its life.
            jack.setProcessCallback (client, process, &c);
            jack.setPortConnectCallback (client, portConnected, &c);
            jack.setGraphOrderCallback (client, graphTookOver, &c);
            jack.onInfoShutdown (client, shutDownByServer, &c);
            jack.onShutdown (client, disconnectedByServer, &c);
            jack.setXRunCallback (client, xrun, &c);
        }

        const auto held = clients::hold();
        if (! c.isLive())
        {
            result.error = JackDevice::serverGoneText;
            return result;
        }
        if (jack.activate (c.client) != 0)
        {
            result.error = "the JACK server did not start the program's client";
            return result;
        }

        if (! c.inputPorts.empty())
        {
            const auto sources = portsOf (jack, c.client, inputClient, JackPortIsOutput);
            for (size_t i = 0; i < sources.size() && i < c.inputPorts.size() && i < inputChannels.size(); ++i)
                if (inputChannels[i])
                    jack.connect (c.client, sources[i].toRawUTF8(), jack.portName (c.inputPorts[i]));
        }
        if (! c.outputPorts.empty())
        {
            const auto destinations = portsOf (jack, c.client, outputClient, JackPortIsInput);
            for (size_t i = 0; i < destinations.size() && i < c.outputPorts.size() && i < outputChannels.size(); ++i)
                if (outputChannels[i])
                    jack.connect (c.client, jack.portName (c.outputPorts[i]), destinations[i].toRawUTF8());
        }

        result.sampleRate = (double) jack.getSampleRate (c.client);
        result.bufferSize = (int) jack.getBufferSize (c.client);
        result.inputNames = c.inputNames;
        result.outputNames = c.outputNames;
        result.wiring = readWiring (c);
        return result;
    }

    // JACK thread: closes the client of a device that has gone, once it may.
    void closeClient (Connection& c)
    {
        if (c.client == nullptr)
            return;
        if (c.serverShutDown.load())
            while (! c.mayCloseNow())
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        clients::close (c.jack, c);
    }

    juce::BigInteger withinPorts (const juce::BigInteger& channels, int numPorts)
    {
        auto bits = channels;
        bits.setRange (numPorts, std::max (0, bits.getHighestBit() + 1 - numPorts), false);
        return bits;
    }
}

JackDevice::JackDevice (const juce::String& name, const juce::String& inputClientName,
                        const juce::String& outputClientName, const Graph& graph)
    : juce::AudioIODevice (outputClientName.isEmpty() ? inputClientName : outputClientName, "JACK"),
      inputClient (inputClientName),
      outputClient (outputClientName),
      library (Library::get()),
      clientName (name),
      sampleRate (graph.sampleRate),
      bufferSize (graph.bufferSize)
{
    const auto shortNames = [] (const std::map<juce::String, Names>& ports, const juce::String& owner)
    {
        juce::StringArray names;
        if (const auto found = ports.find (owner); found != ports.end())
            for (const auto& port : found->second)
                names.add (port.fromFirstOccurrenceOf (":", false, false));
        return names;
    };
    inputChannelNames = shortNames (graph.sources, inputClient);
    outputChannelNames = shortNames (graph.destinations, outputClient);

    if (library == nullptr)
    {
        lastError = "The JACK library is not installed";
        return;
    }
    connection = std::make_shared<Connection> (*library);
    connection->doorbell.setListener (this);
}

JackDevice::~JackDevice()
{
    stopTimer();
    stop();
    if (connection == nullptr)
        return;

    connection->doorbell.setListener (nullptr);
    cancelMessageThreadWork();
    connection->abandoned = true;
    thread::post ([gone = std::move (connection)] { closeClient (*gone); });
}

juce::String JackDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    if (connection == nullptr)
        return lastError;
    if (serverGone)
        return lastError;

    close();
    lastError.clear();
    deviceIsOpen = true;
    connecting = true;
    startTimer (100);

    // Until the server answers, the channels asked for count as the active ones, so the
    // player starts with them.
    activeInputs = withinPorts (inputChannels, inputChannelNames.size());
    activeOutputs = withinPorts (outputChannels, outputChannelNames.size());

    thread::post ([c = connection, number = ++openings, name = clientName, in = inputClient, out = outputClient,
                   ins = toBits (inputChannels), outs = toBits (outputChannels)]
    {
        auto result = openClient (*c, number, name, in, out, ins, outs);
        {
            const std::lock_guard guard (c->resultLock);
            c->opened = std::move (result);
        }
        c->doorbell.ring();
    });
    return {};
}

void JackDevice::close()
{
    stop();
    if (deviceIsOpen && connection != nullptr && ! serverGone)
        thread::post ([c = connection]
        {
            const auto held = clients::hold();
            if (c->isLive())
                c->jack.deactivate (c->client);
        });
    deviceIsOpen = false;
    connecting = false;
    stopTimer();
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

void JackDevice::restartPlayer()
{
    // The player hears a change of the device as a restart, as it hears any other.
    if (auto* player = callback)
    {
        stop();
        start (player);
    }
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
    {
        giveUp (serverGoneText);
        return;
    }

    std::optional<Opening> opened;
    std::optional<Wiring> wired;
    {
        const std::lock_guard guard (connection->resultLock);
        opened.swap (connection->opened);
        wired.swap (connection->wired);
    }
    if (opened.has_value() && opened->number == openings && connecting)
        takeOpening (*opened);
    if (wired.has_value())
    {
        readingConnections = false;
        if (connected && deviceIsOpen)
        {
            inputLatency = wired->inputLatency;
            outputLatency = wired->outputLatency;
            updateActivePorts (toBigInteger (wired->inputs), toBigInteger (wired->outputs));
        }
    }
    if (connected && deviceIsOpen && ! readingConnections && connection->portsChanged.exchange (false))
        readConnections();
}

void JackDevice::takeOpening (Opening& opening)
{
    connecting = false;
    stopTimer();
    if (opening.error.isNotEmpty())
    {
        turnedAway = opening.turnedAway;
        giveUp (opening.error);
        return;
    }

    connected = true;
    inputLatency = opening.wiring.inputLatency;
    outputLatency = opening.wiring.outputLatency;
    const auto inputNames = toStringArray (opening.inputNames), outputNames = toStringArray (opening.outputNames);
    const bool clockChanged = opening.sampleRate != sampleRate || opening.bufferSize != bufferSize;
    const bool namesChanged = inputNames != inputChannelNames || outputNames != outputChannelNames;
    sampleRate = opening.sampleRate;
    bufferSize = opening.bufferSize;
    inputChannelNames = inputNames;
    outputChannelNames = outputNames;

    // The real-time thread learns which ports to play now that they exist.
    setRealtimePorts (activeInputs, activeOutputs);
    const auto inputs = toBigInteger (opening.wiring.inputs), outputs = toBigInteger (opening.wiring.outputs);
    if (inputs != activeInputs || outputs != activeOutputs)
        updateActivePorts (inputs, outputs);
    else if (clockChanged || namesChanged)
        restartPlayer();
}

void JackDevice::readConnections()
{
    readingConnections = true;
    thread::post ([c = connection]
    {
        // A client libjack freed (another open in the process found its server gone) has
        // ports no longer its own: what they say belongs to whatever libjack reads now,
        // maybe a new server's graph. The device gives up on such a client when it hears.
        auto wiring = [&c]() -> std::optional<Wiring>
        {
            const auto held = clients::hold();
            if (! c->isLive())
                return std::nullopt;
            return readWiring (*c);
        }();
        if (wiring.has_value())
        {
            const std::lock_guard guard (c->resultLock);
            c->wired = std::move (wiring);
        }
        c->doorbell.ring();
    });
}

void JackDevice::timerCallback()
{
    // Counted from when the server was asked: on a slow machine the opening can wait a
    // while behind other calls the server answers. A call ahead of it that the server has
    // kept waiting for as long is the server not answering all the same.
    if (! connecting || connection == nullptr)
        return;
    const bool asked = connection->openingAsked.load() == openings;
    const auto waited = asked ? Connection::nowMs() - connection->askedMs.load() : (std::int64_t) thread::busyForMs();
    if (waited >= answerPatienceMs)
        giveUp (noAnswerText);
}

void JackDevice::giveUp (const juce::String& why)
{
    // The client plays no more and can only be closed, which the device's end does. The
    // device manager hears of it from the player's stop.
    serverGone = true;
    connecting = false;
    stopTimer();
    lastError = why;
    if (connection != nullptr)
        connection->abandoned = true;
    stop();
    deviceIsOpen = false;
}

void JackDevice::updateActivePorts (const juce::BigInteger& inputs, const juce::BigInteger& outputs)
{
    if (inputs == activeInputs && outputs == activeOutputs)
        return;

    auto* player = callback;
    stop();
    activeInputs = inputs;
    activeOutputs = outputs;
    setRealtimePorts (inputs, outputs);
    if (player != nullptr)
        start (player);
}

void JackDevice::setRealtimePorts (const juce::BigInteger& inputs, const juce::BigInteger& outputs)
{
    // Sized for every port once the ports exist, so the real-time thread reads within them.
    const std::lock_guard lock (connection->playerLock);
    for (size_t i = 0; i < connection->activeInputs.size(); ++i)
        connection->activeInputs[i] = inputs[(int) i];
    for (size_t i = 0; i < connection->activeOutputs.size(); ++i)
        connection->activeOutputs[i] = outputs[(int) i];
}
}
