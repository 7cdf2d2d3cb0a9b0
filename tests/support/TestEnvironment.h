#pragma once

// Shared fixtures of the test binaries: an isolated home, the message loop, and a
// counter of heap allocations for real-time checks.

#include <juce_events/juce_events.h>

#include <array>
#include <functional>

namespace tessel::test
{
    // The body of every test binary's main: isolates the home, runs every test with the
    // message manager started, and fails the run if a home is left behind.
    int runAllTests (int argc, char** argv);

    // The fresh folder that HOME and every XDG variable point into for this test run.
    juce::File isolatedRoot();

    // Points HOME and the XDG variables at fresh folders below a new temporary root.
    // Called by the test main before anything else runs; tests may call it again to
    // start from an empty home.
    void isolateHome();

    // How long a test waits for something that should happen. Far beyond what a loaded
    // machine takes: a passing test returns as soon as the event comes, and only a test
    // that is failing anyway waits this long.
    inline constexpr int patienceMs = 60000;

    // Runs the message loop until the condition holds or the timeout passes; returns
    // whether the condition held.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = patienceMs);

    // Runs the message loop for the given time.
    void pumpFor (int milliseconds);

    // The id of a process that has ended (a child that exits at once), standing for a
    // program that crashed.
    int idOfAnEndedProcess();

    // While an instance lives, the process may not write files beyond `bytes`: the kernel
    // cuts a write that crosses the limit short and refuses the next one, as a full disk
    // does. The real short-write path, on any machine, without a mount.
    class FileSizeLimit
    {
    public:
        explicit FileSizeLimit (long bytes);
        ~FileSizeLimit();

    private:
        long savedLimit;
        void (*savedHandler) (int);
    };

    // Counts heap allocations made by the current thread while an instance lives.
    class AllocationCounter
    {
    public:
        AllocationCounter();
        ~AllocationCounter();
        long count() const;

    private:
        long start;
        bool wasCounting;
    };

    // Counts the mutex locks (pthread_mutex_lock, which the framework's critical sections
    // and std::mutex end in) taken by the current thread while an instance lives, and
    // remembers which mutexes they were (the first 64 distinct ones; complete() says
    // whether there were more). Recording neither allocates nor locks, so an instance may
    // live on an audio thread.
    class LockCounter
    {
    public:
        LockCounter();
        ~LockCounter();

        long count() const noexcept { return total; }
        int distinctMutexes() const noexcept { return numSeen; }
        const void* mutex (int i) const noexcept { return seen[static_cast<std::size_t> (i)]; }
        bool complete() const noexcept { return ! missed; }
        bool locked (const void* m) const noexcept
        {
            for (int i = 0; i < numSeen; ++i)
                if (seen[static_cast<std::size_t> (i)] == m)
                    return true;
            return false;
        }

        // Called by the replaced pthread_mutex_lock.
        void note (const void* mutex);

    private:
        LockCounter* outer;
        long total = 0;
        std::array<const void*, 64> seen {};
        int numSeen = 0;
        bool missed = false;
    };
}
