#pragma once

// XML that comes from outside (patch files, host state blocks) is read through here.
//
// The framework's XML reader hangs on a processing instruction inside an element and
// reads past the end of text that is not valid UTF-8. Nothing the product writes has
// either, so such text is refused (nullptr) before the reader sees it.

#include <juce_core/juce_core.h>

#include <memory>

namespace tessel
{
    // Parses text of `numBytes` bytes (no terminator needed).
    std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, size_t numBytes);

    // Reads and parses a file; files above maxBytes are refused.
    std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file,
                                                             juce::int64 maxBytes = 64 * 1024 * 1024);
}
