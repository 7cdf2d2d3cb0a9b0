#pragma once

// The library file's content. The library is read back with its kind's limits, and a file
// over any of them reads as nothing: the browser would list no patch, and every start
// would scan every folder again. So the library writes only what that reader accepts (see
// FileBudget.h): its entries are flat trees, and one that does not fit is left out of the
// file and named on the standard error stream.

#include "patches/library/FileBudget.h"

#include <functional>
#include <vector>

namespace tessel::upb
{
    // Why an entry can never be stored in a library file, or an empty text when it can.
    juce::String libraryEntryProblem (const juce::ValueTree& entry, const TreeLimits& limits);

    // What a library file stores: the root's properties, and a copy of each entry without
    // "selected", in the given order, those that do not fit left out (and named). When the
    // file cannot hold them all, the entries marked in `claimFirst` (those the file held
    // already) take their room first, so a write never drops what is there for what is new.
    // With `shouldStop`, asked now and then, an invalid tree when it said so.
    juce::ValueTree libraryFileTree (const juce::ValueTree& root, const std::vector<juce::ValueTree>& entries,
                                     const std::vector<bool>& claimFirst, const TreeLimits& limits,
                                     const std::function<bool()>& shouldStop = {});

    // The same for a whole live library, in its order.
    juce::ValueTree libraryFileTree (const juce::ValueTree& library, const TreeLimits& limits);
}
