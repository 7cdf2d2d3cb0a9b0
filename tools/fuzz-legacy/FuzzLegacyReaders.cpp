// Fuzz target of the legacy import: every input goes through readLegacyInput, and a
// broken promise of the readers stops the run like a sanitizer finding.

#include "tools/fuzz-legacy/LegacyFuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! tessel::legacyfuzz::readLegacyInput (data, size))
        std::abort();
    return 0;
}
