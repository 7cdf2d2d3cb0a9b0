/*
 * Opens a file, checks that it is a regular one within a size cap, and hands it out as a JUCE
 * input stream, a filled memory block or a C stream. Each route goes through openRegular, which
 * judges the path first and the opened descriptor second, so the rules sit in one place. The
 * stream keeps its own position and reads at explicit offsets; a short read lowers its size, which
 * marks the end. Failures come back as short reason texts.
 */
#include "platform/RegularFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::platform
{
namespace
{
    // Uses the largest unit that divides the cap exactly, so the message never rounds: 2097152
    // gives "2 MB", 2048 gives "2 KB", and 1536 stays "1536 bytes".
    juce::String sizeText (juce::int64 bytes)
    {
        if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
            return juce::String (bytes / (1024 * 1024)) + " MB";
        if (bytes >= 1024 && bytes % 1024 == 0)
            return juce::String (bytes / 1024) + " KB";
        return juce::String (bytes) + " bytes";
    }

    // Opens the file for reading when it is a regular file of at most maxBytes; returns
    // the descriptor (and its size), or -1 with a reason.
    int openRegular (const juce::File& file, juce::int64 maxBytes, juce::int64& size, juce::String& reason)
    {
        const auto path = file.getFullPathName();
        if (path.isEmpty())
        {
            reason = "no file given";
            return -1;
        }

        // A look before opening, so that opening never reaches a device's driver; the
        // descriptor's own kind is checked again below, which is what counts.
        struct stat info {};
        if (::stat (path.toRawUTF8(), &info) != 0)
        {
            reason = juce::String::fromUTF8 (std::strerror (errno));
            return -1;
        }
        if (S_ISDIR (info.st_mode))
        {
            reason = "a folder, not a file";
            return -1;
        }
        if (! S_ISREG (info.st_mode))
        {
            reason = "not a regular file";
            return -1;
        }

        // Non-blocking, so a FIFO put in the file's place meanwhile never waits for a writer.
        int fd = -1;
        do
            fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);

        if (fd < 0)
        {
            reason = juce::String::fromUTF8 (std::strerror (errno));
            return -1;
        }

        // Fills info again from the descriptor, so the kind and the size used from here on belong
        // to the file actually opened, whatever the path names by now.
        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            reason = "not a regular file";
            ::close (fd);
            return -1;
        }
        // The cap itself is allowed: with a cap of 1048576, a file of that size passes and one
        // byte more is refused as "larger than 1 MB".
        if (info.st_size > maxBytes)
        {
            reason = "larger than " + sizeText (maxBytes);
            ::close (fd);
            return -1;
        }

        // Regular files never block; clear the flag so reads behave as usual.
        if (const int flags = ::fcntl (fd, F_GETFL); flags >= 0)
            ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

        size = static_cast<juce::int64> (info.st_size);
        return fd;
    }
}

RegularFileInputStream::RegularFileInputStream (const juce::File& file, juce::int64 maxBytes)
{
    descriptor = openRegular (file, maxBytes, size, failureReason);
    // With size and position both 0, a stream that failed to open reports itself exhausted at
    // once, and read returns 0.
    if (descriptor < 0)
        size = 0;
}

RegularFileInputStream::~RegularFileInputStream()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

int RegularFileInputStream::read (void* destination, int maxBytesToRead)
{
    if (descriptor < 0 || destination == nullptr || maxBytesToRead <= 0 || position >= size)
        return 0;

    // Never past the size the file had when it was opened.
    auto* out = static_cast<char*> (destination);
    // With size 100 and position 90, a request for 64 bytes is cut to 10. The result also fits an
    // int, because it never exceeds maxBytesToRead.
    const auto wanted = static_cast<size_t> (std::min<juce::int64> (maxBytesToRead, size - position));
    size_t done = 0;
    while (done < wanted)
    {
        // pread takes the offset as an argument and leaves the descriptor's own offset alone, so
        // position is the single record of where the stream stands. One call may deliver less than
        // asked, hence the loop.
        const auto got = ::pread (descriptor, out + done, wanted - done, static_cast<off_t> (position + static_cast<juce::int64> (done)));
        if (got > 0)
            done += static_cast<size_t> (got);
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;   // the end (the file shrank) or an error
    }

    position += static_cast<juce::int64> (done);
    // Lowering size to position makes isExhausted true, so a caller looping until the end stops
    // instead of asking forever. getTotalLength shrinks with it.
    if (done < wanted)
        size = position;   // nothing more will come
    return static_cast<int> (done);
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    if (descriptor < 0)
        return false;
    // Clamped to the file: with size 100, a request for 250 lands on 100 and a negative one on 0.
    // Both still return true.
    position = juce::jlimit<juce::int64> (0, size, newPosition);
    return true;
}

bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& content, juce::String* failureReason)
{
    content.reset();
    RegularFileInputStream stream (file, maxBytes);
    if (! stream.openedOk())
    {
        if (failureReason != nullptr)
            *failureReason = stream.getFailureReason();
        return false;
    }

    // Taken before reading, because a short read lowers the stream's own size; the comparison at
    // the end needs the size from the opening.
    const auto size = stream.getTotalLength();
    // The stream's read takes its count as an int, so a larger file cannot be fetched in the
    // single call below, even when the caller's cap allows it.
    if (size > static_cast<juce::int64> (std::numeric_limits<int>::max()))
    {
        if (failureReason != nullptr)
            *failureReason = "too large to read";
        return false;
    }

    content.setSize (static_cast<size_t> (size));
    // An empty file skips the read and counts as success, with empty content.
    const auto got = size > 0 ? stream.read (content.getData(), static_cast<int> (size)) : 0;
    // After a short read the block keeps the bytes that did arrive, although the function returns
    // false.
    content.setSize (static_cast<size_t> (got));
    if (got < size && failureReason != nullptr)
        *failureReason = "read " + juce::String (got) + " of " + juce::String (size) + " bytes";
    return got == size;
}

std::FILE* openRegularStdioFile (const juce::File& file, juce::int64 maxBytes, juce::String* failureReason)
{
    juce::int64 size = 0;
    juce::String reason;
    const int fd = openRegular (file, maxBytes, size, reason);
    if (fd < 0)
    {
        if (failureReason != nullptr)
            *failureReason = reason;
        return nullptr;
    }

    // On success the C stream owns the descriptor, and fclose closes both. On failure ownership
    // stays here, so the descriptor is closed below.
    auto* stream = ::fdopen (fd, "rb");
    if (stream == nullptr)
    {
        // errno is turned into text before close runs, since close may overwrite it.
        if (failureReason != nullptr)
            *failureReason = juce::String::fromUTF8 (std::strerror (errno));
        ::close (fd);
    }
    return stream;
}
}
