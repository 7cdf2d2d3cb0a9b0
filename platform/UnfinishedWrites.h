#pragma once

// The record of the temporary files that atomic writes make, so that a later start can
// remove what a crash left behind without looking anywhere else.
//
// An atomic write puts its content into a hidden sibling ".<name>.<process>.<n>.tmp" and
// renames it over the target. A crash between the two leaves the sibling. Before making a
// sibling, the writer appends its full path to this process's record
// ("<cache>/Tessel/Zentrova3/writes/<process>.list", one path a line). At start the
// records of processes that no longer run are read: each listed sibling still there is
// removed, then the record goes. The cost follows the number of writes the ended processes
// made, never the size of the folders they wrote into, and no folder is ever walked: patch
// folders are the user's choice and can be the whole home.
//
// Only a listed path whose name is a temporary sibling of that same process is removed
// (a record edited by hand cannot delete anything else), and only while that process is
// not running. Any thread may record; removal runs on whichever thread starts the program.

#include <juce_core/juce_core.h>

namespace tessel::platform
{
    // The folder holding the records.
    juce::File unfinishedWritesFolder();

    // Appends the temporary sibling's path to this process's record. A record that cannot
    // be written only means a crash's leftover would stay; the write itself goes on.
    void recordTemporaryFile (const juce::File& temporary);

    // Removes the listed temporaries of every ended process, and their records; returns
    // how many temporaries were removed.
    int removeTemporariesOfEndedWrites();
}
