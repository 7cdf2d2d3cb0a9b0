// What every test binary's main does: the home folders are isolated before anything else
// runs, then the framework's message manager is started on this (the message) thread.
// A home a test or a suite makes for itself is removed when it ends; at the end the
// binary's own home goes too, and the run fails if any home it made is still there.

#include "tests/support/HomeScopes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
    // Runs after the fixture's destructor, so nothing the test owned writes into a home
    // after it is gone.
    class HomeScopes : public testing::EmptyTestEventListener
    {
        void OnTestSuiteStart (const testing::TestSuite&) override { tessel::test::openHomeScope(); }
        void OnTestStart (const testing::TestInfo&) override { tessel::test::openHomeScope(); }
        void OnTestEnd (const testing::TestInfo&) override { tessel::test::closeHomeScope(); }
        void OnTestSuiteEnd (const testing::TestSuite&) override { tessel::test::closeHomeScope(); }
    };
}

int tessel::test::runAllTests (int argc, char** argv)
{
    isolateHome();
    testing::InitGoogleTest (&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append (new HomeScopes);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }

    isolatedRoot().deleteRecursively();

    for (const auto& home : remainingHomes())
    {
        std::fprintf (stderr, "test main: %s was left behind (something wrote into it after its test ended)\n",
                      home.getFullPathName().toRawUTF8());
        home.deleteRecursively();
        result = 1;
    }
    return result;
}
