#pragma once

// What a long library job (rescan, collection import) needs from the worker it runs on:
// the stop request of its thread and a place to report progress (0 to 1). The progress
// alert of the interface wraps its own thread and progress value in one of these, so the
// library never depends on the interface.

#include <juce_core/juce_core.h>

#include <functional>

namespace tessel::upb
{
    class ScanProgress
    {
    public:
        explicit ScanProgress (juce::Thread& workerThread, std::function<void (double)> progressSink = {})
            : thread (workerThread), sink (std::move (progressSink)) {}

        bool shouldStop() const { return thread.threadShouldExit(); }
        void requestStop() { thread.signalThreadShouldExit(); }

        void setProgress (double proportion)
        {
            if (sink)
                sink (proportion);
        }

    private:
        juce::Thread& thread;
        std::function<void (double)> sink;
    };
}
