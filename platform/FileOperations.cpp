#include "platform/FileOperations.h"
#include "platform/Folders.h"
#include "platform/RegularFileReader.h"
#include "platform/UnfinishedWrites.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessel::platform
{
namespace
{
    bool fail (juce::String* reason, const juce::String& text)
    {
        if (reason != nullptr)
            *reason = text;
        return false;
    }

    juce::String errnoText()
    {
        return juce::String::fromUTF8 (std::strerror (errno));
    }

    // RFC 2396 escaping of a path, as the trash records want it: every byte outside the
    // unreserved set (and "/") becomes %XX of its UTF-8 encoding.
    juce::String escapePath (const juce::String& path)
    {
        juce::String result;
        for (auto* p = path.toRawUTF8(); *p != 0; ++p)
        {
            const auto c = static_cast<unsigned char> (*p);
            const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
            if (keep)
                result += static_cast<char> (c);
            else
                result += "%" + juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 2).toUpperCase();
        }
        return result;
    }

    juce::String localTimeStamp()
    {
        const std::time_t now = std::time (nullptr);
        std::tm local {};
        localtime_r (&now, &local);
        char text[32];
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
        return text;
    }

    bool ensureFolder (const juce::File& folder, mode_t mode)
    {
        if (folder.isDirectory())
            return true;
        if (createFolderIfMissing (folder).failed())
            return false;
        ::chmod (folder.getFullPathName().toRawUTF8(), mode);
        return true;
    }

    // Creates the record exclusively, so two programs trashing the same name never share it.
    bool createExclusive (const juce::File& file, const juce::String& content)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return false;
        const auto* bytes = content.toRawUTF8();
        const auto size = std::strlen (bytes);
        bool ok = ::write (fd, bytes, size) == static_cast<ssize_t> (size) && ::fsync (fd) == 0;
        ok = ::close (fd) == 0 && ok;
        if (! ok)
            file.deleteFile();
        return ok;
    }

    bool moveAcrossDevices (const juce::File& item, const juce::File& destination)
    {
        const bool copied = item.isDirectory() ? item.copyDirectoryTo (destination)
                                               : item.copyFileTo (destination);
        if (! copied)
        {
            destination.deleteRecursively();
            return false;
        }
        return item.deleteRecursively();
    }
}

namespace
{
    std::atomic<unsigned> temporaryCounter { 0 };

    // ".<name>.<process>.<n>.tmp": hidden, and telling which process wrote it, so a later
    // start can tell a crash's leftover from another instance's write in progress.
    // The sibling is recorded before it exists, so a crash at any moment leaves it listed.
    juce::File temporarySiblingOf (const juce::File& target)
    {
        auto temporary = target.getSiblingFile ("." + target.getFileName() + "." + juce::String (static_cast<int> (::getpid()))
                                                + "." + juce::String (temporaryCounter.fetch_add (1)) + ".tmp");
        recordTemporaryFile (temporary);
        return temporary;
    }

    // Writes every byte, syncs (when asked) and closes; any short write or failed sync or
    // close is a failure.
    bool writeNewFile (const juce::File& file, const void* data, size_t numBytes, bool sync = true)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;

        const auto* bytes = static_cast<const char*> (data);
        size_t done = 0;
        bool ok = true;
        while (ok && done < numBytes)
        {
            const auto written = ::write (fd, bytes + done, numBytes - done);
            if (written > 0)
                done += static_cast<size_t> (written);
            else if (written < 0 && errno == EINTR)
                continue;
            else
                ok = false;   // an error, or no progress (a full disk gives a short write first)
        }
        ok = ok && (! sync || ::fsync (fd) == 0);
        ok = ::close (fd) == 0 && ok;
        return ok;
    }

    // The folder a write goes into, made when missing; false after the line that says why.
    bool makeFolderFor (const juce::File& target)
    {
        const auto made = createFolderIfMissing (target.getParentDirectory());
        if (made.wasOk())
            return true;
        std::fprintf (stderr, "Zentrova3: could not write %s: %s\n", target.getFullPathName().toRawUTF8(),
                      made.getErrorMessage().toRawUTF8());
        return false;
    }

    void syncFolder (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }
}

