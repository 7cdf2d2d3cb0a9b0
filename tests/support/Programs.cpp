#include "tests/support/Programs.h"

namespace tessel::test
{
ProgramRun runProgram (const juce::File& program, const juce::StringArray& arguments, int streams)
{
    auto command = arguments;
    command.insert (0, program.getFullPathName());
    juce::ChildProcess process;
    ProgramRun run;
    if (! process.start (command, streams))
        return run;

    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (process.readAllProcessOutput()))
        if (line.isNotEmpty() && ! line.startsWith ("JUCE v"))
            lines.add (line);
    run.output = lines.joinIntoString ("\n");
    if (process.waitForProcessToFinish (120000))
        run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}
}
