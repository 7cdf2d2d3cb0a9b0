#include "tests/support/TestEnvironment.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>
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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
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
// Allocation counting: the global operator new is replaced for the test binaries.

namespace
{
    thread_local long allocations = 0;
    thread_local bool counting = false;
}

AllocationCounter::AllocationCounter() : start (allocations), wasCounting (counting) { counting = true; }
AllocationCounter::~AllocationCounter() { counting = wasCounting; }
long AllocationCounter::count() const { return allocations - start; }

namespace detail
{
    inline void noteAllocation() noexcept
    {
        if (counting)
            ++allocations;
    }
}
}

void* operator new (std::size_t size)
{
    zen::test::detail::noteAllocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    zen::test::detail::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    zen::test::detail::noteAllocation();
    const auto a = static_cast<std::size_t> (alignment);
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
