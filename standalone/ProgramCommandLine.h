#pragma once

// The program's command line, answered as our other programs answer theirs: --help (or -h)
// prints the usage on the standard output and ends with 0; any other argument prints what
// is wrong and the usage line on the standard error stream and ends with 2. Either happens
// before a window, a device or a file is touched, so it needs no display.

#include <juce_core/juce_core.h>

#include <optional>

namespace tessel
{
extern const char* const standaloneHelp;

// The exit code to end with at once, or nothing when the program should start.
std::optional<int> answerCommandLine (const juce::StringArray& arguments);
}
