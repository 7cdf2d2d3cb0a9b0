#include "patches/library/LibrarySync.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/Folders.h"

#include <cerrno>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::upb
{
namespace
{
    juce::uint64 mix (juce::uint64 x) noexcept
    {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }

    juce::uint64 textHash (const juce::String& text) noexcept
    {
        juce::uint64 hash = 0xcbf29ce484222325ULL;
        for (auto p = text.toUTF8(); *p != 0; ++p)
            hash = (hash ^ static_cast<juce::uint8> (*p)) * 0x100000001b3ULL;
        return hash;
    }

    // The sum of one mixed hash per property: the same for any order of the properties.
    juce::uint64 propertiesFingerprint (const juce::ValueTree& tree, bool skipSelected)
    {
        juce::uint64 sum = mix (textHash (tree.getType().toString()));
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (skipSelected && name == ids::selected)
                continue;
            sum += mix (textHash (name.toString()) ^ mix (textHash (tree[name].toString()) + 1));
        }
        return sum;
    }

    // Entries are found by their file; one that names no file is never merged (a load
    // drops it), only carried.
    bool hasFilePath (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path);
    }

    FileIdentity identityOf (const struct stat& info)
    {
        FileIdentity identity;
        identity.device = static_cast<juce::uint64> (info.st_dev);
        identity.inode = static_cast<juce::uint64> (info.st_ino);
        identity.size = static_cast<juce::int64> (info.st_size);
        identity.modifiedNs = static_cast<juce::int64> (info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        return identity;
    }
}

juce::uint64 entryFingerprint (const juce::ValueTree& entry)
{
    return propertiesFingerprint (entry, true);
}

juce::uint64 rootFingerprint (const juce::ValueTree& library)
{
    return propertiesFingerprint (library, false);
}

FileIdentity FileIdentity::of (const juce::File& file)
{
    struct stat info {};
    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return identityOf (info);
}

