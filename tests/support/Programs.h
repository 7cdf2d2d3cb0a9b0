#pragma once

// Runs a program of the build (a tool, a benchmark) as a user would, for tests of what it
// writes and prints.

#include <juce_core/juce_core.h>

namespace tessel::test
{
    struct ProgramRun
    {
        int exitCode = -1;      // -1: it could not start or did not end in time
        juce::String output;    // the chosen streams, lines joined with '\n'
    };

    // Waits up to `timeoutMs` (two minutes unless given), then ends the program; a run that
    // was ended has the exit code -1 and the output the program wrote until then. Debug
    // builds of the framework announce themselves on the error stream; those lines
    // ("JUCE v...") and empty lines are left out.
    ProgramRun runProgram (const juce::File& program, const juce::StringArray& arguments,
                           int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr,
                           int timeoutMs = 120000);
}
