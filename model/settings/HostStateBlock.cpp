#include "model/settings/HostStateBlock.h"
#include "model/UntrustedXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessel::settings
{
std::unique_ptr<juce::XmlElement> readHostStateBlock (const void* data, int sizeInBytes, const XmlLimits& limits)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != hostStateMagic)
        return {};

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return {};

    const auto textSize = static_cast<size_t> (juce::jmin (length, sizeInBytes - 8));

    return tessel::parseUntrustedXml (bytes + 8, textSize, limits);
}

void writeHostStateBlock (const juce::XmlElement& root, juce::MemoryBlock& destination)
{
    juce::AudioProcessor::copyXmlToBinary (root, destination);
}
}