juce::MemoryBlock readLibraryFileContent (const juce::File& file, const TreeLimits& limits, FileIdentity& identity)
{
    identity = FileIdentity::of (file);
    juce::MemoryBlock content;
    if (! identity.exists())
        return content;

    // Never blocks on a FIFO, and reads what the opened file is, whatever replaces the
    // path meanwhile.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return content;

    struct stat info {};
    if (::fstat (fd, &info) == 0)
    {
        identity = identityOf (info);
        if (S_ISREG (info.st_mode) && info.st_size <= maxCompressedFileBytes (limits))
        {
            content.setSize (static_cast<size_t> (info.st_size));
            size_t done = 0;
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

void LibraryBase::takeAll (const juce::ValueTree& stored, const FileIdentity& identity)
{
    entries.clear();
    entries.reserve (static_cast<size_t> (stored.getNumChildren()));
    for (const auto& entry : stored)
        if (const auto path = entry[ids::path].toString(); hasFilePath (path))
            entries.emplace (path, entryFingerprint (entry));
    root = rootFingerprint (stored);
    file = identity;
}

bool patchFileIsThere (const juce::String& path)
{
    return fileFromPath (path).existsAsFile();
}

MergeResult mergeLibraries (const juce::ValueTree& ours, const juce::ValueTree& oursRoot, const LibraryBase& base,
                            const juce::ValueTree& theirs, const std::unordered_set<juce::String>& removedOnPurpose,
                            const FileTest& fileIsThere)
{
    return mergeLibraries (std::vector<juce::ValueTree> (ours.begin(), ours.end()), oursRoot, base, theirs,
                           removedOnPurpose, fileIsThere);
}

MergeResult mergeLibraries (const std::vector<juce::ValueTree>& ours, const juce::ValueTree& oursRoot,
                            const LibraryBase& base, const juce::ValueTree& theirs,
                            const std::unordered_set<juce::String>& removedOnPurpose, const FileTest& fileIsThere)
{
    MergeResult result;
    result.entries.reserve (ours.size());
    result.heldByFile.reserve (ours.size());
    result.root = oursRoot;

    const auto add = [&result] (const juce::ValueTree& entry, bool heldByFile)
    {
        result.entries.push_back (entry);
        result.heldByFile.push_back (heldByFile);
    };

    // The file is as the base says: ours is what to write.
    if (! theirs.isValid())
    {
        for (const auto& entry : ours)
            add (entry, base.find (entry[ids::path].toString()) != nullptr);
        return result;
    }

    std::unordered_map<juce::String, juce::ValueTree> theirsByPath;
    theirsByPath.reserve (static_cast<size_t> (theirs.getNumChildren()));
    for (const auto& entry : theirs)
        if (const auto path = entry[ids::path].toString(); hasFilePath (path))
            theirsByPath.emplace (path, entry);   // the first of a path, as a load keeps it

    std::unordered_set<juce::String> taken;
    taken.reserve (ours.size() + static_cast<size_t> (theirs.getNumChildren()));
    for (const auto& entry : ours)
    {
        const auto path = entry[ids::path].toString();
        if (! hasFilePath (path))
        {
            add (entry, false);
            continue;
        }
        if (! taken.insert (path).second)
            continue;   // one entry per file

        const auto* agreed = base.find (path);
        const auto found = theirsByPath.find (path);
        const auto fingerprint = entryFingerprint (entry);

        if (agreed == nullptr)
        {
            // New here (and maybe there too: then the newest write wins).
            add (entry, found != theirsByPath.end() && entryFingerprint (found->second) == fingerprint);
        }
        else if (found == theirsByPath.end())
        {
            // Gone from the file. A removal made on purpose stands (the patch file is gone,
            // or an instance marked it), unless this side changed the entry and its file is
            // there; an entry lost by a write that did not merge is kept.
            const bool fileThere = fileIsThere (path);
            const bool removed = ! fileThere || removedOnPurpose.count (path) != 0;
            if (! removed || (fingerprint != *agreed && fileThere))
                add (entry, false);
            else
                result.foreign.push_back ({ ForeignChange::Kind::removed, path, {}, fingerprint });
        }
        else
        {
            const auto theirFingerprint = entryFingerprint (found->second);
            if (fingerprint == *agreed && theirFingerprint != *agreed)
            {
                add (found->second, true);
                result.foreign.push_back ({ ForeignChange::Kind::changed, path, found->second, fingerprint });
            }
            else
            {
                add (entry, theirFingerprint == fingerprint);
            }
        }
    }

    for (const auto& entry : theirs)
    {
        const auto path = entry[ids::path].toString();
        if (! hasFilePath (path) || ! taken.insert (path).second)
            continue;

        // New there; or removed here, which stands only while the other side left the
        // entry as it was.
        const auto* agreed = base.find (path);
        if (agreed != nullptr && entryFingerprint (entry) == *agreed)
            continue;
        add (entry, true);
        result.foreign.push_back ({ ForeignChange::Kind::added, path, entry, 0 });
    }

    if (rootFingerprint (oursRoot) == base.root && rootFingerprint (theirs) != base.root)
    {
        result.root = theirs;
        result.rootIsTheirs = true;
    }
    return result;
}

LibraryFileLock::LibraryFileLock (const juce::File& libraryFile, std::function<bool()> shouldStop)
{
    const auto folder = libraryFile.getParentDirectory();
    if (platform::createFolderIfMissing (folder).failed())
        return;
    descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;

    // Polled, so that a stop request ends the wait within moments; the pause grows while
    // another writer keeps it (a full library takes seconds to write on a busy machine).
    int pauseMs = 2;
    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (shouldStop && shouldStop())
            return;
        juce::Thread::sleep (pauseMs);
        pauseMs = juce::jmin (pauseMs * 2, 20);
    }
}

LibraryFileLock::~LibraryFileLock()
{
    if (descriptor >= 0)
    {
        if (locked)
            ::flock (descriptor, LOCK_UN);
        ::close (descriptor);
    }
}
}
