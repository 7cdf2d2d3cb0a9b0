#pragma once

// A busy machine for tests of lifetimes and races: spinning threads beside the test, and the
// test's own sizes (rounds, load) read from the environment, so a long run can ask for more.

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessel::test
{
// Spinning threads beside the test, so what it runs (the programs it starts, the message
// loop of its own process) runs on a busy machine.
class BusyLoops
{
public:
    BusyLoops (int perCore, bool lowPriority)
    {
        const auto count = perCore * static_cast<int> (std::thread::hardware_concurrency());
        for (int i = 0; i < count; ++i)
            threads.emplace_back ([this, lowPriority]
            {
                if (lowPriority)
                    ::setpriority (PRIO_PROCESS, static_cast<id_t> (::syscall (SYS_gettid)), 19);
                volatile juce::uint64 spin = 0;
                while (! stop.load (std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }

    ~BusyLoops()
    {
        stop = true;
        for (auto& thread : threads)
            thread.join();
    }

    BusyLoops (const BusyLoops&) = delete;
    BusyLoops& operator= (const BusyLoops&) = delete;

private:
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
};

// The number an environment variable holds, or the fallback when it is not set.
inline int environmentNumber (const char* name, int fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr ? std::atoi (value) : fallback;
}
}
