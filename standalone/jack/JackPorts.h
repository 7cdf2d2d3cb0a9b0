#pragma once

// The JACK graph as the device type and its devices read it.

#include "standalone/jack/JackLibrary.h"

#include <juce_core/juce_core.h>

namespace tessel::jack
{
// The client a port belongs to: the part of "client:port" before the colon.
inline juce::String ownerOf (const juce::String& portName) { return portName.upToFirstOccurrenceOf (":", false, false); }

// The full names of the audio ports with the flags (JackPortIsOutput: the sources a client
// offers; JackPortIsInput: where it listens), of one client or of every one when the owner
// is empty.
inline juce::StringArray portsOf (const Library& jack, jack_client_t* client, const juce::String& owner,
                                  unsigned long flags)
{
    juce::StringArray names;
    if (auto** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const auto name = juce::String (juce::CharPointer_UTF8 (*port));
            if (owner.isEmpty() || ownerOf (name) == owner)
                names.add (name);
        }
        jack.free (ports);
    }
    return names;
}
}
