#include "tests/support/TestEnvironment.h"

#include "testkit/MessagePump.h"

// The heap's entry points, replaced for the test binaries (they call noteAllocation below).
#include "testkit/AllocationHooks.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace zen::test
{
namespace
{
    juce::File root;

    void setVariable (const char* name, const juce::File& folder)
    {
        folder.createDirectory();
        ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    }
}

juce::File isolatedRoot() { return root; }

void isolateHome()
{
    // mkdtemp, not a "next free name": test processes start in parallel and must never
    // share (and then delete) each other's home.
    char pattern[] = "/tmp/zen-test-home-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
        std::abort();
    const juce::File base (pattern);
    root = base;

    setVariable ("HOME", base.getChildFile ("home"));
    setVariable ("XDG_CONFIG_HOME", base.getChildFile ("home/.config"));
    setVariable ("XDG_DATA_HOME", base.getChildFile ("home/.local/share"));
    setVariable ("XDG_CACHE_HOME", base.getChildFile ("home/.cache"));
    setVariable ("XDG_RUNTIME_DIR", base.getChildFile ("run"));
    ::chmod (base.getChildFile ("run").getFullPathName().toRawUTF8(), 0700);
    ::unsetenv ("XDG_DOCUMENTS_DIR");
    ::unsetenv ("XDG_DESKTOP_DIR");
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        zen::testkit::runMessagesFor (2);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    zen::testkit::runMessagesFor (milliseconds);
}

int idOfAnEndedProcess()
{
    const auto child = ::fork();
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return static_cast<int> (child);
}

FileSizeLimit::FileSizeLimit (long bytes)
{
    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    savedLimit = static_cast<long> (limit.rlim_cur);
    savedHandler = std::signal (SIGXFSZ, SIG_IGN);   // a refused write fails with EFBIG instead
    limit.rlim_cur = static_cast<rlim_t> (bytes);
    ::setrlimit (RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t> (savedLimit);
    ::setrlimit (RLIMIT_FSIZE, &limit);
    std::signal (SIGXFSZ, savedHandler);
}

// ---------------------------------------------------------------------------
// Allocation counting: the heap's entry points are replaced for the test binaries.

namespace
{
    thread_local long allocations = 0;
    thread_local bool counting = false;
}

AllocationCounter::AllocationCounter() : start (allocations), wasCounting (counting) { counting = true; }
AllocationCounter::~AllocationCounter() { counting = wasCounting; }
long AllocationCounter::count() const { return allocations - start; }

void detail::noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}
}
