#pragma once

// The part of a host parameter that the maker's shared code looks for: found by a dynamic
// cast from juce::RangedAudioParameter; a parameter without it is never treated as locked.

#include <atomic>

namespace tessel
{
class HostLink;
class WriteOrder;

struct ProcessorParameterBase
{
    // While set, the host-facing setter ignores new values, so patch loads and host
    // automation leave the parameter alone. Written on the message thread, read by the
    // setters on any thread.
    std::atomic<bool> locked { false };

    // When false the patch manager leaves the parameter's value alone when it applies a
    // patch. Fixed after construction.
    bool loadsFromPatch = true;

    // The instance's road to its host, which the host-facing setter asks whether to take a
    // value (HostLink::takesHostWrite: not the host's edit controller passing one on while
    // the host plays blocks). Set and cleared by the link, read by the setters.
    std::atomic<HostLink*> hostLink { nullptr };

    // The instance's order of writes and loads, which the setter tells of every value it
    // takes (WriteOrder::noteWrite), so a patch load asked for earlier leaves it standing.
    // Set and cleared by the order.
    std::atomic<WriteOrder*> writeOrder { nullptr };
};
}
