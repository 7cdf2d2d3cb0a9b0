#pragma once

// The command line of zen-bench:
//
//   zen-bench [--seconds S] [--scenario NAME] [--rate 44100|48000|96000] [--instructions]
//
// helpText() explains the options, the columns printed and the scenarios.

#include "bench/zen-bench/BenchScenarios.h"

#include <optional>
#include <string>
#include <vector>

namespace tessel::bench
{
struct Options
{
    double seconds = 10.0;
    bool secondsGiven = false;
    bool instructions = false;
    float onlyRate = 0.0f;   // 0: 48000, 44100 and 96000
    std::string scenario;    // empty: every scenario
    bool help = false;
};

// Parses argv (without the program's name); on a bad command line returns nothing and
// sets error to one line.
std::optional<Options> parseOptions (const std::vector<std::string>& arguments, const std::vector<Scenario>& scenarios,
                                     std::string& error);

std::string helpText (const std::vector<Scenario>& scenarios);
}
