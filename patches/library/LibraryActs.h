#pragma once

// What the instances of the instrument did to the patch library, kept in a database beside
// the library file, so that every instance takes in the others' acts instead of guessing
// them from two copies of the entries.
//
// An act is what one instance did to one patch path: saved it (a save, an edit, the new
// path of a rename or a move, with the entry as the library file stores it) or removed it
// (a delete, the old path of a rename, a check that found the file gone). The database
// keeps one row per path, its latest act, numbered by one sequence that every act
// increments, so "per path the latest act stands" is what the table holds. An instance
// takes in the rows after the last number it has seen, in order; nothing is removed that
// an instance did not remove.
//
// The library file (its format unchanged: a compressed tree "MD_LIB") holds the entries
// as they were at one number of the sequence, its root's "actsSequence". A start reads the
// file and takes in the rows after that number: that is the library. So the file may be
// written late, by any instance, or not at all before a close; an act is safe once its
// row is committed, which a save does before it returns. A file written at number 0 (a
// rescan that was stopped) takes in every row.
//
// Writing the file is a turn taken inside a write transaction, so that no older library
// ever replaces a newer one: a write at a number no higher than the file's in place is
// dropped. A rescan is not an act of its own paths: it replaces the whole library at once,
// as a snapshot under a number of its own, and the counter "snapshot" tells the other
// instances to read the file again before they write it.
//
// Rows are never deleted: they are the instances' own acts, a few per save. A row whose
// entry cannot be read (the database damaged in part) is set aside into the table
// "refused" and said once; a database that cannot be opened as one is moved aside whole.
//
// SQLite in WAL mode: readers never wait for writers, and writers take turns by its own
// locking (a busy wait of at most `busyTimeoutMs`). One connection per object, used by one
// thread at a time: the message thread, the library's writer and each worker open their
// own.

#include "model/CompressedTreeFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace tessel::upb
{
struct LibraryAct
{
    juce::int64 sequence = 0;
    juce::String path;
    juce::ValueTree entry;         // the entry saved; invalid for a removal
    bool waiting = false;          // a save the library file had no room for when it was made
    bool onlyIfSeen = false;       // a removal that gives way to any act on the path not yet
                                   // taken in (a check that found the file gone)
    bool pending = false;          // a save committed before its file is written: the file
                                   // says what it holds (the old one, where the save went no
                                   // further; none, where there was none)

    bool isRemoval() const noexcept { return ! entry.isValid(); }
};

class LibraryActs
{
public:
    // The database of the library file; nothing is opened until first used.
    LibraryActs (const juce::File& libraryFile, const TreeLimits& limits);
    ~LibraryActs();

    static juce::File databaseFor (const juce::File& libraryFile);

    struct Counters
    {
        juce::int64 last = 0;       // the number of the newest act (or rescan)
        juce::int64 snapshot = 0;   // the number of the newest rescan's library
    };

    // Failures carry a reason a musician can read ("the disk is full"); empty when none.
    struct Read
    {
        juce::String failure;
        Counters counters;
        std::vector<LibraryAct> acts;   // oldest first
        bool ok() const noexcept { return failure.isEmpty(); }
    };

    // The acts after `sequence`, and the counters, as of one moment. With `waitingToo`,
    // also the older saves still waiting for room in the library file.
    Read readAfter (juce::int64 sequence, bool waitingToo = false);
    // The paths of the saves waiting for room, oldest first.
    std::vector<juce::String> waitingSaves();
    Counters counters (juce::String* failure = nullptr);

    struct Commit
    {
        juce::String failure;
        Counters counters;                // after the commit
        std::vector<LibraryAct> foreign;  // with `readForeign`: the acts after `seen` made before these
        bool ok() const noexcept { return failure.isEmpty(); }
    };

    // Commits the acts, each under the next number, in one transaction; with `readForeign`
    // it first reads the acts made after `seen` (another instance's, not taken in yet),
    // under the same lock, so that afterwards nothing is unseen below the last number. A
    // removal marked `onlyIfSeen` is dropped where a row after `seen` names its path.
    Commit commit (const std::vector<LibraryAct>& acts, juce::int64 seen, bool readForeign);

    // Puts `content` in place as the library file at `sequence`, unless a library at that
    // number or later is there already, or the writer's library was made before the newest
    // snapshot (`builtFrom`). True when it was put in place; `failure` says why not when it
    // was a failure rather than a newer file.
    bool placeLibraryFile (const juce::File& file, const juce::MemoryBlock& content, juce::int64 sequence,
                           juce::int64 builtFrom, juce::String& failure);

    // A rescan's library. `build` gets the acts made since `since` (to lay over the scan)
    // and the number the file will hold, and returns the file's content. Complete: the
    // file becomes the snapshot every instance reads again. Otherwise (a stopped rescan)
    // the file holds number 0, so a start lays every act over it; `onlyWhereNone` keeps an
    // existing library file. Returns the number given to the rescan, or -1.
    enum class SnapshotKind { complete, stopped, stoppedKeepingFile };
    using SnapshotBuilder = std::function<juce::MemoryBlock (const std::vector<LibraryAct>& since, juce::int64 fileSequence)>;
    juce::int64 placeSnapshot (const juce::File& file, juce::int64 since, SnapshotKind kind, const SnapshotBuilder& build,
                               const std::vector<juce::String>& listedPaths, juce::String& failure);

    // Whatever was set aside since the last call (rows or a database that could not be
    // read), as sentences for the musician; each is said once.
    static juce::StringArray takeNotices();
    // Adds a sentence to those (and to the error stream).
    static void addNotice (const juce::String& text);
    // Whether this process set the library's database aside since the last call: its acts
    // are gone, so the library is to be made again from the patch folders.
    static bool takeSetAside (const juce::File& libraryFile);

    static constexpr int busyTimeoutMs = 10000;

private:
    struct Statement;
    bool open (juce::String& failure);
    void close();
    juce::String describe (int code) const;
    bool exec (const char* sql, juce::String& failure);
    // Opens the database when needed and begins the transaction.
    bool begin (const char* transaction, juce::String& failure);
    bool readCounters (Counters& counters, juce::String& failure);
    bool readRows (const char* sql, juce::int64 sequence, std::vector<LibraryAct>& acts, juce::String& failure);
    void setAside (const std::vector<std::pair<juce::int64, juce::String>>& refused);

    const juce::File libraryFile, database;
    const TreeLimits& limits;
    sqlite3* db = nullptr;
    // Rows a read could not take, set aside once its transaction has ended.
    std::vector<std::pair<juce::int64, juce::String>> refusedRows;

    JUCE_DECLARE_NON_COPYABLE (LibraryActs)
};

// The sequence a library file holds (its root's "actsSequence"), read from the head of the
// file alone; 0 when it holds none or cannot be read.
juce::int64 storedActsSequence (const juce::File& libraryFile, const TreeLimits& limits);
}
