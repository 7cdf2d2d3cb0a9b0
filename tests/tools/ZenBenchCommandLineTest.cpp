// zen-bench's command line, run as a program: its help, and how it refuses a bad command
// line before measuring anything.

#include "tests/support/Programs.h"

#include <gtest/gtest.h>

namespace
{
    // The path is fixed when the tests are compiled, but the program exists only if the benchmarks
    // were built, so each test looks for the file first and skips when it is absent.
    const juce::File bench (ZEN_BINARY_DIR "/bench/zen-bench");
}

TEST (ZenBenchCommandLine, HelpExplainsSecondsColumnsAndScenarios)
{
    if (! bench.existsAsFile())
        GTEST_SKIP() << "the benchmarks are not built (ZEN_BUILD_BENCH=OFF)";

    for (const char* help : { "--help", "-h" })
    {
        // Only the standard output is captured, so a usage text sent to the error stream would
        // fail the checks below.
        const auto run = tessel::test::runProgram (bench, { help }, juce::ChildProcess::wantStdOut);
        EXPECT_EQ (run.exitCode, 0) << help;
        EXPECT_TRUE (run.output.startsWith ("usage: zen-bench")) << run.output;
        for (const char* word : { "--seconds", "--scenario", "--rate", "--instructions", "ns_per_voice_sample",
                                  "realtime_factor", "worst_block_pct", "allocations", "instructions_per_voice_sample",
                                  "host_samples", "idle", "full128", "block-2048", "effects" })
            EXPECT_TRUE (run.output.contains (word)) << word;
    }
}

TEST (ZenBenchCommandLine, BadCommandLinesSayWhatIsWrong)
{
    if (! bench.existsAsFile())
        GTEST_SKIP() << "the benchmarks are not built (ZEN_BUILD_BENCH=OFF)";

    // In the second case an option follows --seconds: it must not be taken as the value, so the
    // message is the same as with nothing after it.
    const struct
    {
        juce::StringArray arguments;
        // Compared as a prefix, so a message may stop early, as the one for --scenario does after
        // "full128,".
        const char* message;
    } cases[] = {
        { { "--seconds" }, "--seconds needs a value" },
        { { "--seconds", "--instructions" }, "--seconds needs a value" },
        { { "--scenario" }, "--scenario needs a value: one of idle, basic16, full128," },
        { { "--rate" }, "--rate needs a value: 44100, 48000 or 96000" },
        { { "--seconds", "0" }, "--seconds needs a number of seconds above 0" },
        { { "--seconds", "ten" }, "--seconds needs a number of seconds above 0" },
        { { "--rate", "22050" }, "--rate is 44100, 48000 or 96000" },
        { { "--scenario", "full256" }, "no scenario named \"full256\"; the scenarios are idle, basic16, full128, wavetable128, "
                                       "spikes64, block-1, block-16, block-32, block-64, block-128, block-512, block-2048, effects" },
        { { "--bogus" }, "unknown option --bogus (zen-bench --help lists the options)" },
    };
    for (const auto& c : cases)
    {
        const auto run = tessel::test::runProgram (bench, c.arguments);
        const auto line = c.arguments.joinIntoString (" ");
        EXPECT_EQ (run.exitCode, 2) << line;
        EXPECT_TRUE (run.output.startsWith (juce::String ("zen-bench: ") + c.message)) << line << "\n" << run.output;
        // Cutting through the first newline leaves the second line on, so the problem must fit on
        // one line with the usage right after it; output without a newline leaves an empty string
        // and fails.
        EXPECT_TRUE (run.output.fromFirstOccurrenceOf ("\n", false, false).startsWith ("usage: zen-bench")) << run.output;
    }
}
