#pragma once

// The inputs a fuzzer once broke a reader with are kept beside its target, in a folder
// `regressions`, and replayed in every test run: each must read safely again.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace tessel::test
{
    // `folder` below the source tree; `read` takes the bytes and says whether they read safely.
    template <typename Reader>
    void replayKeptFuzzInputs (const char* folder, Reader&& read)
    {
        const auto inputs = juce::File (ZEN_SOURCE_DIR).getChildFile (folder).findChildFiles (juce::File::findFiles, false);
        ASSERT_FALSE (inputs.isEmpty()) << folder;

        for (const auto& input : inputs)
        {
            SCOPED_TRACE (input.getFileName());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (input.loadFileAsData (bytes));
            EXPECT_TRUE (read (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()));
        }
    }
}
