#pragma once

// The standalone program timed from outside, as a musician meets it: from launch until
// its window is mapped on an X display of the runner's own (the map event itself, never
// a guess), with the CPU time the process has used by then (/proc/<pid>/stat, all its
// threads); then its close button, until the window has left the screen and until the
// process has ended.

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tessel::measure
{
// An Xvfb server of its own (one 1920x1080 screen), for as long as the object lives.
class OwnDisplay
{
public:
    OwnDisplay();
    ~OwnDisplay();

    // ":N", or empty when no server could be started.
    const std::string& name() const noexcept { return displayName; }

    // Whether the server still runs (a display that cannot be opened: is it gone?).
    bool isRunning();

private:
    int pid = -1;
    bool ended = false;
    std::string displayName;
};

struct StartFigures
{
    double windowWall = 0, windowCpu = 0;   // launch to the window mapped
    std::optional<double> windowGone;       // close button to the window leaving the screen
    std::optional<double> closeWall;        // close button to the process's end
    juce::String failure;                   // why the window never showed, or the close never ended
};

// Starts the program with this process's environment on the display, its output into the
// log; waits at most patienceMs for each step.
StartFigures timeProgramStart (const juce::File& program, const std::string& display, const juce::File& log, int patienceMs);

// The CPU seconds (user and system, all threads) a running process has used; -1 when its
// record cannot be read.
double processCpuSeconds (int pid);

// A program started with its output (both streams) into the log and the variables added to
// this process's environment; descriptors other than the standard ones and the kept one
// are closed in it.
pid_t startProcess (const std::vector<std::string>& arguments, const juce::File& log, int keptDescriptor,
                    const std::vector<std::pair<std::string, std::string>>& environment);

// The exit status once the process has ended within the time, else nothing.
std::optional<int> waitForEnd (pid_t pid, int timeoutMs);

// Kills the process and waits for its end.
void endProcess (pid_t pid);
}
