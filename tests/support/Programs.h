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

    // Runs one (disabled) test of this test binary in a process of its own, as runProgram
    // does: for what could hold or end the process running it, or what needs an environment
    // of its own from the start (given as "NAME=value", added to this process's).
    ProgramRun runOwnTest (const juce::String& testName, int timeoutMs, const juce::StringArray& environment = {});

    // Whether that run ended by itself, cleanly, with its one test passed.
    inline bool passedAlone (const ProgramRun& run)
    {
        return run.exitCode == 0 && run.output.contains ("[  PASSED  ] 1 test");
    }
}
