/*
 * Keeps one list file per process, naming the temporaries its writes create, and later deletes
 * those whose process has ended. Recording has to come before the temporary is made, or a crash in
 * between would leave a file that no list names. Removal takes the process number from the list's
 * own file name and tests each path against it before deleting.
 */
#include "platform/UnfinishedWrites.h"
#include "platform/Folders.h"
#include "platform/RegularFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::platform
{
namespace
{
    // A line per write: far more than one session ever makes.
    constexpr juce::int64 maxRecordBytes = 64 * 1024 * 1024;

    // Signal 0 delivers nothing and just tests whether the process exists. EPERM means it exists
    // but belongs to another user, so it counts as running. Zero and negative numbers are refused
    // first, because kill would take them as process groups.
    bool writerIsRunning (int pid)
    {
        return pid > 0 && (::kill (pid, 0) == 0 || errno == EPERM);
    }

    // True when the file name is ".<name>.<process>.<n>.tmp" for this process.
    bool isTemporaryOfProcess (const juce::String& fileName, const juce::String& process)
    {
        if (! fileName.startsWithChar ('.') || ! fileName.endsWith (".tmp"))
            return false;
        // For ".lead.xml.1234.7.tmp" and process "1234", the stem is ".lead.xml.1234.7", the
        // counter "7", and what precedes the process is ".lead.xml". Splitting from the right lets
        // the name itself contain dots. The last test wants more than the leading dot, so an empty
        // name fails.
        const auto stem = fileName.dropLastCharacters (4);
        const auto counter = stem.fromLastOccurrenceOf (".", false, false);
        const auto withProcess = stem.upToLastOccurrenceOf (".", false, false);
        return counter.isNotEmpty() && counter.containsOnly ("0123456789")
            && withProcess.containsChar ('.')
            && withProcess.fromLastOccurrenceOf (".", false, false) == process
            && withProcess.upToLastOccurrenceOf (".", false, false).length() > 1;
    }

    // lstat does not follow links, so a symbolic link under a listed name is not taken for a plain
    // file.
    bool isPlainFile (const juce::String& path)
    {
        struct stat info {};
        return ::lstat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }
}

juce::File unfinishedWritesFolder()
{
    return productCacheFolder().getChildFile ("writes");
}

void recordTemporaryFile (const juce::File& temporary)
{
    // One lock for the whole process, since its threads share a single record.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard (lock);

    const auto folder = unfinishedWritesFolder();
    createFolderIfMissing (folder);

    const auto record = folder.getChildFile (juce::String (static_cast<int> (::getpid())) + ".list");
    // O_APPEND puts each line at the record's current end, so earlier entries are kept.
    const int fd = ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const auto line = temporary.getFullPathName() + "\n";
    const auto* bytes = line.toRawUTF8();
    const auto size = std::strlen (bytes);
    [[maybe_unused]] const auto written = ::write (fd, bytes, size);
    ::close (fd);
}

int removeTemporariesOfEndedWrites()
{
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (unfinishedWritesFolder(), false, "*.list", juce::File::findFiles))
    {
        const auto record = entry.getFile();
        const auto process = record.getFileNameWithoutExtension();
        // The process number comes from the file name, so "1234.list" belongs to process 1234; a
        // name that is not all digits is skipped and its file stays.
        if (process.isEmpty() || ! process.containsOnly ("0123456789") || writerIsRunning (process.getIntValue()))
            continue;

        // Our own file, but in a folder anyone of the user's programs can write into: read
        // like any outside file, so a FIFO or a device in its place never holds up the start.
        juce::StringArray paths;
        if (juce::MemoryBlock content; readRegularFile (record, maxRecordBytes, content))
            paths.addLines (content.toString());
        for (const auto& path : paths)
        {
            if (! juce::File::isAbsolutePath (path))
                continue;
            const juce::File temporary (path);
            // The process is looked up again for each path, because its number may have been given
            // to a new process since the record was opened.
            if (isTemporaryOfProcess (temporary.getFileName(), process) && isPlainFile (path)
                && ! writerIsRunning (process.getIntValue()) && temporary.deleteFile())
                ++removed;
        }
        record.deleteFile();
    }
    return removed;
}
}
