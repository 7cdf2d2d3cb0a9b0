#pragma once

// The plug-in's own message thread held still, so what it would do meanwhile (a program
// change's load) certainly comes after what the test does first.
//
// With no editor open the plug-in runs its message loop on a thread of its own in the
// host's process (this one): when no message waits, the loop sleeps for a millisecond
// (nanosleep, no time left asked back) before it looks again, holding nothing of the
// plug-in's; the test's own message loop runs on the thread that starts the test. The
// thread is found by what the kernel shows of it (that sleep, on another thread than the
// caller), then a signal stops it inside a handler that waits until release. It counts as
// paused only when the signal found it in that very sleep (the instruction it was stopped
// at is the one the kernel showed for the call): stopped anywhere else it might hold a lock
// the test needs, so it is let go at once and asked again.
//
// One at a time in the process. Only the host's calls that take the plug-in's message
// thread (a save, an activation with a program change waiting) wait for it: release first.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <semaphore.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <thread>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace tessel::test
{
class PausedMessageThread
{
public:
    PausedMessageThread()
    {
        auto& s = shared();
        sem_init (&s.gate, 0, 0);
        struct sigaction action {};
        action.sa_sigaction = &handler;
        action.sa_flags = SA_SIGINFO;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber(), &action, nullptr);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (! paused && std::chrono::steady_clock::now() < deadline)
        {
            if (! tryPause())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        EXPECT_TRUE (paused) << "the plug-in's message thread was not found asleep in its loop" << describeThreads();
    }

    ~PausedMessageThread() { release(); }

    bool isPaused() const noexcept { return paused && shared().inside.load(); }

    void release()
    {
        if (! paused)
            return;
        paused = false;
        letGo();
    }

    PausedMessageThread (const PausedMessageThread&) = delete;
    PausedMessageThread& operator= (const PausedMessageThread&) = delete;

private:
    struct Shared
    {
        sem_t gate;
        std::atomic<bool> inside { false };
        std::atomic<std::uintptr_t> stoppedAt { 0 };
    };

    static Shared& shared()
    {
        static Shared s;
        return s;
    }

    static int signalNumber() { return SIGRTMIN + 7; }

    static void handler (int, siginfo_t*, void* context)
    {
        const int savedErrno = errno;
        auto& s = shared();
        const auto* ucontext = static_cast<const ucontext_t*> (context);
        s.stoppedAt.store (static_cast<std::uintptr_t> (ucontext->uc_mcontext.gregs[REG_RIP]));
        s.inside.store (true);
        while (sem_wait (&s.gate) != 0 && errno == EINTR)
        {
        }
        s.inside.store (false);
        errno = savedErrno;
    }

    // What the kernel shows of a thread's system call: its number, six arguments, the stack
    // pointer and the instruction after the call, or nothing while it runs.
    static std::vector<juce::String> syscallOf (int thread)
    {
        const auto text = juce::File ("/proc/self/task/" + juce::String (thread) + "/syscall").loadFileAsString().trim();
        const auto tokens = juce::StringArray::fromTokens (text, " ", "");
        return std::vector<juce::String> (tokens.begin(), tokens.end());
    }

    // The threads asleep between two looks of a plug-in's message loop (clock_nanosleep on
    // the real-time clock, no flags, a millisecond, no time left asked back), other than the
    // calling one, with the instruction after their call.
    template <typename T>
    static bool readOwnMemory (std::uintptr_t address, T& value)
    {
        if (address == 0)
            return false;
        iovec local { &value, sizeof (T) }, remote { reinterpret_cast<void*> (address), sizeof (T) };
        return ::process_vm_readv (::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t> (sizeof (T));
    }

    static std::vector<std::pair<int, std::uintptr_t>> loopsAsleep()
    {
        std::vector<std::pair<int, std::uintptr_t>> found;
        const int self = static_cast<int> (::syscall (SYS_gettid));
        for (const auto& entry : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            const int thread = entry.getFileName().getIntValue();
            if (thread == self)
                continue;
            const auto call = syscallOf (thread);
            if (call.size() != 9 || call[0] != "230" || call[1] != "0x0" || call[2] != "0x0" || call[4] != "0x0")
                continue;
            // The time asked for lies on that thread's stack. Read through the kernel: the
            // thread may have woken meanwhile and be writing there (the check of where the
            // signal stops it catches that).
            timespec asked {};
            if (! readOwnMemory (static_cast<std::uintptr_t> (call[3].substring (2).getHexValue64()), asked)
                || asked.tv_sec != 0 || asked.tv_nsec != 1000000)
                continue;
            found.emplace_back (thread, static_cast<std::uintptr_t> (call[8].substring (2).getHexValue64()));
        }
        return found;
    }

    static std::string describeThreads()
    {
        std::string text;
        for (const auto& entry : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            text += "\n" + entry.getFileName().toStdString() + " "
                    + entry.getChildFile ("comm").loadFileAsString().trim().toStdString() + ": "
                    + entry.getChildFile ("syscall").loadFileAsString().trim().toStdString();
        return text;
    }

    bool tryPause()
    {
        const auto asleep = loopsAsleep();
        if (asleep.size() != 1)
            return false;

        auto& s = shared();
        s.stoppedAt.store (0);
        if (::syscall (SYS_tgkill, ::getpid(), asleep[0].first, signalNumber()) != 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! s.inside.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (! s.inside.load())
            return false;

        // Stopped at the instruction after its poll's system call: asleep, holding nothing.
        if (s.stoppedAt.load() == asleep[0].second)
        {
            paused = true;
            return true;
        }
        letGo();
        return false;
    }

    static void letGo()
    {
        auto& s = shared();
        sem_post (&s.gate);
        while (s.inside.load())
            std::this_thread::yield();
    }

    bool paused = false;
};
}
