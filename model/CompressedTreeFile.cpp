#include "model/CompressedTreeFile.h"
#include "model/DistinctNames.h"
#include "platform/FileOperations.h"
#include "platform/RegularFileReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tessel
{
namespace
{
    // The inflated bytes of a compressed tree file, read in order through a small buffer,
    // and at most `maxBytes` of them: a walk over the tree never holds the whole inflated
    // stream, so reading a file costs the tree it builds and little more.
    class InflatedStream
    {
    public:
        InflatedStream (juce::InputStream& compressed, juce::int64 maxBytes)
            : decompressor (&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat), limit (maxBytes) {}

        // Bytes handed out so far.
        juce::int64 position() const noexcept { return consumed; }

        bool byte (juce::uint8& result)
        {
            if (next == available && ! refill())
                return false;
            result = buffer[next++];
            ++consumed;
            return true;
        }

        // Exactly `size` bytes into `destination`, or past them when it is null.
        bool read (void* destination, size_t size)
        {
            auto* out = static_cast<juce::uint8*> (destination);
            while (size > 0)
            {
                if (next == available && ! refill())
                    return false;
                const auto chunk = std::min (size, available - next);
                if (out != nullptr)
                {
                    std::memcpy (out, buffer + next, chunk);
                    out += chunk;
                }
                next += chunk;
                consumed += static_cast<juce::int64> (chunk);
                size -= chunk;
            }
            return true;
        }

        // The bytes up to a zero, which is passed; false when no zero comes within
        // `maxLength` bytes or before the position `end`.
        bool textUntilZero (std::string& text, size_t maxLength, juce::int64 end)
        {
            text.clear();
            for (;;)
            {
                if (next == available && ! refill())
                    return false;
                const auto* first = buffer + next;
                const auto room = std::min (static_cast<juce::int64> (available - next), end - consumed);
                if (room <= 0)
                    return false;
                const auto* zero = static_cast<const juce::uint8*> (std::memchr (first, 0, static_cast<size_t> (room)));
                const auto length = zero != nullptr ? static_cast<size_t> (zero - first) : static_cast<size_t> (room);
                if (text.size() + length > maxLength)
                    return false;
                text.append (reinterpret_cast<const char*> (first), length);
                next += length;
                consumed += static_cast<juce::int64> (length);
                if (zero != nullptr)
                {
                    ++next;
                    ++consumed;
                    return true;
                }
            }
        }

    private:
        juce::GZIPDecompressorInputStream decompressor;
        const juce::int64 limit;
        juce::uint8 buffer[16384];
        size_t next = 0, available = 0;
        juce::int64 consumed = 0;

        // Called only when every buffered byte was handed out, so `consumed` is all that
        // was inflated so far.
        bool refill()
        {
            if (consumed >= limit)
                return false;
            const auto wanted = static_cast<int> (std::min (static_cast<juce::int64> (sizeof (buffer)), limit - consumed));
            const auto numRead = decompressor.read (buffer, wanted);
            if (numRead <= 0)
                return false;
            next = 0;
            available = static_cast<size_t> (numRead);
            return true;
        }
    };

    // The identifiers of the tree being built, one per distinct name: a name met again
    // costs one hash, not a new string and a search of the framework's pool, and a
    // property name that a node has at the same place as the node before (entries, points
    // and parameters repeat their names in order) costs one comparison. At most `maximum`
    // are made; the name a key views is the identifier's own text.
    class Identifiers
    {
    public:
        explicit Identifiers (size_t maximumDistinct) : maximum (maximumDistinct) {}

        // The name of a node's property at `index`.
        bool findProperty (const std::string& name, size_t index, juce::Identifier& result)
        {
            if (index < previousNode.size() && previousNode[index].second == name)
            {
                result = previousNode[index].first;
                return true;
            }
            if (! find (name, result))
                return false;
            if (index >= previousNode.size())
                previousNode.resize (index + 1);
            previousNode[index] = { result, std::string_view (result.getCharPointer().getAddress(), name.size()) };
            return true;
        }

        bool find (const std::string& name, juce::Identifier& result)
        {
            if ((used + 1) * 2 > slots.size())
                grow();

            const auto hash = std::hash<std::string_view>() (name);
            const auto mask = slots.size() - 1;
            auto i = hash & mask;
            for (; ! slots[i].name.empty(); i = (i + 1) & mask)
            {
                if (slots[i].hash == hash && slots[i].name == name)
                {
                    result = slots[i].identifier;
                    return true;
                }
            }
            if (used >= maximum)
                return false;
            result = juce::Identifier (juce::String::fromUTF8 (name.data(), static_cast<int> (name.size())));
            slots[i] = { hash, std::string_view (result.getCharPointer().getAddress(), name.size()), result };
            ++used;
            return true;
        }

    private:
        struct Slot
        {
            size_t hash = 0;
            std::string_view name;   // empty in a free slot
            juce::Identifier identifier;
        };

        const size_t maximum;
        std::vector<Slot> slots;   // open addressing, at most half full
        size_t used = 0;
        std::vector<std::pair<juce::Identifier, std::string_view>> previousNode;   // views into the identifiers

        void grow()
        {
            std::vector<Slot> bigger (slots.empty() ? 64 : slots.size() * 2);
            const auto mask = bigger.size() - 1;
            for (auto& slot : slots)
            {
                if (slot.name.empty())
                    continue;
                auto i = slot.hash & mask;
                while (! bigger[i].name.empty())
                    i = (i + 1) & mask;
                bigger[i] = std::move (slot);
            }
            slots.swap (bigger);
        }
    };

    // Our own reader of the framework's binary tree format. The framework's reader trusts
    // the counts it reads (a corrupt or hostile file makes it reserve gigabytes or loop
    // for billions of steps) and reads a value's bytes differently from the length written
    // before them; files come from outside (imported collections and mapping layouts) and
    // from disks that fail. So the inflated bytes are read here and refused at the first
    // thing the writer never produces:
    //  - every count is bounded by what the bytes left within the kind's limit can hold,
    //    and nothing is reserved ahead: every item read consumes bytes;
    //  - a value is read inside the length written before it and must fill it exactly;
    //  - a property needs a name, a tree a type;
    //  - the tree stays within its kind's TreeLimits (nodes, properties, depth, sizes,
    //    distinct names).
    // The stream is inflated and walked twice: first only to check and count, keeping
    // nothing but one hash per distinct name, then again to build, with every check made
    // again (the file may have changed in between) and the names counted exactly. So a
    // refused file costs its inflation and no tree at all, a name it invents never reaches
    // the framework's pool of identifiers, and no reader holds the inflated bytes: the
    // memory a read takes is the tree it returns.
    // Layout: tree = type "\0", count, count × (name "\0", value), count, count × tree;
    // value = count n, then n bytes: a marker byte and its payload; count = one byte
    // (0x80 flags a negative number, the low bits give 0..4) and that many little-endian bytes.
    // Any thread; stack depth bounded by the kind's maxDepth.
    class TreeReader
    {
    public:
        TreeReader (InflatedStream& inflated, const TreeLimits& treeLimits, bool build)
            : stream (inflated), limits (treeLimits), building (build), end (treeLimits.maxBytes),
              nameHashes (static_cast<size_t> (treeLimits.maxNames)),
              identifiers (static_cast<size_t> (treeLimits.maxNames))
        {
        }

        bool tree (int depth, juce::ValueTree& result)
        {
            juce::Identifier type;
            if (depth > limits.maxDepth || ++nodes > limits.maxNodes || ! name (type, noIndex))
                return false;

            if (building)
                result = juce::ValueTree { type };

            // A property takes at least a one-letter name and an empty value (3 bytes),
            // a child a one-letter type and two zero counts (4 bytes).
            int numProperties = 0;
            if (! boundedCount (end, 3, numProperties) || numProperties > limits.maxPropertiesPerNode
                || ! addProperties (numProperties))
                return false;
            for (int i = 0; i < numProperties; ++i)
            {
                juce::Identifier propertyName;
                juce::var v;
                if (! name (propertyName, static_cast<size_t> (i)) || ! value (end, depth, v))
                    return false;
                if (building)
                    result.setProperty (propertyName, std::move (v), nullptr);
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

    private:
        InflatedStream& stream;
        const TreeLimits& limits;
        const bool building;
        const juce::int64 end;
        DistinctNameHashes nameHashes;   // the first walk's count
        Identifiers identifiers;         // the second walk's, exact
        std::string scratch;
        juce::int64 nodes = 0, properties = 0;

        enum Marker { intMarker = 1, trueMarker, falseMarker, doubleMarker, stringMarker,
                      int64Marker, arrayMarker, binaryMarker };

        juce::int64 left (juce::int64 limit) const { return limit - stream.position(); }

        // A zero-terminated UTF-8 text of at most `maxLength` bytes before `limit` into
        // `scratch`; false when it does not end, is too long or is not UTF-8.
        bool text (juce::int64 limit, int maxLength)
        {
            return stream.textUntilZero (scratch, static_cast<size_t> (std::min (maxLength, limits.maxStringBytes)), limit)
                && juce::CharPointer_UTF8::isValidString (scratch.c_str(), static_cast<int> (scratch.size()) + 1);
        }

        static constexpr size_t noIndex = ~size_t (0);

        // A type, or the name of the property at `index`: at least one letter, and within
        // the kind's distinct names.
        bool name (juce::Identifier& result, size_t index)
        {
            if (! text (end, limits.maxNameBytes) || scratch.empty())
                return false;
            if (! building)
                return nameHashes.add (scratch);
            return index == noIndex ? identifiers.find (scratch, result) : identifiers.findProperty (scratch, index, result);
        }

        bool count (juce::int64 limit, int& value)
        {
            juce::uint8 sizeByte = 0;
            if (left (limit) < 1 || ! stream.byte (sizeByte))
                return false;
            const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);
            juce::uint8 bytes[4] {};
            if (numBytes > 4 || left (limit) < static_cast<juce::int64> (numBytes) || ! stream.read (bytes, numBytes))
                return false;
            juce::uint32 magnitude = 0;
            for (size_t i = 0; i < numBytes; ++i)
                magnitude |= static_cast<juce::uint32> (bytes[i]) << (8 * i);
            if (magnitude > 0x7fffffffu || (sizeByte & 0x80) != 0)
                return false;   // the writer never stores a negative count
            value = static_cast<int> (magnitude);
            return true;
        }

        // A count of items of at least `minimumBytes` each, all before the limit.
        bool boundedCount (juce::int64 limit, juce::int64 minimumBytes, int& value)
        {
            return count (limit, value) && value <= left (limit) / minimumBytes;
        }

        bool addProperties (int number)
        {
            properties += number;
            return properties <= limits.maxProperties;
        }

        template <typename Number>
        bool number (juce::int64 valueEnd, Number& result)
        {
            return left (valueEnd) == static_cast<juce::int64> (sizeof (Number))
                && stream.read (&result, sizeof (Number));   // little-endian, as written
        }

        bool value (juce::int64 limit, int depth, juce::var& result)
        {
            int numBytes = 0;
            if (depth > limits.maxDepth || ! count (limit, numBytes) || numBytes > left (limit))
                return false;
            if (numBytes == 0)
            {
                result = juce::var();
                return true;
            }

            const auto valueEnd = stream.position() + numBytes;
            juce::uint8 marker = 0;
            if (! stream.byte (marker))
                return false;
            switch (marker)
            {
                case intMarker:    { juce::int32 v = 0; if (! number (valueEnd, v)) return false; result = v; return true; }
                case int64Marker:  { juce::int64 v = 0; if (! number (valueEnd, v)) return false; result = v; return true; }
                case doubleMarker: { double v = 0;      if (! number (valueEnd, v)) return false; result = v; return true; }
                case trueMarker:   result = true;  return left (valueEnd) == 0;
                case falseMarker:  result = false; return left (valueEnd) == 0;

                case stringMarker:
                    if (! text (valueEnd, limits.maxStringBytes) || left (valueEnd) != 0)
                        return false;
                    if (building)
                        result = juce::String::fromUTF8 (scratch.data(), static_cast<int> (scratch.size()));
                    return true;

                case binaryMarker:
                {
                    const auto size = static_cast<size_t> (left (valueEnd));
                    if (size > static_cast<size_t> (limits.maxStringBytes))
                        return false;
                    if (! building)
                        return stream.read (nullptr, size);
                    juce::MemoryBlock block (size);
                    if (! stream.read (block.getData(), size))
                        return false;
                    result = std::move (block);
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
                    return left (valueEnd) == 0;
                }

                default:   // a kind this version does not know reads as nothing, as before
                    result = juce::var();
                    return stream.read (nullptr, static_cast<size_t> (left (valueEnd)));
            }
        }
    };

    // One walk over the stream from where it stands now.
    bool walk (juce::InputStream& compressed, const TreeLimits& limits, bool build, juce::ValueTree& result)
    {
        InflatedStream inflated (compressed, limits.maxBytes);
        return TreeReader (inflated, limits, build).tree (0, result);
    }

    juce::ValueTree readGzippedValueTree (juce::InputStream& compressed, const TreeLimits& limits)
    {
        const auto start = compressed.getPosition();
        juce::ValueTree root;
        if (! walk (compressed, limits, false, root) || ! compressed.setPosition (start)
            || ! walk (compressed, limits, true, root))
            return {};
        return root;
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

juce::ValueTree loadGzippedValueTree (juce::InputStream& fileContent, const TreeLimits& limits)
{
    if (fileContent.getTotalLength() > maxCompressedFileBytes (limits))
        return {};
    return readGzippedValueTree (fileContent, limits);
}

namespace
{
    // The framework's binary form of the tree in one zlib stream.
    void writeGzippedValueTree (const juce::ValueTree& tree, juce::OutputStream& out)
    {
        juce::GZIPCompressorOutputStream compressor (out, -1);
        tree.writeToStream (compressor);
        compressor.flush();   // finishes the zlib stream
    }
}

namespace
{
    // Passes the tree's bytes on to the compressor until it is told to stop; after that it
    // takes nothing, so the rest of the tree is walked without being compressed.
    class StoppableOutput : public juce::OutputStream
    {
    public:
        StoppableOutput (juce::OutputStream& destination, const std::function<bool()>& stopRequest)
            : next (destination), shouldStop (stopRequest) {}

        bool write (const void* data, size_t numBytes) override
        {
            if (! stopped && (++writes & 1023) == 0 && shouldStop())
                stopped = true;
            return ! stopped && next.write (data, numBytes);
        }
        void flush() override { next.flush(); }
        juce::int64 getPosition() override { return next.getPosition(); }
        bool setPosition (juce::int64) override { return false; }

        bool stopped = false;

    private:
        juce::OutputStream& next;
        const std::function<bool()>& shouldStop;
        juce::uint32 writes = 0;
    };
}

juce::MemoryBlock encodeGzippedValueTree (const juce::ValueTree& tree, const std::function<bool()>& shouldStop)
{
    juce::MemoryBlock content;
    if (! shouldStop)
    {
        juce::MemoryOutputStream out (content, false);
        writeGzippedValueTree (tree, out);
        return content;
    }

    bool stopped = false;
    {
        juce::MemoryOutputStream out (content, false);
        juce::GZIPCompressorOutputStream compressor (out, -1);
        StoppableOutput stoppable (compressor, shouldStop);
        tree.writeToStream (stoppable);
        stopped = stoppable.stopped;
        compressor.flush();
    }
    return stopped ? juce::MemoryBlock() : content;
}

bool isReadableGzippedValueTree (const juce::MemoryBlock& fileContent, const TreeLimits& limits)
{
    if (static_cast<juce::int64> (fileContent.getSize()) > maxCompressedFileBytes (limits))
        return false;
    juce::MemoryInputStream stream (fileContent, false);
    juce::ValueTree unused;
    return walk (stream, limits, false, unused);
}

bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file, const TreeLimits& limits,
                           juce::String* failureReason)
{
    // Encoded first, so the bytes checked are the bytes written: a writer never leaves a
    // file its own reader refuses (the next read would lose everything in it).
    const auto content = encodeGzippedValueTree (tree);
    if (! isReadableGzippedValueTree (content, limits))
    {
        if (failureReason != nullptr)
            *failureReason = "it holds more than this kind of file can";
        return false;
    }
    return platform::replaceFileAtomically (file, [&content] (juce::OutputStream& fileStream)
    {
        return fileStream.write (content.getData(), content.getSize());
    });
}
}
