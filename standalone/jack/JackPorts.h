#pragma once

// The JACK graph as the device type and its devices read it.

#include "standalone/jack/JackLibrary.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <map>
#include <vector>

namespace tessel::jack
{
// The client a port belongs to: the part of "client:port" before the colon.
inline juce::String ownerOf (const juce::String& portName) { return portName.upToFirstOccurrenceOf (":", false, false); }

// What the JACK thread works with holds no type that counts its instances at the program's
// end: a thread held for good by a server that never answers keeps them to the last.
using Names = std::vector<juce::String>;
using Bits = std::vector<bool>;

inline juce::StringArray toStringArray (const Names& names)
{
    juce::StringArray array;
    for (const auto& name : names)
        array.add (name);
    return array;
}

inline Bits toBits (const juce::BigInteger& bits)
{
    Bits result ((size_t) std::max (0, bits.getHighestBit() + 1));
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = bits[(int) i];
    return result;
}

inline juce::BigInteger toBigInteger (const Bits& bits)
{
    juce::BigInteger result;
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            result.setBit ((int) i);
    return result;
}

// The full names of the audio ports with the flags (JackPortIsOutput: the sources a client
// offers; JackPortIsInput: where it listens), of one client or of every one when the owner
// is empty. JACK thread.
inline Names portsOf (const Library& jack, jack_client_t* client, const juce::String& owner, unsigned long flags)
{
    Names names;
    if (auto** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const auto name = juce::String (juce::CharPointer_UTF8 (*port));
            if (owner.isEmpty() || ownerOf (name) == owner)
                names.push_back (name);
        }
        jack.free (ports);
    }
    return names;
}

// One look at the graph: the server's clocking and every other client's audio ports, in the
// server's order. Made on the JACK thread, read on the message thread.
struct Graph
{
    // Whether the look reached the server: false when its client could not open (no server
    // runs, or a busy one turned the client away), and the lists are empty for that reason.
    bool reached = false;
    // Whether a server answered but turned the look's client away (unreached only).
    bool turnedAway = false;
    double sampleRate = 0.0;
    int bufferSize = 0;
    // Client name -> its ports' full names: ports to record from (the client's outputs)
    // and ports to play into (the client's inputs).
    std::map<juce::String, Names> sources, destinations;
    // The clients in the order the server listed their first port.
    Names sourceClients, destinationClients;
};
}
