#include "tests/support/TestEnvironment.h"

// The heap's entry points, replaced for the test binaries (they call noteAllocation below).
#include "testkit/AllocationHooks.h"

#include <cstdlib>
#include <unistd.h>
#include <sys/stat.h>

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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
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
