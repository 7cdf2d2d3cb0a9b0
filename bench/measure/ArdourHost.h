#pragma once

// A real DAW's calls into the plug-in, timed as the musician meets them: Ardour 7 (Debian's)
// driven headless by its Lua session tool on its dummy audio backend, in a fresh home with
// the factory bank and the given VST3 bundle (scanned by Ardour's own scanner first, as
// Ardour loads only scanned plug-ins), with N instrument tracks each holding an instance
// whose window is never opened, and a virtual keyboard connected to every track's MIDI input.
// Programs 0 and 2 hold a factory patch each.
//
// Timed inside Ardour (its monotonic clock, around the call alone), each 20 ms after a MIDI
// program change went into the tracks' inputs:
//   host-first-save-xN   the first save of the freshly made session;
//   host-save-xN         a save, in rounds that first bring every track back to the other
//                        patch through Ardour's list of programs and wait until it plays;
//   host-activate-xN     a new buffer size, in such rounds: Ardour deactivates and activates
//                        every instance again (setActive, prepareToPlay) before it returns.
// Ardour 7.3 hands a VST3 instrument every MIDI program change as program 0, so that is the
// one sent. Each call that does not return within a minute is a hang: Ardour is ended and
// the run fails ("measure-failed: "), as it does when Ardour or the plug-in did not come up.

#include <juce_core/juce_core.h>

namespace tessel::measure
{
// arguments: the number of instances, the bundle, and "keep" to keep the home.
int timeHostCalls (const juce::StringArray& arguments);
}
