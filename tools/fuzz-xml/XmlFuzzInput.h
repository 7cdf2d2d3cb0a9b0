#pragma once

// One input of the XML reader's fuzzer, also replayed by the tests over the kept
// regression inputs. The bytes up to the first zero are the text; text that is not valid
// UTF-8 is passed over, as the reader's callers never hand it such text. Returns false
// when the read breaks the reader's promise: a tree, or no tree and the reason why.

#include "model/XmlTreeReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tessel::xmlfuzz
{
    inline bool readXmlInput (const std::uint8_t* data, std::size_t size)
    {
        const auto* text = reinterpret_cast<const char*> (data);
        const auto length = static_cast<std::size_t> (std::find (text, text + size, '\0') - text);
        std::string copy (text, length);   // zero-terminated for the check of the encoding
        if (length > static_cast<std::size_t> (std::numeric_limits<int>::max() - 1)
            || ! juce::CharPointer_UTF8::isValidString (copy.c_str(), static_cast<int> (length) + 1))
            return true;

        const auto read = readXmlTree (std::string_view (copy.data(), length));
        return read.root != nullptr ? read.error.isEmpty() : read.error.isNotEmpty();
    }
}
