// The inputs the XML reader's fuzzer once broke the reader with, replayed in every test run.

#include "tools/fuzz-xml/XmlFuzzInput.h"

#include <gtest/gtest.h>

TEST (XmlFuzzRegressions, KeptInputsReadSafely)
{
    const auto folder = juce::File (ZEN_SOURCE_DIR).getChildFile ("tools/fuzz-xml/regressions");
    const auto inputs = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (inputs.isEmpty());

    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        EXPECT_TRUE (tessel::xmlfuzz::readXmlInput (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()));
    }
}