bool replaceFileAtomically (const juce::File& target,
                            const std::function<bool (juce::OutputStream&)>& writer,
                            const std::function<bool()>& beforeReplacing)
{
    if (target.getFullPathName().isEmpty())
        return false;
    if (target.isDirectory())
    {
        std::fprintf (stderr, "Zentrova3: could not write %s: a folder has that name\n", target.getFullPathName().toRawUTF8());
        return false;
    }

    const auto folder = target.getParentDirectory();
    if (! makeFolderFor (target))
        return false;

    // The whole content first: the writer cannot see a failing disk, the write below can.
    juce::MemoryOutputStream content;
    if (! writer (content))
        return false;
    content.flush();

    // A sibling in the same folder, so the final rename never crosses devices.
    const auto temporary = temporarySiblingOf (target);
    bool written = writeNewFile (temporary, content.getData(), content.getDataSize());
    auto error = errno;

    // The caller's own decision not to replace the file is no failure to report.
    if (written && beforeReplacing && ! beforeReplacing())
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }
    if (written && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
    {
        syncFolder (folder);
        return true;
    }
    if (written)
        error = errno;

    ::unlink (temporary.getFullPathName().toRawUTF8());
    std::fprintf (stderr, "Zentrova3: could not write %s: %s\n", target.getFullPathName().toRawUTF8(),
                  std::strerror (error));
    return false;
}

bool replaceCacheFile (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.getFullPathName().isEmpty())
        return false;
    if (target.isDirectory())
    {
        std::fprintf (stderr, "Zentrova3: could not write %s: a folder has that name\n", target.getFullPathName().toRawUTF8());
        return false;
    }
    if (! makeFolderFor (target))
        return false;

    const auto temporary = temporarySiblingOf (target);
    if (writeNewFile (temporary, data, numBytes, false)
        && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    const auto error = errno;
    ::unlink (temporary.getFullPathName().toRawUTF8());
    std::fprintf (stderr, "Zentrova3: could not write %s: %s\n", target.getFullPathName().toRawUTF8(),
                  std::strerror (error));
    return false;
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    return replaceFileAtomically (target, [&text] (juce::OutputStream& out)
    {
        const auto* bytes = text.toRawUTF8();
        return out.write (bytes, std::strlen (bytes));
    });
}

bool replaceFileWithData (const juce::File& target, const void* data, size_t numBytes)
{
    return replaceFileAtomically (target, [data, numBytes] (juce::OutputStream& out)
    {
        return numBytes == 0 || out.write (data, numBytes);
    });
}

namespace
{
    // Reserves a free name in the trash (its record created exclusively, so two programs
    // trashing the same name never share it) and lets `place` put the item there.
    bool putInTrash (const juce::File& item, juce::String* failureReason,
                     const std::function<bool (const juce::File& destination)>& place)
    {
        if (item.getFullPathName().isEmpty() || ! item.exists())
            return fail (failureReason, "No such file: " + item.getFullPathName());

        const auto trash = commonDataFolder().getChildFile ("Trash");
        const auto files = trash.getChildFile ("files");
        const auto info = trash.getChildFile ("info");

        if (! ensureFolder (trash, S_IRWXU) || ! ensureFolder (files, S_IRWXU) || ! ensureFolder (info, S_IRWXU))
            return fail (failureReason, "Cannot create the trash folder " + trash.getFullPathName());

        const auto record = "[Trash Info]\nPath=" + escapePath (item.getFullPathName())
                          + "\nDeletionDate=" + localTimeStamp() + "\n";

        const auto stem = item.getFileNameWithoutExtension();
        const auto extension = item.getFileExtension();

        for (int attempt = 1; attempt < 10000; ++attempt)
        {
            const auto name = attempt == 1 ? item.getFileName()
                                           : stem + "." + juce::String (attempt) + extension;
            const auto infoFile = info.getChildFile (name + ".trashinfo");
            const auto destination = files.getChildFile (name);

            if (destination.exists() || infoFile.exists())
                continue;

            if (! createExclusive (infoFile, record))
            {
                if (errno == EEXIST)
                    continue;
                return fail (failureReason, "Cannot write " + infoFile.getFullPathName() + ": " + errnoText());
            }

            if (place (destination))
                return true;

            const auto placeError = errno;
            infoFile.deleteFile();
            errno = placeError;
            return fail (failureReason, "Cannot move " + item.getFullPathName() + " to the trash: " + errnoText());
        }

        return fail (failureReason, "The trash holds too many items named " + item.getFileName());
    }
}

