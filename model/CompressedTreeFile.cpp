#include "model/CompressedTreeFile.h"
#include "platform/FileOperations.h"
#include "platform/RegularFileReader.h"

#include <cstring>

namespace tessel
{
namespace
{
    // Our own reader of the framework's binary tree format. The framework's reader trusts
    // the counts it reads (a corrupt or hostile file makes it reserve gigabytes or loop
    // for billions of steps) and reads a value's bytes differently from the length written
    // before them; files come from outside (imported collections and mapping layouts) and
    // from disks that fail. So the inflated bytes are read here and refused at the first
    // thing the writer never produces:
    //  - every count is bounded by what the remaining bytes can hold, before anything is
    //    added, and nothing is reserved ahead;
    //  - a value is read inside the length written before it and must fill it exactly;
    //  - a property needs a name, a tree a type;
    //  - the tree stays within its kind's TreeLimits (nodes, properties, depth, sizes).
    // The bytes are walked twice: first only to check and count, allocating nothing, then
    // to build. So a refused file costs its inflated bytes and no tree at all, and a type
    // or name it invents never reaches the framework's pool of identifiers.
    // Layout: tree = type "\0", count, count × (name "\0", value), count, count × tree;
    // value = count n, then n bytes: a marker byte and its payload; count = one byte
    // (0x80 flags a negative number, the low bits give 0..4) and that many little-endian bytes.
    class TreeReader
    {
    public:
        TreeReader (const juce::uint8* data, size_t size, const TreeLimits& treeLimits)
            : start (data), end (data + size), limits (treeLimits) {}

        juce::ValueTree readRoot()
        {
            building = false;
            bytes = start;
            juce::ValueTree none;
            if (! tree (0, none))
                return {};

            building = true;
            bytes = start;
            nodes = properties = 0;
            juce::ValueTree root;
            if (! tree (0, root))
                return {};
            return root;
        }

    private:
        const juce::uint8* const start;
        const juce::uint8* const end;
        const TreeLimits& limits;
        const juce::uint8* bytes = nullptr;
        bool building = false;
        juce::int64 nodes = 0, properties = 0;

        enum Marker { intMarker = 1, trueMarker, falseMarker, doubleMarker, stringMarker,
                      int64Marker, arrayMarker, binaryMarker };

        bool withinStringLimit (size_t length) const
        {
            return length <= static_cast<size_t> (limits.maxStringBytes);
        }

        // A zero-terminated UTF-8 text; false when it does not end, is too long or is not
        // UTF-8. Built only on the second walk.
        bool text (const juce::uint8* limit, juce::String* result)
        {
            const auto* first = bytes;
            while (bytes < limit && *bytes != 0)
                ++bytes;
            if (bytes == limit)
                return false;
            const auto length = static_cast<size_t> (bytes - first);
            ++bytes;
            if (! withinStringLimit (length))
                return false;
            const auto* chars = reinterpret_cast<const char*> (first);
            if (! building)
                return juce::CharPointer_UTF8::isValidString (chars, static_cast<int> (length) + 1);
            if (result != nullptr)
                *result = juce::String::fromUTF8 (chars, static_cast<int> (length));
            return true;
        }

        bool count (const juce::uint8* limit, int& value)
        {
            if (bytes >= limit)
                return false;
            const auto sizeByte = *bytes++;
            const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);
            if (numBytes > 4 || static_cast<size_t> (limit - bytes) < numBytes)
                return false;
            juce::uint32 magnitude = 0;
            for (size_t i = 0; i < numBytes; ++i)
                magnitude |= static_cast<juce::uint32> (bytes[i]) << (8 * i);
            bytes += numBytes;
            if (magnitude > 0x7fffffffu || (sizeByte & 0x80) != 0)
                return false;   // the writer never stores a negative count
            value = static_cast<int> (magnitude);
            return true;
        }

        // A count of items of at least `minimumBytes` each, all within the limit.
        bool boundedCount (const juce::uint8* limit, size_t minimumBytes, int& value)
        {
            return count (limit, value)
                && static_cast<size_t> (value) <= static_cast<size_t> (limit - bytes) / minimumBytes;
        }

        bool addProperties (int number)
        {
            properties += number;
            return properties <= limits.maxProperties;
        }

        template <typename Number>
        bool number (const juce::uint8* limit, Number& result)
        {
            if (static_cast<size_t> (limit - bytes) != sizeof (Number))
                return false;
            std::memcpy (&result, bytes, sizeof (Number));   // little-endian, as written
            bytes += sizeof (Number);
            return true;
        }

