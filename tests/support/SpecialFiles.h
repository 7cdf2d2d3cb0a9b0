#pragma once

// Files that are not regular files, as a hostile folder or command line holds them: FIFOs
// and links to devices. A reader that opens a FIFO plainly blocks until a writer comes;
// the watchdog plays that writer once a time limit has passed, so a test reports the hang
// as a failure instead of hanging itself.

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tessel::test
{
    inline bool makeFifo (const juce::File& file)
    {
        return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    // Devices that never end: "/dev/zero" reports a size of 0 and gives zeros forever.
    inline const char* const endlessDevices[] = { "/dev/zero", "/dev/urandom" };

    class FifoWatchdog
    {
    public:
        FifoWatchdog (juce::Array<juce::File> fifosToWatch, std::chrono::seconds limit)
            : fifos (std::move (fifosToWatch)),
              thread ([this, limit] { watch (limit); })
        {
        }

        ~FifoWatchdog()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                stopped = true;
            }
            wake.notify_all();
            thread.join();
        }

        // True when some reader was still blocked on a FIFO at the limit.
        bool hadToFreeAReader() const { return freed.load(); }

    private:
        void watch (std::chrono::seconds limit)
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (wake.wait_for (lock, limit, [this] { return stopped; }))
                return;

            // Open for writing and close again: a blocked reader's open returns and its read
            // sees the end. Repeated, in case the reader opens the FIFO again.
            while (! stopped)
            {
                for (const auto& fifo : fifos)
                {
                    const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                    {
                        freed = true;
                        ::close (fd);
                    }
                }
                wake.wait_for (lock, std::chrono::milliseconds (50), [this] { return stopped; });
            }
        }

        juce::Array<juce::File> fifos;
        std::mutex mutex;
        std::condition_variable wake;
        bool stopped = false;
        std::atomic<bool> freed { false };
        std::thread thread;
    };
}
