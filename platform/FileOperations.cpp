#include "platform/FileOperations.h"
#include "platform/Folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
        if (! folder.createDirectory())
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
        const bool ok = ::write (fd, bytes, size) == static_cast<ssize_t> (size) && ::fsync (fd) == 0;
        ::close (fd);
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

bool replaceFileAtomically (const juce::File& target,
                            const std::function<bool (juce::OutputStream&)>& writer)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    // A hidden sibling in the same folder, so the final rename never crosses devices.
    const auto temporary = folder.getNonexistentChildFile ("." + target.getFileName() + ".tmp", {}, false);

    bool written = false;
    {
        juce::FileOutputStream stream (temporary, 32768);
        if (stream.openedOk())
        {
            written = writer (stream);
            stream.flush();   // flushes and syncs the descriptor
            written = written && stream.getStatus().wasOk();
        }
    }

    if (written && std::rename (temporary.getFullPathName().toRawUTF8(),
                                target.getFullPathName().toRawUTF8()) == 0)
        return true;

    temporary.deleteFile();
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

bool moveToTrash (const juce::File& item, juce::String* failureReason)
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

        if (std::rename (item.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0)
            return true;

        const auto renameError = errno;
        if (renameError == EXDEV && moveAcrossDevices (item, destination))
            return true;

        infoFile.deleteFile();
        errno = renameError;
        return fail (failureReason, "Cannot move " + item.getFullPathName() + " to the trash: " + errnoText());
    }

    return fail (failureReason, "The trash holds too many items named " + item.getFileName());
}

bool revealInFileManager (const juce::File& item, const juce::String& opener)
{
    const auto folder = item.isDirectory() ? item : item.getParentDirectory();
    if (! folder.isDirectory() || opener.isEmpty())
        return false;

    std::string program = opener.toStdString();
    std::string argument = folder.getFullPathName().toStdString();
    char* arguments[] = { program.data(), argument.data(), nullptr };

    pid_t child = 0;
    if (::posix_spawnp (&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;

    // Reap the opener whenever it finishes, so it never lingers as a zombie.
    std::thread ([child] { int status = 0; ::waitpid (child, &status, 0); }).detach();
    return true;
}
}
