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
// What stands in the database's place and is not a regular file (a FIFO, a link to a
// device or to nothing: opening or reading it could block or never end) is set aside
// before SQLite opens anything there. A database that is missing or empty while the library
// file holds a sequence above 0 (it was written beside one, so acts it does not hold are
// gone) counts as set aside too: the library is made again, and that is said. Such a
// database is made anew in place, and the connection that makes it (under its lock, so one
// only) is the one that says so; an empty file is not moved, as another instance may be
// making the database in it at that moment.
//
// SQLite in WAL mode: readers never wait for writers, and writers take turns by its own
// locking (a busy wait of at most `busyTimeoutMs`; the message thread's connection waits
// at most `messageThreadWaitMs` for another program, so that one that holds a transaction
// open, a stuck instance or a backup tool, never freezes a window: its act fails, with the
// reason, and is said; a turn of this program's own threads, which ends in moments, is
// waited for; and a worker that is asked to stop waits a moment at most, as the close that
// stops it waits for it). One connection per object, used by one thread at a time: the
// message thread, the library's writer and each worker open their own.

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
    // The database of the library file; nothing is opened until first used. A lock another
    // connection holds is waited for at most `waitMs`.
    LibraryActs (const juce::File& libraryFile, const TreeLimits& limits, int waitMs = busyTimeoutMs);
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
    // A save makes two commits: together they keep the message thread about half a second.
    static constexpr int messageThreadWaitMs = 500;
    // What a background thread waits once it is asked to stop; and what a connection waits
    // within `recentlyMs` of a wait that ran out.
    static constexpr int stoppedWaitMs = 250, againWaitMs = 50, recentlyMs = 2000;

private:
    struct Statement;
    bool open (juce::String& failure);
    void close();
    // What stands in the database's place when it is not a database to open: empty when it
    // is one, or when there is none and none is missed.
    juce::String unusableDatabase() const;
    // Moves the database aside (as "<library name> (refused).acts") for the reason given,
    // says so once, and has the library made again. False when it could not be moved.
    bool setAsideWhole (const juce::String& what, juce::String& failure);
    // Says that the database was made anew in place of one that was missing or empty
    // (`what`), and has the library made again.
    void madeAgain (const juce::String& what);
    juce::String describe (int code) const;
    static int waitForTurn (void* self, int count);
    // Whether this connection holds the write lock, and whether one of this process does.
    void noteHolding (bool now);
    bool heldInThisProcess() const;
    bool exec (const char* sql, juce::String& failure);
    // Opens the database when needed and begins the transaction.
    bool begin (const char* transaction, juce::String& failure);
    bool readCounters (Counters& counters, juce::String& failure);
    bool readRows (const char* sql, juce::int64 sequence, std::vector<LibraryAct>& acts, juce::String& failure);
    void setAside (const std::vector<std::pair<juce::int64, juce::String>>& refused);

    const juce::File libraryFile, database;
    const TreeLimits& limits;
    const int waitMs;
    double waitStarted = 0, waitRanOut = -1.0e9;
    int slept = 0;
    bool holding = false;
    sqlite3* db = nullptr;
    // Rows a read could not take, set aside once its transaction has ended.
    std::vector<std::pair<juce::int64, juce::String>> refusedRows;

    JUCE_DECLARE_NON_COPYABLE (LibraryActs)
};

// The sequence a library file holds (its root's "actsSequence"), read from the head of the
// file alone; 0 when it holds none or cannot be read.
juce::int64 storedActsSequence (const juce::File& libraryFile, const TreeLimits& limits);
}
