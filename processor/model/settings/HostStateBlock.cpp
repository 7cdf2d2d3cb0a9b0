#include "processor/model/settings/HostStateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessel::settings
{
std::unique_ptr<juce::XmlElement> readHostStateBlock (const void* data, int sizeInBytes)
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

    // The decoder reads a multi-byte sequence to its end, so a block cut inside one would
    // be read past; a zero-terminated copy bounds it, and bytes that are not UTF-8 make
    // the block unreadable rather than half-decoded.
    juce::HeapBlock<char> text (textSize + 1, true);
    std::memcpy (text.get(), bytes + 8, textSize);
    if (! juce::CharPointer_UTF8::isValidString (text.get(), static_cast<int> (textSize) + 1))
        return {};

    return juce::parseXML (juce::String (juce::CharPointer_UTF8 (text.get())));
}

void writeHostStateBlock (const juce::XmlElement& root, juce::MemoryBlock& destination)
{
    juce::AudioProcessor::copyXmlToBinary (root, destination);
}
}
