#pragma once

// A thread that runs one library job (the start's rebuild, the check of the entries'
// files) and hands it the thread's stop request as a ScanProgress.

#include "patches/library/ScanProgress.h"

#include <functional>

namespace tessel::upb
{
class LibraryJobThread : public juce::Thread
{
public:
    LibraryJobThread (const juce::String& name, std::function<void (ScanProgress&)> jobToRun)
        : juce::Thread (name), job (std::move (jobToRun)) {}

    void run() override
    {
        ScanProgress progress (*this);
        job (progress);
    }

private:
    std::function<void (ScanProgress&)> job;
};
}
