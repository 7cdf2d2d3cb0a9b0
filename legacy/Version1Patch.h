#pragma once

// One program of the product's first version: a 28-byte name and 120 parameter values.
//
// A bank image (the payload of the first-version readers) is 37 such records back to
// back, each the name followed by the 120 values as floats in the machine's byte order
// (bankRecordBytes each). Readers fill records 0..35 of a bank and record 0 of a single
// program; the others keep their initial "Empty" and zeros.

#include <array>
#include <cstddef>
#include <cstdint>

namespace juce
{
    class InputStream;
}

namespace tessel::legacy
{
    struct Version1Patch
    {
        static constexpr int numParameters = 120;
        static constexpr std::size_t nameBytes = 28;
        static constexpr std::size_t bankRecordBytes = nameBytes + numParameters * 4;
        static constexpr int bankRecords = 37;
        static constexpr std::size_t bankImageBytes = bankRecordBytes * bankRecords;

        std::array<char, nameBytes> name { 'E', 'm', 'p', 't', 'y' };
        std::array<float, numParameters> params {};

        // Reads 480 bytes as 120 floats in the given byte order and clamps each to 0..1
        // (a value that is not a number becomes 0). False when the bytes are missing.
        bool read (juce::InputStream& stream, bool bigEndian);

        // Reads the 28-byte name; its last byte is forced to zero.
        bool readName (juce::InputStream& stream);

        // Writes name and values into record index of a bank image.
        void copyToSlot (std::uint8_t* bankImage, int index) const noexcept;

        // Reads record index of a bank image (for tests and tools).
        static Version1Patch fromSlot (const std::uint8_t* bankImage, int index) noexcept;
    };
}
