#pragma once

// What each thread of this process did over a stretch of time, read from the kernel's
// per-thread accounting (/proc/self/task): how often it went to sleep of its own accord
// (each is one wake-up: a timer tick, a message, a window event, a condition signalled),
// how often it was preempted, and its CPU time. A wake-up costs the same whatever the
// machine's load, so these counts compare across runs where percentages of a core do not.
// Linux only; elsewhere a snapshot is empty.

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace tessel::bench
{
struct ThreadCounters
{
    std::string name;
    long voluntary = 0, involuntary = 0;
    double cpuSeconds = 0.0;
};

// Thread id → counters, for every thread alive at the moment of the snapshot.
using ThreadSnapshot = std::map<int, ThreadCounters>;

inline ThreadSnapshot takeThreadSnapshot()
{
    ThreadSnapshot snapshot;
    const auto ticksPerSecond = 100.0;   // USER_HZ: the unit of utime and stime in /proc
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
    {
        const auto dir = entry.getFile();
        const int tid = dir.getFileName().getIntValue();
        ThreadCounters counters;
        counters.name = dir.getChildFile ("comm").loadFileAsString().trim().toStdString();

        juce::StringArray status;
        status.addLines (dir.getChildFile ("status").loadFileAsString());
        for (const auto& line : status)
        {
            if (line.startsWith ("voluntary_ctxt_switches:"))
                counters.voluntary = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            else if (line.startsWith ("nonvoluntary_ctxt_switches:"))
                counters.involuntary = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        }

        // Fields after the parenthesised name: state is the 3rd field, utime and stime the 14th and 15th.
        const auto stat = dir.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat, " ", "");
        if (fields.size() > 13)
            counters.cpuSeconds = (fields[12].getDoubleValue() + fields[13].getDoubleValue()) / ticksPerSecond;

        snapshot[tid] = counters;
    }
    return snapshot;
}

// One line per thread that did anything between the snapshots (threads that started in
// between count from zero): wake-ups and preemptions per second and CPU time in percent
// of one core. The sum of all threads' wake-ups per second is returned.
inline double describeThreadActivity (const ThreadSnapshot& before, const ThreadSnapshot& after, double seconds,
                                      juce::String& description)
{
    double totalWakeups = 0.0;
    for (const auto& [tid, now] : after)
    {
        ThreadCounters then;
        if (const auto found = before.find (tid); found != before.end())
            then = found->second;
        const auto wakeups = (double) (now.voluntary - then.voluntary) / seconds;
        const auto preempted = (double) (now.involuntary - then.involuntary) / seconds;
        const auto cpuPercent = 100.0 * (now.cpuSeconds - then.cpuSeconds) / seconds;
        totalWakeups += wakeups;
        if (wakeups > 0.0 || preempted > 0.0 || cpuPercent > 0.0)
            description << "  " << juce::String (now.name).paddedRight (' ', 16) << " tid " << tid << ": "
                        << juce::String (wakeups, 1) << " wake-ups/s, " << juce::String (preempted, 1)
                        << " preempted/s, " << juce::String (cpuPercent, 2) << " % cpu\n";
    }
    return totalWakeups;
}
}
