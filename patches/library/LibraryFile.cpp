/*
 * Reads a stored library back in part or whole, and builds the tree that a new library file will
 * store. On the way in, a file becomes a bounded block of compressed bytes plus the identity of
 * what was opened, and a small stream reader unpacks just enough of that block for the root's
 * properties or one path. On the way out, entries are copied, counted against a budget in two
 * passes and appended in their given order. The functions share no state; the caller's TreeLimits
 * bounds both directions.
 */
#include "patches/library/LibraryFile.h"
#include "patches/patchfile/PatchIds.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::upb
{
namespace
{
    // Shared by the look-up by path and the one by open descriptor, so identities from either can
    // be compared.
    FileIdentity identityOf (const struct stat& info)
    {
        FileIdentity identity;
        identity.device = static_cast<juce::uint64> (info.st_dev);
        identity.inode = static_cast<juce::uint64> (info.st_ino);
        identity.size = static_cast<juce::int64> (info.st_size);
        // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
        identity.modifiedNs = static_cast<juce::int64> (info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        return identity;
    }

    // The head of a stored library, read from the file's stream as far as it is asked and
    // no further. Entries are flat; anything else this reader does not expect ends it.
    class StoredLibraryHead
    {
    public:
        // The stream does not own its source, so `compressed` must outlive this reader.
        StoredLibraryHead (juce::InputStream& compressed, const TreeLimits& treeLimits)
            : stream (&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat), limits (treeLimits) {}

        // The root's properties; false when the head cannot be read.
        bool readRoot (juce::NamedValueSet& properties)
        {
            juce::String text;
            int count = 0;
            // The root's type name is read just to get past it; its property count follows.
            if (! string (text) || ! number (count) || count > limits.maxPropertiesPerNode)
                return false;
            for (int i = 0; i < count; ++i)
            {
                juce::String name;
                juce::var value;
                // An empty name is refused here because a juce::Identifier must not be made from
                // one.
                if (! string (name) || name.isEmpty() || ! readValue (value))
                    return false;
                properties.set (juce::Identifier (name), value);
            }
            return true;
        }

        // Needs a fresh reader: it reads the root first, and the stream cannot go back.
        juce::String firstPatchPath()
        {
            juce::NamedValueSet root;
            int entries = 0;
            if (! readRoot (root) || ! number (entries) || entries > limits.maxNodes)
                return {};

            for (int e = 0; e < entries; ++e)
            {
                juce::String path, text;
                bool first = false;
                int count = 0;
                if (! string (text) || ! number (count) || count > limits.maxPropertiesPerNode)
                    return {};
                for (int i = 0; i < count; ++i)
                {
                    juce::String name;
                    juce::var value;
                    if (! string (name) || ! readValue (value))
                        return {};
                    // Void is ruled out before the conversion to a number. A value of a kind
                    // readValue does not decode is void too, so it does not mark the entry.
                    if (name == ids::alpha.toString())
                        first = ! value.isVoid() && static_cast<double> (value) == 1.0;
                    else if (name == ids::path.toString())
                        path = value.toString();
                }
                int children = 0;
                // A child tree's bytes would stand where the next entry is expected, so the search
                // ends instead of misreading them.
                if (! number (children) || children != 0)
                    return {};
                // Decided after the whole entry is read, since "path" may be stored after "alpha".
                if (first)
                    return path;
            }
            return {};
        }

    private:
        juce::GZIPDecompressorInputStream stream;
        const TreeLimits& limits;
        juce::int64 consumed = 0;

        // Counts unpacked bytes, before they are read, so a small block that expands enormously
        // still stops at `maxBytes`. A short read counts as a failure.
        bool bytes (void* destination, int size)
        {
            consumed += size;
            return consumed <= limits.maxBytes && stream.read (destination, size) == size;
        }

        // Reads up to a zero byte. The loop allows one pass more than the limit, for that zero:
        // with a limit of 3, "abc" takes four passes and is accepted, "abcd" is refused.
        bool string (juce::String& result)
        {
            juce::MemoryOutputStream text;
            for (int i = 0; i <= limits.maxStringBytes; ++i)
            {
                char c = 0;
                if (! bytes (&c, 1))
                    return false;
                if (c == 0)
                {
                    result = text.toUTF8();
                    return true;
                }
                text.writeByte (c);
            }
            return false;
        }

        // A length byte, then that many bytes, lowest first: 2, 0x2C, 0x01 gives 44 + 256 = 300. A
        // length of 0 gives 0. The length's top bit marks a negative number, which no count or
        // size here may be.
        bool number (int& result)
        {
            juce::uint8 size = 0;
            if (! bytes (&size, 1) || (size & 0x80) != 0 || size > 4)
                return false;
            juce::uint8 data[4] {};
            if (! bytes (data, size))
                return false;
            juce::uint32 value = 0;
            for (int i = 0; i < size; ++i)
                value |= static_cast<juce::uint32> (data[i]) << (8 * i);
            result = static_cast<int> (value & 0x7fffffff);
            return true;
        }

        // The value's own bytes; what it is matters only for a number or a text.
        bool readValue (juce::var& result)
        {
            // The size covers the kind byte as well as the value, hence a bound a little above
            // that of a text.
            int size = 0;
            if (! number (size) || size > limits.maxStringBytes + 16)
                return false;
            if (size == 0)
                return true;
            // The extra zeroed byte ends a text that was stored without its own terminator.
            juce::HeapBlock<char> data (static_cast<size_t> (size) + 1, true);
            if (! bytes (data.get(), size))
                return false;
            // The first byte tells the kind. Numbers are copied out with memcpy because they start
            // at an unaligned address. A kind or size not matched here leaves the value void, yet
            // its bytes are consumed, so the next property is still read from the right place.
            switch (data[0])
            {
                case 1: if (size == 5) { juce::int32 v; std::memcpy (&v, data.get() + 1, 4); result = v; } break;
                case 4: if (size == 9) { double v; std::memcpy (&v, data.get() + 1, 8); result = v; } break;
                case 5: result = juce::String::fromUTF8 (data.get() + 1); break;
                case 6: if (size == 9) { juce::int64 v; std::memcpy (&v, data.get() + 1, 8); result = v; } break;
                default: break;
            }
            return true;
        }
    };
}

FileIdentity FileIdentity::of (const juce::File& file)
{
    struct stat info {};
    // stat follows links, so a link to a library gives the identity of its target.
    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return identityOf (info);
}

namespace
{
    // Up to `maxBytes` of a regular file, from its start, as the file opened is (whatever
    // replaces the path meanwhile); never waiting on a FIFO. With `wholeOrNothing` a larger
    // file gives nothing.
    juce::MemoryBlock readRegularFile (const juce::File& file, juce::int64 maxBytes, bool wholeOrNothing, FileIdentity& identity)
    {
        juce::MemoryBlock content;
        // O_NONBLOCK lets the open of a FIFO return at once, before its type can be checked.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return content;

        struct stat info {};
        // Asked of the descriptor rather than the path, so identity and content belong to the same
        // file even if another is renamed over it.
        if (::fstat (fd, &info) == 0)
        {
            identity = identityOf (info);
            if (S_ISREG (info.st_mode) && ! (wholeOrNothing && info.st_size > maxBytes))
            {
                content.setSize (static_cast<size_t> (juce::jmin (static_cast<juce::int64> (info.st_size), maxBytes)));
                size_t done = 0;
                // One read may return less than asked, and a signal may interrupt it. If the file
                // has shrunk since fstat, read returns 0 and the block is cut to what arrived.
                while (done < content.getSize())
                {
                    const auto got = ::read (fd, static_cast<char*> (content.getData()) + done, content.getSize() - done);
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got <= 0)
                        break;
                    done += static_cast<size_t> (got);
                }
                content.setSize (done);
            }
        }
        ::close (fd);
        return content;
    }
}

juce::MemoryBlock readLibraryFileContent (const juce::File& file, const TreeLimits& limits, FileIdentity& identity)
{
    // Kept when the open fails: the caller then gets an empty block with the identity of an
    // existing file. Otherwise the opened file's identity replaces it.
    identity = FileIdentity::of (file);
    if (! identity.exists())
        return {};
    return readRegularFile (file, maxCompressedFileBytes (limits), true, identity);
}

juce::NamedValueSet readLibraryRootProperties (const juce::File& file, const TreeLimits& limits)
{
    // The head only: the first kilobytes of a file that may hold 100 MB.
    juce::NamedValueSet properties;
    FileIdentity identity;
    // 65536 compressed bytes; root properties that reach beyond them read as none.
    const auto head = readRegularFile (file, 64 << 10, false, identity);
    juce::MemoryInputStream stream (head, false);
    // Filled apart from the result, so a head that breaks off midway gives nothing rather than its
    // first few properties.
    juce::NamedValueSet read;
    if (! head.isEmpty() && StoredLibraryHead (stream, limits).readRoot (read))
        properties = std::move (read);
    return properties;
}

juce::String readFirstPatchPath (const juce::MemoryBlock& content, const TreeLimits& limits)
{
    juce::MemoryInputStream stream (content, false);
    return StoredLibraryHead (stream, limits).firstPatchPath();
}

juce::String libraryEntryProblem (const juce::ValueTree& entry, const TreeLimits& limits)
{
    if (entry.getNumChildren() > 0)
        return "a library entry holds no trees of its own";
    return storedTreeProblem (entry, limits);
}

juce::ValueTree libraryFileTree (const juce::ValueTree& root, const std::vector<juce::ValueTree>& entries,
                                 const std::vector<bool>& claimFirst, const TreeLimits& limits,
                                 const std::function<bool()>& shouldStop)
{
    juce::ValueTree file (root.getType());
    file.copyPropertiesFrom (root, nullptr);

    // The totals do not depend on the order the entries are counted in, so the first
    // claims are counted first and the file keeps the given order.
    FileBudget budget (file, limits);
    LeftOutReport leftOut ("patch library");
    juce::String problem;
    // One slot per entry, so the order of counting does not change the order in the file. With A,
    // B, C and B claimed, B is counted first, then A and C, and the file still holds A, B, C.
    std::vector<juce::ValueTree> copies (entries.size());
    for (const bool firstClaims : { true, false })
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // Asked at entries 0, 1024, 2048 and so on in both passes, ahead of the claim test so
            // that skipped entries do not delay a stop.
            if (shouldStop && (i & 1023) == 0 && shouldStop())
                return {};
            const auto& entry = entries[i];
            // Entries beyond the end of `claimFirst` count as unclaimed, so an empty list puts
            // them all in the second pass.
            if ((i < claimFirst.size() && claimFirst[i]) != firstClaims)
                continue;
            if (entry.getNumChildren() > 0)
            {
                leftOut.note (FileBudget::Verdict::refused, entry[ids::path].toString(), libraryEntryProblem (entry, limits));
                continue;
            }

            // A ValueTree is a reference to shared data: without the copy, removing "selected"
            // would change the live library. It goes before the budget counts the entry, so it
            // takes no room.
            auto copy = entry.createCopy();
            copy.removeProperty (ids::selected, nullptr);
            const auto verdict = budget.admit (copy, problem);
            if (verdict == FileBudget::Verdict::fits)
                copies[i] = copy;
            else
                leftOut.note (verdict, entry[ids::path].toString(), problem);
        }
    leftOut.finish();

    // Slots still invalid belong to entries that were left out.
    for (auto& copy : copies)
        if (copy.isValid())
            file.appendChild (copy, nullptr);
    return file;
}

juce::ValueTree libraryFileTree (const juce::ValueTree& library, const TreeLimits& limits)
{
    return libraryFileTree (library, std::vector<juce::ValueTree> (library.begin(), library.end()), {}, limits);
}
}
