#pragma once

// The command line of the Google Benchmark programs, answered as our other programs answer
// theirs: --help prints our usage line and the library's flags and exits 0; anything the
// library does not take prints what is wrong and the usage on the standard error stream and
// exits 2, before anything is measured.

#include "tools/common/CommandLine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace tessel::bench
{
namespace detail
{
    inline const char*& benchmarkProgramName()
    {
        static const char* name = "";
        return name;
    }

    inline std::string benchmarkUsage()
    {
        const std::string name = benchmarkProgramName();
        return "usage: " + name + " [--benchmark_filter=REGEX] [--benchmark_list_tests] [other --benchmark_ flags]\n"
               "       " + name + " --help lists the flags\n";
    }

    inline void printBenchmarkHelp()
    {
        std::fputs (benchmarkUsage().c_str(), stdout);
        std::fputs ("\n", stdout);
        benchmark::PrintDefaultHelp();
    }
}

// Reads the library's flags; returns -1 to go on measuring, else the exit code to end with.
inline int readBenchmarkCommandLine (int& argc, char** argv, const char* programName)
{
    detail::benchmarkProgramName() = programName;
    if (tessel::commandline::asksForHelp (argc, argv))
    {
        detail::printBenchmarkHelp();
        return 0;
    }
    benchmark::Initialize (&argc, argv, detail::printBenchmarkHelp);
    if (argc > 1)
        return tessel::commandline::refuse (programName, std::string ("unknown argument ") + argv[1],
                                         detail::benchmarkUsage().c_str());
    return -1;
}
}
