/*
 * Turns raw bytes or a whole file into an XML element tree, giving nullptr for whatever fails a
 * check. The file route looks only at existence and size, then hands the loaded bytes to the
 * memory route. That one copies them, checks the UTF-8, scans for processing instructions and only
 * then parses, all on the same copy.
 */
#include "processor/model/UntrustedXml.h"

#include <cstring>

namespace tessel
{
namespace
{
    // Only the declaration at the very start may be a processing instruction.
    bool hasProcessingInstructionAfterDeclaration (const char* text, size_t size)
    {
        size_t start = 0;
        if (size >= 3 && static_cast<unsigned char> (text[0]) == 0xEF
            && static_cast<unsigned char> (text[1]) == 0xBB && static_cast<unsigned char> (text[2]) == 0xBF)
            start = 3;   // byte-order mark
        while (start < size && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
            ++start;
        if (start + 5 <= size && std::memcmp (text + start, "<?xml", 5) == 0)
        {
            // A declaration that never closes counts as a processing instruction, so the text is
            // refused.
            const auto* end = static_cast<const char*> (std::memchr (text + start, '>', size - start));
            if (end == nullptr)
                return true;
            // For "<?xml?><a/>" the bracket is at 6, so the scan starts at 7.
            start = static_cast<size_t> (end - text) + 1;
        }
        // The scan knows no XML structure, so "<?" inside a comment or CDATA section is refused as
        // well.
        for (size_t i = start; i + 1 < size; ++i)
            if (text[i] == '<' && text[i + 1] == '?')
                return true;
        return false;
    }
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, size_t numBytes)
{
    // The upper limit leaves room for the terminator: size + 1 below still fits an int.
    if (text == nullptr || numBytes == 0 || numBytes > static_cast<size_t> (std::numeric_limits<int>::max() - 1))
        return nullptr;

    // A zero-terminated copy bounds every multi-byte sequence the decoder reads.
    juce::HeapBlock<char> copy (numBytes + 1, true);
    std::memcpy (copy.get(), text, numBytes);
    const auto size = std::strlen (copy.get());   // text ends at an embedded zero

    if (! juce::CharPointer_UTF8::isValidString (copy.get(), static_cast<int> (size) + 1)
        || hasProcessingInstructionAfterDeclaration (copy.get(), size))
        return nullptr;

    // Validated UTF-8; this also drops a leading byte-order mark.
    return juce::parseXML (juce::String::createStringFromData (copy.get(), static_cast<int> (size)));
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    // The size is checked before loading, so an oversized file never reaches memory; one of
    // exactly maxBytes is accepted.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || file.getSize() > maxBytes)
        return nullptr;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return nullptr;
    return parseUntrustedXml (static_cast<const char*> (data.getData()), data.getSize());
}
}
