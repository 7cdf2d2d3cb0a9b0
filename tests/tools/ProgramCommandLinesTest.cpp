// Every program of the build answers its command line alike: --help prints the usage and
// exits 0; a bad command line says what is wrong and shows the usage on the standard error
// stream, exits non-zero and writes nothing; a file or folder that is not there is one line.

#include "tests/support/Programs.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    // Runs the built programs as child processes and holds them to one command-line contract.
    // builtPrograms is the table of programs with their bad command lines, and the test walks it,
    // asking each built program for help, then trying its bad cases and one unknown option shared
    // by all. A run gives back one output stream, so each command line is run twice, once for the
    // stream that must speak and once for the one that must stay silent. The paths handed to the
    // programs lie in a scratch folder, which has to be empty after each program.
    struct BadCommandLine
    {
        juce::StringArray arguments;
        const char* message;   // how the line after "NAME: " starts
        // False where the arguments are well formed but name a folder that is not there; the usage
        // would not help then, and the message stands alone.
        bool showsUsage = true;
    };

    struct BuiltProgram
    {
        // Joined to ZEN_BINARY_DIR by the test, so it is relative and has no leading slash.
        const char* path;   // under the build folder
        // Can differ from the file name: zen_resourcegen calls itself "resourcegen".
        const char* name;   // as the usage and the messages name it
        std::vector<BadCommandLine> badCases;
        bool optional = false;   // built only with the interface or the benchmarks
    };

    // out and missing name files in a folder that must stay empty.
    std::vector<BuiltProgram> builtPrograms (const juce::String& out, const juce::String& missing)
    {
        // The entries are filled by position, so the field order of both structs matters here. A
        // trailing true marks an optional program, and a trailing false inside a case means no
        // usage is shown. Cases pass out so that a program which wrongly accepts it would write
        // into the watched folder.
        return {
            { "tools/zen-render/zen-render", "zen-render", { { { "--notes", "60" }, "no output file" } } },
            { "tools/zen-render/zen-audition", "zen-audition",
              { { { missing }, "no such folder", false }, { { out, "0" }, "THREADS is a whole number" }, { {}, "no patch folder" } } },
            { "tools/skingen/skingen", "skingen",
              { { {}, "no output folder given" }, { { "--sheet" }, "--sheet needs one file name" },
                { { out, out }, "too many arguments" } } },
            { "tools/cptpack/cptpack", "cptpack", { { {}, "no command given" }, { { "list" }, "list takes one ARCHIVE" } } },
            { "tools/filtertables/filtertables", "filtertables", { { { "steps" }, "unknown argument steps" } } },
            { "tools/legacy-fixtures/zen_legacy_fixtures", "zen_legacy_fixtures",
              { { {}, "no folder given" }, { { "--fuzz-seeds" }, "no folder given" }, { { out, out }, "too many arguments" } } },
            { "tools/zen-factorypatches/zen-factorypatches", "zen-factorypatches",
              { { { out }, "give a patch folder and a table folder" } } },
            { "tools/zen-initpatch/zen-initpatch", "zen-initpatch", { { { out, out }, "too many arguments" } } },
            { "tools/zen-params/zen-params", "zen-params", { { { out }, "takes no arguments" } } },
            { "tools/zen-stucknotes/zen-stucknotes", "zen-stucknotes",
              { { { "--jobs", "0" }, "--jobs needs a whole number above 0" }, { { "--seed" }, "--seed needs a value" },
                { { "--sequences", "ten" }, "--sequences needs a whole number" } } },
            { "tools/resourcegen/zen_resourcegen", "resourcegen", { { { out }, "needs four arguments" } } },
            { "tools/zen-snapshot/zen-snapshot", "zen-snapshot",
              { { {}, "give the view with --what VIEW" }, { { "--what", "-o", out }, "--what needs a value" } }, true },
            { "bench/zen-bench", "zen-bench", { { { "--seconds" }, "--seconds needs a value" } }, true },
            { "bench/zen_standalone_bench", "zen_standalone_bench",
              { { { "--rounds", "x" }, "--rounds needs a whole number" }, { { "--blocks" }, "--blocks needs a value" } }, true },
            { "bench/zen_micro_bench", "zen_micro_bench", { { { "filter" }, "unknown argument filter" } }, true },
            { "bench/zen_ui_bench", "zen_ui_bench", { { { "--benchmark_filtre=x" }, "unknown argument" } }, true },
        };
    }

}

