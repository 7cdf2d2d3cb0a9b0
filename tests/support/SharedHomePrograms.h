#pragma once

// Programs of their own on one home, as two programs of a musician's share it: the test
// binary runs one of its own disabled tests in a child process that takes the home of the
// test that started it. And the load beside them: spinning threads, so that what is
// measured runs on a busy machine.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessel::test::programs
{
// The variables that name the home, for a child process to share it.
inline constexpr const char* homeVariables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" };
inline juce::String sharedName (const char* variable) { return juce::String ("ZEN_TEST_SHARED_") + variable; }

// In that program: the home of the test that started it. False when no test started it.
inline bool takeTheSharedHome()
{
    for (const auto* variable : homeVariables)
        if (const char* value = std::getenv (sharedName (variable).toRawUTF8()))
            ::setenv (variable, value, 1);
    return std::getenv (sharedName ("HOME").toRawUTF8()) != nullptr;
}

// A program of its own (this test binary running one disabled test, named in full) in this
// test's home, with more of the environment when given.
inline std::unique_ptr<ChildProcess> startProgram (const juce::String& test, const juce::File& log,
                                                   std::vector<std::pair<std::string, std::string>> environment = {})
{
    ChildProcess::Options options;
    options.environment = std::move (environment);
    for (const auto* variable : homeVariables)
        if (const char* value = std::getenv (variable))
            options.environment.emplace_back (sharedName (variable).toStdString(), value);
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    return std::make_unique<ChildProcess> (
        std::vector<std::string> { self, "--gtest_also_run_disabled_tests", ("--gtest_filter=" + test).toStdString() },
        log, options);
}

// Waits for a file another program makes (its way of saying it is ready).
inline bool waitForFile (const juce::File& file, int timeoutMs = patienceMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! file.exists())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

inline int environmentNumber (const char* name, int fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr ? std::atoi (value) : fallback;
}

// Spinning threads beside the test, so the programs it starts run on a busy machine.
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

private:
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
};
}
