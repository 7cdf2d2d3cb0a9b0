#include "tests/support/TestEnvironment.h"

#include "tests/support/HomeScopes.h"
#include "testkit/MessagePump.h"

// The heap's entry points, replaced for the test binaries (they call noteAllocation below).
#include "testkit/AllocationHooks.h"

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace tessel::test
{
namespace
{
    // The homes in use, innermost last; the scopes' marks into that list; every home made.
    juce::Array<juce::File> activeHomes;
    std::vector<int> scopeMarks;
    juce::Array<juce::File> madeHomes;

    void setVariable (const char* name, const juce::File& folder)
    {
        folder.createDirectory();
        ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    }

    void pointEnvironmentAt (const juce::File& base)
    {
        setVariable ("HOME", base.getChildFile ("home"));
        setVariable ("XDG_CONFIG_HOME", base.getChildFile ("home/.config"));
        setVariable ("XDG_DATA_HOME", base.getChildFile ("home/.local/share"));
        setVariable ("XDG_CACHE_HOME", base.getChildFile ("home/.cache"));
        setVariable ("XDG_RUNTIME_DIR", base.getChildFile ("run"));
        ::chmod (base.getChildFile ("run").getFullPathName().toRawUTF8(), 0700);
        ::unsetenv ("XDG_DOCUMENTS_DIR");
        ::unsetenv ("XDG_DESKTOP_DIR");

        // The framework asks `gsettings` for the desktop theme; with its default backend
        // that child writes into the runtime folder, sometimes after the test has ended
        // and its home is gone. The memory backend writes nothing.
        ::setenv ("GSETTINGS_BACKEND", "memory", 1);
    }
}

// The innermost home: the one HOME points into now.
juce::File isolatedRoot() { return activeHomes.getLast(); }

void isolateHome()
{
    // mkdtemp, not a "next free name": test processes start in parallel and must never
    // share (and then delete) each other's home. In the temporary folder the framework
    // uses too ($TMPDIR, else /tmp), so a run can be pointed at a folder of its own.
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto folder = juce::File::isAbsolutePath (temporary.getFullPathName()) && temporary.isDirectory()
                          ? temporary.getFullPathName() : juce::String ("/tmp");
    std::string pattern = (folder + "/zen-test-home-XXXXXX").toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();
    const juce::File base (juce::String::fromUTF8 (pattern.c_str()));
    activeHomes.add (base);
    madeHomes.add (base);
    pointEnvironmentAt (base);
}

void openHomeScope()
{
    scopeMarks.push_back (activeHomes.size());
}

void closeHomeScope()
{
    if (scopeMarks.empty())
        return;
    const int mark = scopeMarks.back();
    scopeMarks.pop_back();
    if (activeHomes.size() <= mark)
        return;

    while (activeHomes.size() > mark)
        activeHomes.removeAndReturn (activeHomes.size() - 1).deleteRecursively();
    if (! activeHomes.isEmpty())
        pointEnvironmentAt (activeHomes.getLast());
}

juce::Array<juce::File> remainingHomes()
{
    juce::Array<juce::File> remaining;
    for (const auto& home : madeHomes)
        if (home.exists())
            remaining.add (home);
    return remaining;
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        tessel::testkit::runMessagesFor (2);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    tessel::testkit::runMessagesFor (milliseconds);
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

// ---------------------------------------------------------------------------
// Lock counting: pthread_mutex_lock is replaced for the test binaries (LockCounting.c) and
// forwards to the C library's own entry point.

namespace
{
    thread_local LockCounter* activeLockCounter = nullptr;
}

LockCounter::LockCounter() : outer (activeLockCounter) { activeLockCounter = this; }
LockCounter::~LockCounter() { activeLockCounter = outer; }

void LockCounter::note (const void* mutex)
{
    ++total;
    for (int i = 0; i < numSeen; ++i)
        if (seen[static_cast<std::size_t> (i)] == mutex)
            return;
    if (numSeen < static_cast<int> (seen.size()))
        seen[static_cast<std::size_t> (numSeen++)] = mutex;
    else
        missed = true;
}
}

// What LockCounting.c asks of every lock taken in a test binary. Not noexcept: a thread
// cancelled at any instruction (the JACK library cancels its own threads so) unwinds
// through here, where noexcept would end the process.
extern "C" void zenNoteLock (const void* mutex)
{
    if (auto* counter = tessel::test::activeLockCounter)
        counter->note (mutex);
}
