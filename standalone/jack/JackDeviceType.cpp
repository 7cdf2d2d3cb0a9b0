#include "standalone/jack/JackDeviceType.h"
#include "standalone/jack/JackClients.h"
#include "standalone/jack/JackDevice.h"
#include "standalone/jack/JackPorts.h"

namespace tessel::jack
{
void JackDeviceType::scanForDevices()
{
    inputNames.clear();
    outputNames.clear();

    const auto* library = Library::get();
    if (library == nullptr)
        return;

    // A client of its own, only to read the graph.
    HeldClient scan;
    auto* client = clients::open (*library, juce::String (clientName) + "-scan", &scan);
    if (client == nullptr)
        return;

    const auto addOwners = [&] (unsigned long flags, juce::StringArray& names)
    {
        for (const auto& port : portsOf (*library, client, {}, flags))
            if (const auto owner = ownerOf (port); owner != clientName)
                names.addIfNotAlreadyThere (owner);
    };
    addOwners (JackPortIsOutput, inputNames);
    addOwners (JackPortIsInput, outputNames);
    clients::close (*library, scan);
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jackDevice = dynamic_cast<JackDevice*> (device))
        return asInput ? inputNames.indexOf (jackDevice->inputClient) : outputNames.indexOf (jackDevice->outputClient);
    return -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    if (! inputNames.contains (inputDeviceName) && ! outputNames.contains (outputDeviceName))
        return nullptr;
    return new JackDevice (clientName, inputDeviceName, outputDeviceName, [this] { callDeviceChangeListeners(); });
}
}
