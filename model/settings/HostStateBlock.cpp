/*
 * Converts between an XML element and the host's binary block, applying the same limits in both
 * directions so that a block written here can be read back.
 */
#include "model/settings/HostStateBlock.h"
#include "model/UntrustedXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>

namespace tessel::settings
{
std::unique_ptr<juce::XmlElement> readHostStateBlock (const void* data, int sizeInBytes, const XmlLimits& limits)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != hostStateMagic)
        return {};

    // Read as signed, so a stored length of 2^31 or more turns negative and fails the check below.
    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return {};

    // A 100-byte block that claims 500 bytes of text yields 92, keeping the parser inside the
    // buffer.
    const auto textSize = static_cast<size_t> (juce::jmin (length, sizeInBytes - 8));

    return tessel::parseUntrustedXml (bytes + 8, textSize, limits);
}

bool writeHostStateBlock (const juce::XmlElement& root, juce::MemoryBlock& destination, const XmlLimits& limits)
{
    juce::AudioProcessor::copyXmlToBinary (root, destination);
    const auto* text = static_cast<const char*> (destination.getData()) + 8;
    // The size less 8 still counts the closing zero.
    if (const auto refusal = untrustedXmlRefusal (text, destination.getSize() - 8, limits); refusal.isNotEmpty())
    {
        std::fprintf (stderr, "Zentrova3: the instance's state is not given to the host: %s\n", refusal.toRawUTF8());
        destination.reset();
        return false;
    }
    return true;
}
}
