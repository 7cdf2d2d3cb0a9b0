#pragma once

// The records of changes that earlier releases of the library kept beside the library file
// (the folder "<library name>.pending", one compressed tree "LIBRARY_CHANGES" per record,
// of "Patch" entries and "Removed" marks, named so that they sort by age). A library that
// starts takes them in once as acts (LibraryActs.h), every one of them however many there
// are, and the folder goes:
//   - an entry whose patch file is there becomes a save; a later record of a path
//     overrides an earlier one;
//   - removal marks are passed over: an earlier release wrote them from guesses, and a
//     patch file that is there is listed rather than lost;
//   - a record that cannot be read is moved aside, into "<library name>.pending (refused)",
//     and said once.
// Any thread; plain file work and one transaction.

#include "model/CompressedTreeFile.h"

#include <juce_core/juce_core.h>

namespace tessel::upb
{
class LibraryActs;

// False when the acts could not be committed: the records then stay for the next start.
bool takeInOldChangeRecords (const juce::File& libraryFile, LibraryActs& acts, const TreeLimits& limits);

juce::File oldChangeRecordsFolder (const juce::File& libraryFile);
}
