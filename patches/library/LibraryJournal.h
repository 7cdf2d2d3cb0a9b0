#pragma once

// What the library file does not hold yet, kept beside it so that nothing saved is lost.
//
// A save lists its patch in the library at once, but the library file (some 120,000
// entries when full) is written later, in the background, merged with what the other
// instances wrote, one writer at a time. Until then the change would live in memory only:
// an instance closed at once, a program killed, a writer kept waiting by another, or a
// full library followed by a restart would each lose it. So every change an instance
// makes to the entries is first written here, small and at once, as a record of the
// entries as the library file stores them. Every load, every look at what others wrote
// and every write of the library file folds in the records it has not taken in yet (an
// entry whose patch file is gone is passed over), and a writer whose library file holds
// what a record says removes the record. A record the file has no room for stays, so
// those saves come first when room is made, after a restart too.
//
// Records also carry removal marks: a writer that drops an entry whose patch file is
// still there (a rescan that no longer lists it) leaves a mark, so that an instance which
// still lists the entry reads its absence from the file as a removal made on purpose, not
// as a loss (see mergeLibraries). A writer that finds no other process using the library
// clears the marks: no instance is left that could still list what they name.
//
// Layout: the folder "<library file name>.pending" beside the library file, one file per
// record (a compressed tree file "LIBRARY_CHANGES" whose children are "Patch" entries or
// "Removed" marks with their "path", read with the library's limits), written atomically
// and named by the time it was made, the process and a count, so that names sort by age.
// Every process that has the library open holds a shared lock on the file "users" there.
//
// Threads: plain file work, safe on any thread; the callers choose (a save's record is
// written on the message thread: it is small, like the patch file written just before).

#include "model/CompressedTreeFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_set>
#include <vector>

namespace tessel::upb
{
struct LibraryRecord
{
    juce::String name;                        // its file's name: records sort by it, oldest first
    std::vector<juce::ValueTree> entries;     // entries saved or edited
    std::vector<juce::String> removed;        // paths removed on purpose while their file was there
};

class LibraryJournal
{
public:
    // The records of the library file; holds the "users" lock while it lives.
    LibraryJournal (const juce::File& libraryFile, const TreeLimits& limits);
    ~LibraryJournal();

    static juce::File folderFor (const juce::File& libraryFile);
    const juce::File& getFolder() const noexcept { return folder; }

    // Writes one record; returns its name, or an empty text when it could not be written
    // (one line on the error stream says why).
    juce::String write (const std::vector<juce::ValueTree>& entries, const std::vector<juce::String>& removed) const;

    // The names of the records there now, oldest first.
    std::vector<juce::String> names() const;
    // The records there now, oldest first, read whole; a record that cannot be read
    // (damaged, foreign) is passed over and left where it is.
    std::vector<LibraryRecord> read() const;
    void remove (const juce::String& name) const;

    // Whether another process has the library open. Only while holding the writers' lock
    // (every caller of this holds it, so two never ask at once).
    bool othersUseTheLibrary() const;

    // At most this many records are read at once (the oldest); the rest wait their turn.
    static constexpr size_t maxRecordsRead = 2048;

private:
    juce::File folder;
    const TreeLimits& limits;
    int usersDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (LibraryJournal)
};
}
