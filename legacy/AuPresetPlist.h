#pragma once

// The property list of an Audio Unit preset (".aupreset") as the old products wrote it:
// "plist", its "dict", then "key" elements each followed by a value element. Three
// identity keys ("manufacturer", "subtype", "type", as big-endian four-character codes
// in "integer" elements) must be accepted; the payload is the base64 text of "data".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace juce
{
    class InputStream;
}

namespace tessel::legacy
{
    namespace PlistFlags
    {
        enum : unsigned
        {
            initial = 0x1,
            subtypeZeno = 0x20,  // first version
            subtypeZ2fx = 0x40,  // second version's effect
            subtypeZen2 = 0x80,  // second version
            error = 0x200,       // not readable XML, an element missing, or an identity not accepted
        };
    }

    // Walks the property list read from the stream and hands out the text of its "data"
    // entry (as TinyXML delivers it: white space folded). Returns the flag word.
    unsigned parseAuPresetPlist (juce::InputStream& stream, std::string& dataText);

    // Standard base64 into a caller's block of the given capacity: spaces are skipped;
    // decoding stops at the first "=" and at the first character outside the alphabet
    // (a line break or tab included). A final group of k characters gives k - 1 bytes.
    // Returns the number of bytes written.
    std::size_t decodeBase64 (std::string_view text, std::uint8_t* output, std::size_t capacity) noexcept;
}
