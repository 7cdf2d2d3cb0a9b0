// The fixtures every other test relies on: if these lie, "allocates nothing" and "never
// touches the real home" pass for the wrong reason.

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <memory>
#include <thread>

namespace
{
    // Keeps an optimiser from pairing the allocation with its release and dropping both.
    template <typename T>
    void escape (const std::unique_ptr<T>& p) { asm volatile ("" : : "r" (p.get()) : "memory"); }
}

TEST (TestHarness, AllocationCounterSeesOnlyItsOwnThread)
{
    // Started first: creating a thread allocates on the creating thread.
    std::atomic<int> step { 0 };
    std::thread other ([&] {
        while (step.load() == 0) {}
        auto elsewhere = std::make_unique<int> (4);
        escape (elsewhere);
        step = 2;
    });

    zen::test::AllocationCounter counter;
    EXPECT_EQ (counter.count(), 0);

    auto one = std::make_unique<int> (1);
    auto array = std::make_unique<float[]> (16);
    escape (one);
    escape (array);
    EXPECT_EQ (counter.count(), 2);

    {
        zen::test::AllocationCounter inner;
        auto three = std::make_unique<int> (3);
        escape (three);
        EXPECT_EQ (inner.count(), 1);
    }
    EXPECT_EQ (counter.count(), 3);

    step = 1;
    while (step.load() != 2) {}
    EXPECT_EQ (counter.count(), 3);
    other.join();
}

TEST (TestHarness, AllocationCounterSeesTheMallocFamilyAndEveryFormOfNew)
{
    // The framework's containers and strings allocate with malloc and realloc, and aligned
    // or nothrow new are easy to reach from a real-time path; each counts once.
    struct Aligned { alignas (64) float data[16]; };
    struct Case
    {
        const char* name;
        void (*allocate)();
    };
    const Case cases[] = {
        { "malloc", [] { void* volatile p = std::malloc (24); std::free (p); } },
        { "calloc", [] { void* volatile p = std::calloc (4, 8); std::free (p); } },
        { "realloc of nothing", [] { void* volatile p = std::realloc (nullptr, 40); std::free (p); } },
        { "aligned_alloc", [] { void* volatile p = std::aligned_alloc (64, 128); std::free (p); } },
        { "posix_memalign", [] { void* p = nullptr; if (posix_memalign (&p, 32, 96) == 0) { void* volatile q = p; std::free (q); } } },
        { "nothrow new", [] { int* volatile p = new (std::nothrow) int (5); delete p; } },
        { "aligned new", [] { Aligned* volatile p = new Aligned; delete p; } },
        { "aligned nothrow new", [] { Aligned* volatile p = new (std::nothrow) Aligned; delete p; } },
        { "framework string growth", [] { juce::String s; s.preallocateBytes (4096); } },
    };

    for (const auto& c : cases)
    {
        zen::test::AllocationCounter counter;
        c.allocate();
        EXPECT_GE (counter.count(), 1) << c.name;
    }

    // Growing a block in place is still a request to the heap.
    void* block = std::malloc (16);
    {
        zen::test::AllocationCounter counter;
        void* volatile grown = std::realloc (block, 4096);
        block = grown;
        EXPECT_EQ (counter.count(), 1);
    }
    std::free (block);
}

TEST (TestHarness, HomeAndXdgFoldersPointIntoTheIsolatedRoot)
{
    const auto root = zen::test::isolatedRoot();
    ASSERT_TRUE (root.isDirectory());
    EXPECT_TRUE (root.getFullPathName().startsWith ("/tmp/zen-test-home-"));

    for (const char* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" })
    {
        const juce::File folder (juce::SystemStats::getEnvironmentVariable (variable, {}));
        EXPECT_TRUE (folder.isAChildOf (root)) << variable << " = " << folder.getFullPathName();
    }
}

TEST (TestHarness, PumpUntilRunsTheMessageLoopAndReportsTimeouts)
{
    bool delivered = false;
    juce::MessageManager::callAsync ([&] { delivered = true; });
    EXPECT_FALSE (delivered);
    EXPECT_TRUE (zen::test::pumpUntil ([&] { return delivered; }));

    EXPECT_FALSE (zen::test::pumpUntil ([] { return false; }, 20));
}
