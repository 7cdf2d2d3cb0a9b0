// zen-measure, the benchmark that times the built program from outside: a program that
// never shows its window is a failed measurement (status 1, and why), never a table of
// figures; a command line it cannot use is refused before anything is measured.

#include "tests/support/Programs.h"

#include <gtest/gtest.h>

namespace
{
TEST (MeasureTool, SaysSoAndFailsWhenTheProgramDoesNotComeUp)
{
    const juce::File tool (ZEN_MEASURE_PROGRAM);
    ASSERT_TRUE (tool.existsAsFile()) << tool.getFullPathName();

    const struct
    {
        juce::StringArray arguments;
        int status;
        const char* says;
    } cases[] = {
        { { "--scenario", "start", "--library", "factory", "--runs", "1", "--program", "/bin/false" }, 1,
          "zen-measure: start (factory): the program ended with status 1 before its window showed" },
        { { "--scenario", "start", "--program", "/nonexistent/Zentrova3" }, 1, "zen-measure: no program /nonexistent/Zentrova3" },
        { { "--runs", "0" }, 2, "zen-measure: --runs needs a number of runs of at least 1" },
    };
    for (const auto& c : cases)
    {
        const auto run = tessel::test::runProgram (tool, c.arguments);
        EXPECT_EQ (run.exitCode, c.status) << c.arguments.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        EXPECT_FALSE (run.output.contains ("window-shown")) << "figures were printed for a program that never showed\n"
                                                          << run.output;
    }
}
}
