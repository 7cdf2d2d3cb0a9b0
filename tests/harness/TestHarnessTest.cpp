// The fixtures every other test relies on: if these lie, "allocates nothing" and "never
// touches the real home" pass for the wrong reason.

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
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
