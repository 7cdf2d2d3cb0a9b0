#pragma once

// The library file's content. The library is read back with its kind's limits, and a file
// over any of them reads as nothing: the browser would list no patch, and every start
// would scan every folder again. So the library writes only what that reader accepts (see
// FileBudget.h): its entries are flat trees, and one that does not fit is left out of the
// file and named on the standard error stream.

#include "patches/library/FileBudget.h"

namespace tessel::upb
{
    // Why an entry can never be stored in a library file, or an empty text when it can.
    juce::String libraryEntryProblem (const juce::ValueTree& entry, const TreeLimits& limits);

    // What a library file stores for a live library: a copy of each entry without
    // "selected", those that do not fit left out (and named).
    juce::ValueTree libraryFileTree (const juce::ValueTree& library, const TreeLimits& limits);
}
