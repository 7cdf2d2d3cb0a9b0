/*
 * Loads and saves a value tree as a zlib stream. Loading inflates the file into memory under a
 * size limit, walks the bytes with TreeStreamCheck, and hands them to JUCE's reader once the walk
 * has succeeded. The walk moves one cursor through the data in the order the format lays it out:
 * type name, property count, names with values, child count, children. Saving streams the tree
 * through a compressor into an atomic file replacement.
 */
#include "processor/model/CompressedTreeFile.h"
#include "platform/FileOperations.h"

namespace tessel
{
namespace
{
    // The framework's tree reader trusts the counts it reads: a corrupt or hostile file
    // can make it reserve gigabytes or loop for billions of steps. Files we did not
    // write ourselves (imported collections) come through here, so the decompressed
    // bytes are walked once with every count bounded by the bytes that remain.
    class TreeStreamCheck
    {
    public:
        TreeStreamCheck (const juce::uint8* data, size_t size) : bytes (data), end (data + size) {}

        bool isWellFormed() { return tree (0); }

    private:
        // Trees and arrays nest by recursion, so this limit bounds the stack the walk uses. Both
        // share one depth count.
        static constexpr int maxDepth = 200;
        const juce::uint8* bytes;
        const juce::uint8* end;

        size_t remaining() const { return static_cast<size_t> (end - bytes); }

        // Steps over a zero-terminated string. Data that runs out before the terminator fails, so
        // a later read never starts from an unfinished name.
        bool string (bool& isEmpty)
        {
            const auto* start = bytes;
            while (bytes < end && *bytes != 0)
                ++bytes;
            if (bytes == end)
                return false;
            isEmpty = bytes == start;
            ++bytes;
            return true;
        }

        // The first byte holds the number of value bytes in its low seven bits and the sign in the
        // top bit; the value follows, lowest byte first. Bytes 02 2C 01 give 300, 81 05 gives -5,
        // and a lone 00 gives 0.
        bool compressedInt (int& value)
        {
            if (remaining() < 1)
                return false;
            const auto sizeByte = *bytes++;
            const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);
            if (numBytes > 4 || remaining() < numBytes)
                return false;
            juce::uint32 magnitude = 0;
            for (size_t i = 0; i < numBytes; ++i)
                magnitude |= static_cast<juce::uint32> (bytes[i]) << (8 * i);
            bytes += numBytes;
            // Larger magnitudes do not fit an int, so refusing them here keeps the cast and the
            // negation below in range.
            if (magnitude > 0x7fffffffu)
                return false;
            value = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
            return true;
        }

        // Accepts a count if the remaining bytes could hold that many items at their smallest
        // size: 1000 properties at 2 bytes each need 2000 bytes. This bounds the loops that follow
        // by the size of the data.
        bool count (int& value, size_t minimumBytesEach)
        {
            return compressedInt (value) && value >= 0
                && static_cast<size_t> (value) * minimumBytesEach <= remaining();
        }

        bool variant (int depth)
        {
            int numBytes = 0;
            if (! compressedInt (numBytes) || numBytes < 0 || static_cast<size_t> (numBytes) > remaining())
                return false;
            // A length of 0 is a value without content, not even a marker byte. Past this point at
            // least one byte remains, so reading the marker stays inside the data.
            if (numBytes == 0)
                return true;

            const auto* contentEnd = bytes + numBytes;
            const auto marker = *bytes;
            if (marker == 6)   // an array: its elements are parsed one by one, so check them
            {
                ++bytes;
                int elements = 0;
                if (depth > maxDepth || ! count (elements, 1))
                    return false;
                for (int i = 0; i < elements; ++i)
                    if (! variant (depth + 1))
                        return false;
                // The elements carry their own lengths, so the cursor already stands after the
                // last one; here it must not have run past the length the array declared.
                return bytes <= contentEnd;
            }
            // Other kinds are skipped whole by their declared length, which was checked against
            // the remaining bytes above.
            bytes = contentEnd;
            return true;
        }

        bool tree (int depth)
        {
            bool emptyType = false;
            if (depth > maxDepth || ! string (emptyType))
                return false;
            if (emptyType)
                return true;   // the reader stops here with an invalid tree

            int properties = 0;
            // A property takes at least two bytes: the terminator of its name and the length byte
            // of its value.
            if (! count (properties, 2))
                return false;
            for (int i = 0; i < properties; ++i)
            {
                bool emptyName = false;
                if (! string (emptyName) || ! variant (depth + 1))
                    return false;
            }

            int children = 0;
            // A child takes at least one byte, the terminator of an empty type name.
            if (! count (children, 1))
                return false;
            for (int i = 0; i < children; ++i)
                if (! tree (depth + 1))
                    return false;
            return true;
        }
    };

    // Far above any tree the product writes; a "zip bomb" stops here.
    constexpr juce::int64 maxTreeBytes = 256 * 1024 * 1024;
}

juce::ValueTree loadGzippedValueTree (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return {};

    juce::FileInputStream fileStream (file);
    if (! fileStream.openedOk())
        return {};

    juce::MemoryBlock content;
    {
        juce::GZIPDecompressorInputStream decompressor (&fileStream, false,
                                                        juce::GZIPDecompressorInputStream::zlibFormat);
        // The inner scope matters: this stream grows the block in larger steps and trims it to the
        // written size when destroyed, so content.getSize() is exact after the closing brace.
        juce::MemoryOutputStream out (content, false);
        char buffer[16384];
        for (;;)
        {
            const auto numRead = decompressor.read (buffer, sizeof (buffer));
            // A damaged stream ends the loop just as a finished one does; whatever came out by
            // then is left for the walk to judge.
            if (numRead <= 0)
                break;
            out.write (buffer, static_cast<size_t> (numRead));
            // Checked after each chunk, so the output passes the limit by at most one buffer,
            // 16384 bytes, before loading gives up.
            if (out.getDataSize() > static_cast<size_t> (maxTreeBytes))
                return {};
        }
    }

    TreeStreamCheck check (static_cast<const juce::uint8*> (content.getData()), content.getSize());
    if (content.isEmpty() || ! check.isWellFormed())
        return {};

    return juce::ValueTree::readFromData (content.getData(), content.getSize());
}

bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file)
{
    return platform::replaceFileAtomically (file, [&tree] (juce::OutputStream& fileStream)
    {
        // Level -1 is zlib's default compression. The default window setting writes a zlib header,
        // the format the loader asks for.
        juce::GZIPCompressorOutputStream compressor (fileStream, -1);
        tree.writeToStream (compressor);
        // Flushing finishes the zlib stream and writes its tail, so it comes after the whole tree;
        // nothing more can be added afterwards.
        compressor.flush();
        return true;
    });
}
}