bool moveToTrash (const juce::File& item, juce::String* failureReason)
{
    return putInTrash (item, failureReason, [&item] (const juce::File& destination)
    {
        if (std::rename (item.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0)
            return true;
        return errno == EXDEV && moveAcrossDevices (item, destination);
    });
}

bool copyToTrash (const juce::File& file, juce::String* failureReason)
{
    if (file.isDirectory())
        return fail (failureReason, "Not a file: " + file.getFullPathName());

    // Only what the program itself overwrites is copied: patches, tables, mapping files.
    constexpr juce::int64 maxCopyBytes = 256 * 1024 * 1024;
    juce::MemoryBlock content;
    if (juce::String reason; ! readRegularFile (file, maxCopyBytes, content, &reason))
        return fail (failureReason, "Cannot copy " + file.getFullPathName() + " to the trash: " + reason);

    return putInTrash (file, failureReason, [&content] (const juce::File& destination)
    {
        return replaceFileWithData (destination, content.getData(), content.getSize());
    });
}

namespace
{
    // Watches one opener from the message thread until it ends, reaps it and tells
    // `whenEnded`. No thread of ours waits for it: a plug-in can be unloaded while a viewer
    // keeps its opener running, and no code of the plug-in may run after that. The watch
    // owns itself; the framework's timers stop calling it when the plug-in's message
    // thread ends, and an opener still running then is left to the host.
    class OpenerWatch : private juce::Timer
    {
    public:
        static constexpr int pollIntervalMs = 100;

        static void start (pid_t child, std::function<void (bool)> whenEnded)
        {
            auto* watch = new OpenerWatch (child, std::move (whenEnded));
            if (! watch->lookAtChild())
                watch->startTimer (pollIntervalMs);
        }

    private:
        OpenerWatch (pid_t pid, std::function<void (bool)> callback) : child (pid), whenEnded (std::move (callback)) {}

        void timerCallback() override { lookAtChild(); }

        // True when the opener has ended, and the watch with it.
        bool lookAtChild()
        {
            int status = 0;
            pid_t reaped = 0;
            do
                reaped = ::waitpid (child, &status, WNOHANG);
            while (reaped < 0 && errno == EINTR);
            if (reaped == 0)
                return false;

            // A status we could not collect is not taken for a failure.
            const bool opened = reaped != child || (WIFEXITED (status) && WEXITSTATUS (status) == 0);
            stopTimer();
            auto callback = std::move (whenEnded);
            delete this;
            if (callback != nullptr)
                callback (opened);
            return true;
        }

        const pid_t child;
        std::function<void (bool)> whenEnded;
    };

    // Starts the opener with one argument, without a shell, and reaps it whenever it ends.
    // `whenEnded`, when given, then hears on the message thread whether the opener exited
    // with status 0. Message thread.
    bool startDetached (const juce::String& opener, const juce::String& argumentText,
                        std::function<void (bool)> whenEnded = {})
    {
        if (opener.isEmpty())
            return false;
        std::string program = opener.toStdString();
        std::string argument = argumentText.toStdString();
        char* arguments[] = { program.data(), argument.data(), nullptr };

        pid_t child = 0;
        if (::posix_spawnp (&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
            return false;

        OpenerWatch::start (child, std::move (whenEnded));
        return true;
    }
}

bool revealInFileManager (const juce::File& item, const juce::String& opener)
{
    const auto folder = item.isDirectory() ? item : item.getParentDirectory();
    if (! folder.isDirectory())
        return false;
    return startDetached (opener, folder.getFullPathName());
}

bool openDocument (const juce::File& file, const juce::String& opener, std::function<void (bool opened)> whenEnded)
{
    if (! file.existsAsFile())
        return false;
    return startDetached (opener, file.getFullPathName(), std::move (whenEnded));
}
}
