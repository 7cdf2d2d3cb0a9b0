#include "standalone/jack/JackDeviceType.h"
#include "standalone/jack/Doorbell.h"
#include "standalone/jack/JackClients.h"
#include "standalone/jack/JackDevice.h"
#include "standalone/jack/JackThread.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace tessel::jack
{
// What the JACK thread hands back: the graph of the last look, once it is there.
struct JackDeviceType::Look
{
    Doorbell doorbell;
    std::mutex lock;
    std::optional<Graph> result;   // under the lock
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

    // JACK thread: a client of its own, only to read the graph.
    Graph lookAtGraph()
    {
        Graph graph;
        const auto* library = Library::get();
        if (library == nullptr)
            return graph;

        HeldClient scan;
        auto* client = clients::open (*library, juce::String (JackDeviceType::clientName) + "-scan", &scan,
                                      &graph.turnedAway);
        if (client == nullptr)
            return graph;

        {
            const auto held = clients::hold();
            if (! scan.freed.load())
            {
                readGraph (*library, client, graph);
                graph.reached = true;
            }
        }
        clients::close (*library, scan);
        return graph;
    }
}

JackDeviceType::JackDeviceType() : juce::AudioIODeviceType ("JACK"), look (std::make_shared<Look>())
{
    look->doorbell.setListener (this);
}

JackDeviceType::~JackDeviceType()
{
    look->doorbell.setListener (nullptr);
    cancelMessageThreadWork();
}

void JackDeviceType::scanForDevices()
{
    if (scanning)
    {
        scanAgain = true;   // the graph may have changed since that look began
        return;
    }
    scanning = true;
    thread::post ([shared = look]
    {
        auto graph = lookAtGraph();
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
