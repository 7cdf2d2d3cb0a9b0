#pragma once

// How the homes tests make are cleaned up (see isolateHome in TestEnvironment.h).
//
// A home made in a test, by its fixture or its body, is removed when the test ends, after
// the fixture is destroyed; one made in a suite's set-up is removed when the suite ends.
// HOME and the XDG variables then point at the enclosing home again. The test main's
// listener opens and closes these scopes, removes the binary's own home at the end, and
// fails the run if any home it made is still on disk.

#include <juce_core/juce_core.h>

namespace tessel::test
{
    // Closing a scope removes every home made since it opened and points HOME at the
    // enclosing one.
    void openHomeScope();
    void closeHomeScope();

    // Every home this process made that is still on disk. Each process answers for its own
    // homes only, so test binaries running in parallel do not see each other's.
    juce::Array<juce::File> remainingHomes();
}
