#pragma once

// The scenarios measured inside a process of their own, which the runner starts once per
// run (so each is a fresh process, as a host or a program is):
// - "plugin-scan": a host's scan of the built VST3 bundle through the framework's VST3
//   host, which writes the description it found into a file;
// - "plugin": a host loading that description: the first instance of the process (the
//   module's loading included), then a second one beside it;
// - "export": the editor of an instance with the full library, its browser's collection
//   panel exporting the 2,500-patch collection, until the file is on disk and no
//   progress alert shows;
// - "save": the same editor's browser saving the current sound as a new patch into the
//   user patch folder, until the library lists it or an alert says why it cannot;
// - "host": a real DAW's calls into the plug-in, in a home of its own (ArdourHost.h).
// Each prints its figures as lines "measure: <what> <wall s> <cpu s> [<note>]" (CPU of the
// whole process, all threads), and exits non-zero after a line "measure-failed: <why>".

#include <juce_core/juce_core.h>

namespace tessel::measure
{
int runInProcessScenario (const juce::String& scenario, const juce::StringArray& arguments);
}