        bool value (const juce::uint8* limit, int depth, juce::var& result)
        {
            int numBytes = 0;
            if (depth > limits.maxDepth || ! count (limit, numBytes) || static_cast<size_t> (numBytes) > static_cast<size_t> (limit - bytes))
                return false;
            if (numBytes == 0)
            {
                result = juce::var();
                return true;
            }

            const auto* valueEnd = bytes + numBytes;
            const auto marker = *bytes++;
            switch (marker)
            {
                case intMarker:    { juce::int32 v = 0; if (! number (valueEnd, v)) return false; result = v; return true; }
                case int64Marker:  { juce::int64 v = 0; if (! number (valueEnd, v)) return false; result = v; return true; }
                case doubleMarker: { double v = 0;      if (! number (valueEnd, v)) return false; result = v; return true; }
                case trueMarker:   result = true;  return bytes == valueEnd;
                case falseMarker:  result = false; return bytes == valueEnd;

                case stringMarker:
                {
                    juce::String s;
                    if (! text (valueEnd, &s) || bytes != valueEnd)
                        return false;
                    result = s;
                    return true;
                }

                case binaryMarker:
                {
                    const auto size = static_cast<size_t> (valueEnd - bytes);
                    if (! withinStringLimit (size))
                        return false;
                    if (building)
                        result = juce::MemoryBlock (bytes, size);
                    bytes = valueEnd;
                    return true;
                }

                case arrayMarker:
                {
                    int elements = 0;
                    if (! boundedCount (valueEnd, 1, elements) || ! addProperties (elements))
                        return false;
                    juce::Array<juce::var> array;
                    for (int i = 0; i < elements; ++i)
                    {
                        juce::var element;
                        if (! value (valueEnd, depth + 1, element))
                            return false;
                        if (building)
                            array.add (std::move (element));
                    }
                    if (building)
                        result = std::move (array);
                    return bytes == valueEnd;
                }

                default:   // a kind this version does not know reads as nothing, as before
                    result = juce::var();
                    bytes = valueEnd;
                    return true;
            }
        }

        bool tree (int depth, juce::ValueTree& result)
        {
            juce::String type;
            const auto* typeStart = bytes;
            if (depth > limits.maxDepth || ++nodes > limits.maxNodes || ! text (end, &type) || bytes - typeStart < 2)
                return false;   // an empty type (only its terminator) is no tree

            if (building)
                result = juce::ValueTree { juce::Identifier (type) };

            // A property takes at least a one-letter name and an empty value (3 bytes),
            // a child a one-letter type and two zero counts (4 bytes).
            int numProperties = 0;
            if (! boundedCount (end, 3, numProperties) || numProperties > limits.maxPropertiesPerNode
                || ! addProperties (numProperties))
                return false;
            for (int i = 0; i < numProperties; ++i)
            {
                juce::String name;
                const auto* nameStart = bytes;
                juce::var v;
                if (! text (end, &name) || bytes - nameStart < 2 || ! value (end, depth + 1, v))
                    return false;
                if (building)
                    result.setProperty (juce::Identifier (name), std::move (v), nullptr);
            }

            int children = 0;
            if (! boundedCount (end, 4, children))
                return false;
            for (int i = 0; i < children; ++i)
            {
                juce::ValueTree child;
                if (! tree (depth + 1, child))
                    return false;
                if (building)
                    result.appendChild (child, nullptr);
            }
            return true;
        }
    };

    juce::ValueTree readGzippedValueTree (juce::InputStream& compressed, const TreeLimits& limits)
    {
        juce::MemoryBlock content;
        {
            juce::GZIPDecompressorInputStream decompressor (&compressed, false,
                                                            juce::GZIPDecompressorInputStream::zlibFormat);
            juce::MemoryOutputStream out (content, false);
            char buffer[16384];
            for (;;)
            {
                const auto numRead = decompressor.read (buffer, sizeof (buffer));
                if (numRead <= 0)
                    break;
                out.write (buffer, static_cast<size_t> (numRead));
                if (out.getDataSize() > static_cast<size_t> (limits.maxBytes))
                    return {};
            }
        }

        if (content.isEmpty())
            return {};
        return TreeReader (static_cast<const juce::uint8*> (content.getData()), content.getSize(), limits).readRoot();
    }
}

juce::ValueTree loadGzippedValueTree (const juce::File& file, const TreeLimits& limits)
{
    platform::RegularFileInputStream fileStream (file, maxCompressedFileBytes (limits));
    if (! fileStream.openedOk())
        return {};
    return readGzippedValueTree (fileStream, limits);
}

juce::ValueTree loadGzippedValueTree (const juce::MemoryBlock& fileContent, const TreeLimits& limits)
{
    if (static_cast<juce::int64> (fileContent.getSize()) > maxCompressedFileBytes (limits))
        return {};
    juce::MemoryInputStream stream (fileContent, false);
    return readGzippedValueTree (stream, limits);
}

bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file)
{
    return platform::replaceFileAtomically (file, [&tree] (juce::OutputStream& fileStream)
    {
        juce::GZIPCompressorOutputStream compressor (fileStream, -1);
        tree.writeToStream (compressor);
        compressor.flush();   // finishes the zlib stream
        return true;
    });
}
}
