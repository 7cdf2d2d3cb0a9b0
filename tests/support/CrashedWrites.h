#pragma once

// A write that a crash cut short: a child process starts an atomic write and ends just
// before the rename, as a crash would, so its temporary sibling stays behind where the
// real code put it and recorded it.

#include "platform/FileOperations.h"
#include "platform/UnfinishedWrites.h"

#include <sys/wait.h>
#include <unistd.h>

namespace tessel::test
{
    // The child's pid and the temporary it left (an empty file when none was recorded).
    struct CrashedWrite
    {
        int process = 0;
        juce::File temporary;
    };

    inline CrashedWrite crashDuringAtomicWrite (const juce::File& target, const juce::String& content = "<patch")
    {
        const auto child = ::fork();
        if (child == 0)
        {
            tessel::platform::replaceFileAtomically (target,
                                                     [&content] (juce::OutputStream& out) { return out.writeText (content, false, false, nullptr); },
                                                     [] { ::_exit (0); return false; });
            ::_exit (1);
        }
        ::waitpid (child, nullptr, 0);

        juce::StringArray lines;
        tessel::platform::unfinishedWritesFolder().getChildFile (juce::String (child) + ".list").readLines (lines);
        lines.removeEmptyStrings();
        return { static_cast<int> (child), lines.isEmpty() ? juce::File() : juce::File (lines[lines.size() - 1]) };
    }
}
