// The inputs the legacy fuzzer once broke the readers with, replayed in every test run.

#include "tools/fuzz-legacy/LegacyFuzzInput.h"

#include <gtest/gtest.h>

TEST (LegacyFuzzRegressions, KeptInputsReadSafely)
{
    const auto folder = juce::File (ZEN_SOURCE_DIR).getChildFile ("tools/fuzz-legacy/regressions");
    const auto inputs = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (inputs.isEmpty());

    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        EXPECT_TRUE (tessel::legacyfuzz::readLegacyInput (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()));
    }
}