TEST (ProgramCommandLines, HelpAndBadArgumentsAnswerAlike)
{
    const auto scratch = tessel::test::isolatedRoot().getChildFile ("command-lines");
    ASSERT_TRUE (scratch.createDirectory());
    // Only a path: nothing creates it, so its appearance later counts as a program's doing.
    const auto out = scratch.getChildFile ("out").getFullPathName();
    // A program that took "--help" for an output name would leave such a file in the working
    // directory, outside the scratch folder.
    const auto cwdHelp = juce::File::getCurrentWorkingDirectory().getChildFile ("--help");
    const auto run = [] (const juce::File& program, const juce::StringArray& arguments, int stream)
    { return tessel::test::runProgram (program, arguments, stream); };
    for (const auto& p : builtPrograms (out, scratch.getChildFile ("missing").getFullPathName()))
    {
        SCOPED_TRACE (p.name);
        const juce::File program (juce::String (ZEN_BINARY_DIR "/") + p.path);
        // A missing program fails the test unless it is optional. Either way the loop moves on, as
        // there is nothing to run.
        if (! program.existsAsFile())
        {
            EXPECT_TRUE (p.optional) << program.getFullPathName() << " is built with the tests";
            continue;
        }
        const juce::String usage = juce::String ("usage: ") + p.name;

        for (const char* help : { "--help", "-h" })
        {
            const auto shown = run (program, { help }, juce::ChildProcess::wantStdOut);
            EXPECT_EQ (shown.exitCode, 0) << help;
            EXPECT_TRUE (shown.output.startsWith (usage)) << help << "\n" << shown.output;
            // The help belongs on standard output alone, so a second run listens to the error
            // stream.
            EXPECT_EQ (run (program, { help }, juce::ChildProcess::wantStdErr).output, "") << help;
        }

        // A copy, because the table entry is const and the shared case is appended to it.
        auto cases = p.badCases;
        // The empty message leaves the wording free; the line must still start with the program's
        // name and a colon.
        cases.push_back ({ { "--no-such-option", out }, "" });
        for (const auto& c : cases)
        {
            const auto line = c.arguments.joinIntoString (" ");
            const auto errors = run (program, c.arguments, juce::ChildProcess::wantStdErr);
            EXPECT_NE (errors.exitCode, 0) << line;
            // For a missing folder, zen-audition has to start with "zen-audition: no such folder";
            // what follows on that line is not compared.
            EXPECT_TRUE (errors.output.startsWith (juce::String (p.name) + ": " + c.message)) << line << "\n" << errors.output;
            // The text after the first line break must begin with the usage, so the message takes
            // exactly one line; without a break that text is empty and the check fails. In the
            // other branch a line break anywhere, even at the end of the returned text, fails.
            if (c.showsUsage)
                EXPECT_TRUE (errors.output.fromFirstOccurrenceOf ("\n", false, false).startsWith (usage)) << line << "\n" << errors.output;
            else
                EXPECT_FALSE (errors.output.containsChar ('\n')) << line << "\n" << errors.output;
            EXPECT_EQ (run (program, c.arguments, juce::ChildProcess::wantStdOut).output, "") << line;
        }
        // Checked inside the loop, so the scoped trace names the program that left something.
        // Folders count as well as files.
        EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing is written";
        EXPECT_FALSE (cwdHelp.exists());
    }
}
