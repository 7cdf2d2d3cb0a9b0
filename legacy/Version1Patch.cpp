/*
 * Moves one first-version program between a file stream, its fields and a record of a bank image.
 * Values are clamped to 0..1 as they are read, and a record holds the name followed by the values
 * in the machine's own float format.
 */
#include "legacy/Version1Patch.h"

#include "legacy/ByteOrder.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace tessel::legacy
{
    bool Version1Patch::read (juce::InputStream& stream, bool bigEndian)
    {
        std::uint8_t bytes[numParameters * 4];
        if (stream.read (bytes, int (sizeof (bytes))) != int (sizeof (bytes)))
            return false;

        for (int i = 0; i < numParameters; ++i)
        {
            const auto* p = bytes + i * 4;
            const float v = floatFromBits (bigEndian ? readBigEndian32 (p) : readLittleEndian32 (p));
            // NaN fails both comparisons and becomes 0, as negative values do; 1.5 becomes 1.
            params[std::size_t (i)] = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
        }
        return true;
    }

    bool Version1Patch::readName (juce::InputStream& stream)
    {
        if (stream.read (name.data(), int (nameBytes)) != int (nameBytes))
            return false;
        // Ends the name even when the file fills all its bytes.
        name[nameBytes - 1] = 0;
        return true;
    }

    void Version1Patch::copyToSlot (std::uint8_t* bankImage, int index) const noexcept
    {
        // The index is not checked: the caller must pass an image that holds this record.
        auto* record = bankImage + std::size_t (index) * bankRecordBytes;
        std::memcpy (record, name.data(), nameBytes);
        std::memcpy (record + nameBytes, params.data(), sizeof (float) * numParameters);
    }

    Version1Patch Version1Patch::fromSlot (const std::uint8_t* bankImage, int index) noexcept
    {
        Version1Patch patch;
        const auto* record = bankImage + std::size_t (index) * bankRecordBytes;
        std::memcpy (patch.name.data(), record, nameBytes);
        std::memcpy (patch.params.data(), record + nameBytes, sizeof (float) * numParameters);
        return patch;
    }
}
