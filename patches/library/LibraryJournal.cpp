#include "patches/library/LibraryJournal.h"
#include "patches/library/LibrarySync.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessel::upb
{
namespace
{
    constexpr const char* recordPattern = "*.record";
    constexpr const char* usersFileName = "users";

    // A listing is bounded as well: a folder filled by something else is never read whole.
    constexpr int maxNamesListed = 1 << 16;

    juce::String newRecordName()
    {
        static std::atomic<juce::uint32> count { 0 };
        timespec now {};
        ::clock_gettime (CLOCK_REALTIME, &now);
        const auto ns = static_cast<juce::uint64> (now.tv_sec) * 1000000000ULL + static_cast<juce::uint64> (now.tv_nsec);
        char name[96];
        std::snprintf (name, sizeof (name), "%020llu-%d-%u.record", static_cast<unsigned long long> (ns),
                       static_cast<int> (::getpid()), static_cast<unsigned> (++count));
        return name;
    }
}

juce::File LibraryJournal::folderFor (const juce::File& libraryFile)
{
    return libraryFile.getSiblingFile (libraryFile.getFileNameWithoutExtension() + ".pending");
}

LibraryJournal::LibraryJournal (const juce::File& libraryFile, const TreeLimits& treeLimits)
    : folder (folderFor (libraryFile)), limits (treeLimits)
{
    // Held for as long as this process has the library open: a writer that can take it
    // whole knows nobody else can.
    if (platform::createFolderIfMissing (folder).failed())
        return;
    usersDescriptor = ::open (folder.getChildFile (usersFileName).getFullPathName().toRawUTF8(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (usersDescriptor >= 0)
        while (::flock (usersDescriptor, LOCK_SH) != 0 && errno == EINTR) {}
}

LibraryJournal::~LibraryJournal()
{
    if (usersDescriptor >= 0)
        ::close (usersDescriptor);   // releases the lock
}

juce::String LibraryJournal::write (const std::vector<juce::ValueTree>& entries, const std::vector<juce::String>& removed) const
{
    juce::ValueTree record (ids::libraryChanges);
    for (const auto& entry : entries)
    {
        auto stored = entry.createCopy();
        stored.removeProperty (ids::selected, nullptr);
        record.appendChild (stored, nullptr);
    }
    for (const auto& path : removed)
        record.appendChild (juce::ValueTree (ids::removedEntry, { { ids::path, path } }), nullptr);

    const auto name = newRecordName();
    juce::String reason;
    if (saveGzippedValueTree (record, folder.getChildFile (name), limits, &reason))
        return name;
    std::fprintf (stderr, "Zentrova3: a change of the patch library could not be recorded beside it (%s); "
                          "it is kept until the library file is written.\n", reason.toRawUTF8());
    return {};
}

std::vector<juce::String> LibraryJournal::names() const
{
    std::vector<juce::String> found;
    if (! folder.isDirectory())
        return found;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, recordPattern, juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (name.startsWithChar ('.'))
            continue;   // a record still being written
        found.push_back (name);
        if (static_cast<int> (found.size()) >= maxNamesListed)
            break;
    }
    std::sort (found.begin(), found.end());
    return found;
}

std::vector<LibraryRecord> LibraryJournal::read() const
{
    std::vector<LibraryRecord> records;
    auto listed = names();
    if (listed.size() > maxRecordsRead)
        listed.resize (maxRecordsRead);

    for (auto& name : listed)
    {
        FileIdentity identity;
        const auto content = readLibraryFileContent (folder.getChildFile (name), limits, identity);
        const auto tree = loadGzippedValueTree (content, limits);
        if (! tree.hasType (ids::libraryChanges))
            continue;

        LibraryRecord record;
        record.name = std::move (name);
        for (const auto& child : tree)
        {
            const auto path = child[ids::path].toString();
            if (! juce::File::isAbsolutePath (path))
                continue;
            if (child.hasType (ids::libraryEntry) && child.getNumChildren() == 0)
                record.entries.push_back (child);
            else if (child.hasType (ids::removedEntry))
                record.removed.push_back (path);
        }
        records.push_back (std::move (record));
    }
    return records;
}

void LibraryJournal::remove (const juce::String& name) const
{
    if (name.isNotEmpty() && ! name.containsChar ('/'))
        folder.getChildFile (name).deleteFile();
}

bool LibraryJournal::othersUseTheLibrary() const
{
    if (usersDescriptor < 0)
        return true;   // nobody can tell: as though they did

    // Only a lock of our own can be made exclusive; a failed try may leave this process
    // without its shared one for a moment, and it is taken again at once (only another
    // writer asking this, which the writers' lock rules out now, could hold it exclusive).
    const bool alone = ::flock (usersDescriptor, LOCK_EX | LOCK_NB) == 0;
    while (::flock (usersDescriptor, LOCK_SH) != 0 && errno == EINTR) {}
    return ! alone;
}
}
