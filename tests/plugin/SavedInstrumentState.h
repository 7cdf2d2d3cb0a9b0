#pragma once

// The instrument's own state as a host keeps it: the "STATE" XML text inside whatever the
// host and the framework's wrapper put around it (binary headers, a chunk), found among
// the bytes.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <memory>
#include <string>

namespace tessel::test
{
    inline std::unique_ptr<juce::XmlElement> instrumentStateIn (const juce::MemoryBlock& bytes)
    {
        const auto* first = static_cast<const char*> (bytes.getData());
        const auto* last = first + bytes.getSize();
        const std::string open ("<STATE"), close ("</STATE>");
        const auto* from = std::search (first, last, open.begin(), open.end());
        const auto* to = std::search (from, last, close.begin(), close.end());
        if (to == last)
            return nullptr;
        return juce::parseXML (juce::String::fromUTF8 (from, static_cast<int> (to - from) + static_cast<int> (close.size())));
    }

    // The name in the state's "metadata": the patch the instrument plays. Empty when it
    // names none.
    inline juce::String patchNameIn (const juce::XmlElement* state)
    {
        const auto* metadata = state != nullptr ? state->getChildByName ("metadata") : nullptr;
        return metadata != nullptr ? metadata->getStringAttribute ("name") : juce::String();
    }
}
