// Fuzz target of the XML tree reader: every input goes through readXmlInput, and a broken
// promise stops the run like a sanitizer finding; a read that does not end is found by
// libFuzzer's time-out.

#include "tools/fuzz-xml/XmlFuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! tessel::xmlfuzz::readXmlInput (data, size))
        std::abort();
    return 0;
}
