#pragma once

// Small archives for the archive tests, built with the product's own writer.

#include "patches/archive/CptWriter.h"
#include "platform/FileOperations.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace tessel::test::archive
{
    inline juce::File scratchFolder()
    {
        auto folder = isolatedRoot().getChildFile ("archives").getNonexistentChildFile ("a", {}, false);
        folder.createDirectory();
        return folder;
    }

    inline juce::MemoryBlock build (const tessel::tsl::CptWriter& writer)
    {
        juce::MemoryBlock bytes;
        const auto result = writer.build (bytes);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return bytes;
    }

    inline juce::File save (const juce::MemoryBlock& bytes, const juce::String& name = "data.cpt5")
    {
        const auto file = scratchFolder().getChildFile (name);
        EXPECT_TRUE (tessel::platform::replaceFileWithData (file, bytes.getData(), bytes.getSize()));
        return file;
    }

    inline juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    inline juce::MemoryBlock randomBytes (size_t size, juce::int64 seed)
    {
        juce::MemoryBlock block (size);
        juce::Random random (seed);
        random.fillBitsRandomly (block.getData(), block.getSize());
        return block;
    }

    // Little-endian field access into a built archive, to damage it on purpose.
    inline void putU32 (juce::MemoryBlock& bytes, size_t offset, uint32_t value)
    {
        auto* p = static_cast<uint8_t*> (bytes.getData()) + offset;
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t> (value >> (8 * i));
    }

    inline void putU16 (juce::MemoryBlock& bytes, size_t offset, uint16_t value)
    {
        auto* p = static_cast<uint8_t*> (bytes.getData()) + offset;
        p[0] = static_cast<uint8_t> (value);
        p[1] = static_cast<uint8_t> (value >> 8);
    }
}
