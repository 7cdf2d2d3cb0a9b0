// The fixtures every other test relies on: if these lie, "allocates nothing" and "never
// touches the real home" pass for the wrong reason.

#include "tests/support/HomeScopes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <memory>
#include <thread>
#include <utility>

#include <pthread.h>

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

    tessel::test::AllocationCounter counter;
    EXPECT_EQ (counter.count(), 0);

    auto one = std::make_unique<int> (1);
    auto array = std::make_unique<float[]> (16);
    escape (one);
    escape (array);
    EXPECT_EQ (counter.count(), 2);

    {
        tessel::test::AllocationCounter inner;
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
        tessel::test::AllocationCounter counter;
        c.allocate();
        EXPECT_GE (counter.count(), 1) << c.name;
    }

    // Growing a block in place is still a request to the heap.
    void* block = std::malloc (16);
    {
        tessel::test::AllocationCounter counter;
        void* volatile grown = std::realloc (block, 4096);
        block = grown;
        EXPECT_EQ (counter.count(), 1);
    }
    std::free (block);
}

TEST (TestHarness, HomeAndXdgFoldersPointIntoTheIsolatedRoot)
{
    const auto root = tessel::test::isolatedRoot();
    ASSERT_TRUE (root.isDirectory());
    EXPECT_TRUE (root.getFileName().startsWith ("zen-test-home-"));
    EXPECT_EQ (root.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));

    for (const char* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" })
    {
        const juce::File folder (juce::SystemStats::getEnvironmentVariable (variable, {}));
        EXPECT_TRUE (folder.isAChildOf (root)) << variable << " = " << folder.getFullPathName();
    }
}

// A fixture that starts from an empty home gets its own folder; when its test ends the
// folder is gone and HOME points at the enclosing home again.
TEST (TestHarness, AHomeMadeInsideAScopeIsRemovedWhenTheScopeCloses)
{
    const auto outer = tessel::test::isolatedRoot();
    const auto home = [] { return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})); };

    tessel::test::openHomeScope();
    tessel::test::isolateHome();
    tessel::test::isolateHome();   // a fixture and its test may both start afresh
    const auto inner = tessel::test::isolatedRoot();
    ASSERT_NE (inner, outer);
    EXPECT_TRUE (home().isAChildOf (inner));
    ASSERT_TRUE (home().getChildFile (".config/Tessel/Zentrova3/Data/data.tessel").create());
    EXPECT_EQ (tessel::test::remainingHomes().size(), 3);   // the binary's own and the two above
    tessel::test::closeHomeScope();

    EXPECT_FALSE (inner.exists());
    EXPECT_EQ (tessel::test::remainingHomes(), juce::Array<juce::File> { outer });
    EXPECT_EQ (tessel::test::isolatedRoot(), outer);
    EXPECT_TRUE (home().isAChildOf (outer));
    EXPECT_TRUE (juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {})).isAChildOf (outer));
}

TEST (TestHarness, PumpUntilRunsTheMessageLoopAndReportsTimeouts)
{
    bool delivered = false;
    juce::MessageManager::callAsync ([&] { delivered = true; });
    EXPECT_FALSE (delivered);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return delivered; }));

    EXPECT_FALSE (tessel::test::pumpUntil ([] { return false; }, 20));
}

// Every lock of a test binary passes through its lock counting. A thread cancelled at any
// instruction (the JACK library cancels its own threads so), also inside that counting,
// ends as it would without it: the process goes on.
TEST (TestHarness, AThreadCancelledAnywhereInALockEndsAndTheProcessGoesOn)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    for (int round = 0; round < 50; ++round)
    {
        std::atomic<bool> running { false };
        std::pair<pthread_mutex_t*, std::atomic<bool>*> shared { &mutex, &running };
        pthread_t thread {};
        ASSERT_EQ (pthread_create (&thread, nullptr, [] (void* argument) -> void*
        {
            auto& [lock, flag] = *static_cast<std::pair<pthread_mutex_t*, std::atomic<bool>*>*> (argument);
            pthread_setcanceltype (PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
            flag->store (true);
            for (;;)
            {
                pthread_mutex_lock (lock);
                pthread_mutex_unlock (lock);
            }
            return nullptr;
        }, &shared), 0);

        while (! running.load())
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        ASSERT_EQ (pthread_cancel (thread), 0);
        void* result = nullptr;
        ASSERT_EQ (pthread_join (thread, &result), 0);
        EXPECT_EQ (result, PTHREAD_CANCELED);

        // A thread cancelled while it held the lock leaves it held.
        pthread_mutex_destroy (&mutex);
        mutex = PTHREAD_MUTEX_INITIALIZER;
    }
}
