#pragma once

// Watches one folder (inotify) and tells which names left it: deleted, or moved away.
// A file that is replaced by renaming a new one over it never leaves; one that is moved
// aside first does, however short the moment.

#include <juce_core/juce_core.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace tessel::test
{
    class FolderEvents
    {
    public:
        explicit FolderEvents (const juce::File& folder)
            : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
        {
            if (fd >= 0)
                ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_DELETE | IN_MOVED_FROM);
        }

        ~FolderEvents()
        {
            if (fd >= 0)
                ::close (fd);
        }

        bool isWatching() const { return fd >= 0; }

        juce::StringArray namesThatLeft()
        {
            alignas (inotify_event) char buffer[16384];
            for (;;)
            {
                const auto got = ::read (fd, buffer, sizeof (buffer));
                if (got <= 0)
                    break;
                for (ssize_t at = 0; at < got;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                    if (event->len > 0)
                        left.add (juce::String::fromUTF8 (event->name));
                    at += static_cast<ssize_t> (sizeof (inotify_event) + event->len);
                }
            }
            return left;
        }

    private:
        int fd;
        juce::StringArray left;
    };
}
