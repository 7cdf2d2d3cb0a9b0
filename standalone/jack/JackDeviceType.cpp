#include "standalone/jack/JackDeviceType.h"
#include "standalone/jack/Doorbell.h"
#include "standalone/jack/JackClients.h"
#include "standalone/jack/JackDevice.h"
#include "standalone/jack/JackThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>

namespace tessel::jack
{
namespace
{
    std::int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (
                   std::chrono::steady_clock::now().time_since_epoch()).count();
    }
}

// The client the looks read the graph through, kept open from one look to the next. It has
// no ports and is never activated, so the server tells it nothing but its own end. It gives
// way to a device's client that the server turns away (JackClients.h).
struct LookClient : HeldClient
{
    LookClient() { looksOnly = true; }

    std::atomic<bool> disconnected { false };   // the server has closed the connection
    std::atomic<std::int64_t> shutDownMs { 0 };

    // As a device's client: closed once the server has closed the connection, or has said
    // nothing for a while after its shutdown news (a killed server never closes it).
    bool mayCloseNow() const noexcept override
    {
        return disconnected.load() || freed.load() || nowMs() - shutDownMs.load() >= JackDevice::serverShutdownMs;
    }
};

namespace
{
    // libjack's notification thread; see JackDevice.cpp for the cancellation.
    void lookClientShutDown (jack_status_t, const char*, void* argument)
    {
        const auto previous = cancellationOff();
        auto& look = *static_cast<LookClient*> (argument);
        look.shutDownMs.store (nowMs());
        look.serverShutDown.store (true);
        ::pthread_setcancelstate (previous, nullptr);
    }

    void lookClientDisconnected (void* argument)
    {
        const auto previous = cancellationOff();
        static_cast<LookClient*> (argument)->disconnected.store (true);
        ::pthread_setcancelstate (previous, nullptr);
    }
}

// What the JACK thread keeps for the looks, and hands back: the graph of the last look,
// once it is there.
struct JackDeviceType::Look
{
    Doorbell doorbell;
    std::mutex lock;
    std::optional<Graph> result;   // under the lock

    std::unique_ptr<LookClient> client;   // JACK thread only
};

namespace
{
    // JACK thread, holding the table of clients: the graph as the client sees it.
    void readGraph (const Library& library, jack_client_t* client, Graph& graph)
    {
        graph.sampleRate = (double) library.getSampleRate (client);
        graph.bufferSize = (int) library.getBufferSize (client);

        const auto collect = [&] (unsigned long flags, std::map<juce::String, Names>& ports, Names& owners)
        {
            for (const auto& port : portsOf (library, client, {}, flags))
                if (const auto owner = ownerOf (port); owner != JackDeviceType::clientName)
                {
                    if (std::find (owners.begin(), owners.end(), owner) == owners.end())
                        owners.push_back (owner);
                    ports[owner].push_back (port);
                }
        };
        collect (JackPortIsOutput, graph.sources, graph.sourceClients);
        collect (JackPortIsInput, graph.destinations, graph.destinationClients);
    }

    // JACK thread: closes the looks' client (a client libjack freed is only forgotten).
    void closeLookClient (const Library& library, std::unique_ptr<LookClient>& look)
    {
        if (look == nullptr)
            return;
        if (look->serverShutDown.load())
            while (! look->mayCloseNow())
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        clients::close (library, *look);
        look = nullptr;
    }

    // JACK thread: the graph through a device's client, when the program has one; the
    // looks' client then holds no place on the server.
    bool lookThroughDevice (const Library& library, std::unique_ptr<LookClient>& look, Graph& graph)
    {
        {
            const auto held = clients::hold();
            auto* client = clients::deviceClientWhileHeld();
            if (client == nullptr)
                return false;
            readGraph (library, client, graph);
            graph.reached = true;
        }
        closeLookClient (library, look);
        return true;
    }

    // JACK thread: the graph, through a device's client or else the looks' client, opened
    // when there is none (or its server has gone).
    Graph lookAtGraph (std::unique_ptr<LookClient>& look)
    {
        Graph graph;
        const auto* library = Library::get();
        if (library == nullptr || lookThroughDevice (*library, look, graph))
            return graph;

        // A client kept from an earlier look may have lost its server since, or given way
        // to a device's client: then one more try, on a client of the server that runs now.
        for (int attempt = 0; attempt < 2 && ! graph.reached; ++attempt)
        {
            if (look != nullptr && (look->serverShutDown.load() || look->freed.load()))
                closeLookClient (*library, look);

            bool opened = false;
            if (look == nullptr)
            {
                look = std::make_unique<LookClient>();
                if (clients::open (*library, JackDeviceType::lookClientName, look.get(), &graph.turnedAway) == nullptr)
                {
                    look = nullptr;
                    return graph;
                }
                opened = true;
            }

            const auto held = clients::hold();
            if (look->freed.load() || look->serverShutDown.load())
                continue;
            if (opened)
            {
                library->onInfoShutdown (look->client, lookClientShutDown, look.get());
                library->onShutdown (look->client, lookClientDisconnected, look.get());
            }
            readGraph (*library, look->client, graph);
            graph.reached = true;
        }
        return graph;
    }
}

JackDeviceType::JackDeviceType() : juce::AudioIODeviceType ("JACK"), look (std::make_shared<Look>())
{
    look->doorbell.setListener (this);
}

JackDeviceType::~JackDeviceType()
{
    stopTimer();
    look->doorbell.setListener (nullptr);
    cancelMessageThreadWork();
    thread::post ([shared = look]
    {
        if (const auto* library = Library::get())
            closeLookClient (*library, shared->client);
    });
}

void JackDeviceType::timerCallback()
{
    // No look for a while: the looks' client goes.
    stopTimer();
    if (scanning)
        return;
    thread::post ([shared = look]
    {
        if (const auto* library = Library::get())
            closeLookClient (*library, shared->client);
    });
}

void JackDeviceType::scanForDevices()
{
    stopTimer();
    if (scanning)
    {
        scanAgain = true;   // the graph may have changed since that look began
        return;
    }
    scanning = true;
    thread::post ([shared = look]
    {
        auto graph = lookAtGraph (shared->client);
        {
            const std::lock_guard guard (shared->lock);
            shared->result = std::move (graph);
        }
        shared->doorbell.ring();
    });
}

void JackDeviceType::handlePendingWork()
{
    std::optional<Graph> result;
    {
        const std::lock_guard guard (look->lock);
        result.swap (look->result);
    }
    if (! result.has_value())
        return;

    graph = std::move (*result);
    scanned = true;
    scanning = false;
    if (std::exchange (scanAgain, false))
        scanForDevices();
    else
        startTimer (lookClientLingerMs);
    firstScanNews.sendSynchronousChangeMessage();
    scanNews.sendSynchronousChangeMessage();
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return toStringArray (wantInputNames ? graph.sourceClients : graph.destinationClients);
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jackDevice = dynamic_cast<JackDevice*> (device))
        return getDeviceNames (asInput).indexOf (asInput ? jackDevice->inputClient : jackDevice->outputClient);
    return -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    if (! getDeviceNames (true).contains (inputDeviceName) && ! getDeviceNames (false).contains (outputDeviceName))
        return nullptr;
    return new JackDevice (clientName, inputDeviceName, outputDeviceName, graph);
}
}
