// The micro-benchmarks' main: the library's runner behind our command-line conventions.

#include "bench/BenchmarkCommandLine.h"

int main (int argc, char** argv)
{
    if (const int exitCode = tessel::bench::readBenchmarkCommandLine (argc, argv, "zen_micro_bench"); exitCode >= 0)
        return exitCode;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
