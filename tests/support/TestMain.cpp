// Every test binary starts here: the home folders are isolated before anything else
// runs, then the framework's message manager is started on this (the message) thread.

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace zen::test { void internWindowManagerAtoms(); }

int main (int argc, char** argv)
{
    zen::test::isolateHome();
    zen::test::internWindowManagerAtoms();
    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }

    zen::test::isolatedRoot().deleteRecursively();
    return result;
}
