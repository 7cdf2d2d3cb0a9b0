/*
 * Runs a child process with a second thread collecting its output while the calling thread keeps
 * the time limit, then filters the text line by line. runOwnTest only builds a command line for
 * this same executable and hands it to runProgram, so both share one timeout and filter.
 */
#include "tests/support/Programs.h"

#include <string>
#include <thread>

namespace tessel::test
{
ProgramRun runProgram (const juce::File& program, const juce::StringArray& arguments, int streams, int timeoutMs)
{
    auto command = arguments;
    command.insert (0, program.getFullPathName());
    juce::ChildProcess process;
    ProgramRun run;
    if (! process.start (command, streams))
        return run;

    // Read on a thread of its own, so a program that never ends is still ended in time.
    std::string output;
    std::thread reader ([&process, &output]
    {
        char buffer[4096];
        while (const auto got = process.readProcessOutput (buffer, static_cast<int> (sizeof (buffer))))
            output.append (buffer, static_cast<size_t> (got));
    });
    const bool ended = process.waitForProcessToFinish (timeoutMs);
    // Must precede the join: the reader loops until a read returns 0, which a program still
    // running can put off indefinitely.
    if (! ended)
        process.kill();
    // The reader appends without a lock, so output is read only after this.
    reader.join();

    juce::StringArray lines;
    // Decoded in one piece, so a UTF-8 character split between two 4096-byte reads stays whole.
    // "a\n\nb\n" becomes "a\nb".
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (output.data(), static_cast<int> (output.size()))))
        if (line.isNotEmpty() && ! line.startsWith ("JUCE v"))
            lines.add (line);
    run.output = lines.joinIntoString ("\n");
    if (ended)
        run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}

ProgramRun runOwnTest (const juce::String& testName, int timeoutMs, const juce::StringArray& environment)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::StringArray arguments { "--gtest_also_run_disabled_tests", "--gtest_filter=" + testName };
    if (environment.isEmpty())
        return runProgram (self, arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, timeoutMs);

    // env(1) sets the variables and runs the binary in its place, without a shell.
    auto command = environment;
    // env takes the leading NAME=value arguments as variables and the next one as the program, so
    // the path follows them.
    command.add (self.getFullPathName());
    command.addArray (arguments);
    return runProgram (juce::File ("/usr/bin/env"), command,
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, timeoutMs);
}
}
