#include "patches/library/LibraryActs.h"
#include "patches/library/LibraryFile.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace tessel::upb
{
namespace
{
    constexpr const char* schema =
        "CREATE TABLE IF NOT EXISTS acts (seq INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, entry BLOB,"
        " waiting INTEGER NOT NULL DEFAULT 0, pending INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS refused (seq INTEGER, path TEXT, entry BLOB, waiting INTEGER, pending INTEGER);";

    // What was set aside, said once to whoever asks first (the browser shows it).
    struct Notices
    {
        std::mutex lock;
        std::vector<juce::String> pending;   // no leak-checked type: this outlives the framework
        std::set<juce::String> checkedDatabases;   // checked whole once per process
        std::set<juce::String> refusedRows;        // said once per process
        std::set<juce::String> setAside;           // library files whose database was set aside
        std::map<juce::String, int> holders;       // per database: connections of this process in a write turn
    };

    Notices& notices()
    {
        static auto* shared = new Notices();   // never destroyed: a late close still finds it
        return *shared;
    }


    bool isDamage (int code) noexcept
    {
        const int primary = code & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    }
}

// A prepared statement, finalised when it goes.
struct LibraryActs::Statement
{
    Statement (sqlite3* db, const char* sql) { code = sqlite3_prepare_v2 (db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize (handle); }

    bool ok() const noexcept { return code == SQLITE_OK; }
    int step() { return code = sqlite3_step (handle); }
    void reset() { sqlite3_reset (handle); sqlite3_clear_bindings (handle); }

    void bind (int index, juce::int64 value) { sqlite3_bind_int64 (handle, index, value); }
    void bind (int index, const juce::String& text) { sqlite3_bind_text (handle, index, text.toRawUTF8(), -1, SQLITE_TRANSIENT); }
    void bind (int index, const juce::MemoryBlock& data)
    {
        if (data.isEmpty())
            sqlite3_bind_null (handle, index);
        else
            sqlite3_bind_blob (handle, index, data.getData(), static_cast<int> (data.getSize()), SQLITE_TRANSIENT);
    }

    juce::int64 integer (int column) const { return sqlite3_column_int64 (handle, column); }
    juce::String text (int column) const
    {
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (sqlite3_column_text (handle, column)),
                                       sqlite3_column_bytes (handle, column));
    }
    juce::MemoryBlock blob (int column) const
    {
        const void* data = sqlite3_column_blob (handle, column);
        return data != nullptr ? juce::MemoryBlock (data, static_cast<size_t> (sqlite3_column_bytes (handle, column)))
                               : juce::MemoryBlock();
    }

    sqlite3_stmt* handle = nullptr;
    int code = SQLITE_OK;
};

juce::File LibraryActs::databaseFor (const juce::File& libraryFile)
{
    return libraryFile.getSiblingFile (libraryFile.getFileNameWithoutExtension() + ".acts");
}

LibraryActs::LibraryActs (const juce::File& file, const TreeLimits& treeLimits, int wait)
    : libraryFile (file), database (databaseFor (file)), limits (treeLimits), waitMs (wait)
{
}

LibraryActs::~LibraryActs()
{
    close();
}

void LibraryActs::close()
{
    noteHolding (false);
    if (db != nullptr)
        sqlite3_close_v2 (db);
    db = nullptr;
}

void LibraryActs::noteHolding (bool now)
{
    if (holding == now)
        return;
    holding = now;
    const std::lock_guard<std::mutex> lock (notices().lock);
    notices().holders[database.getFullPathName()] += now ? 1 : -1;
}

bool LibraryActs::heldInThisProcess() const
{
    const std::lock_guard<std::mutex> lock (notices().lock);
    const auto found = notices().holders.find (database.getFullPathName());
    return found != notices().holders.end() && found->second > 0;
}

juce::String LibraryActs::describe (int code) const
{
    const int system = db != nullptr ? sqlite3_system_errno (db) : 0;
    const juce::String why = system != 0 ? juce::String (std::strerror (system)) : juce::String();
    const auto folder = database.getParentDirectory().getFullPathName();

    // What the musician can act on, whatever step of the database met it first.
    struct statvfs disk {};
    const bool statted = ::statvfs (folder.toRawUTF8(), &disk) == 0;
    if ((code & 0xff) == SQLITE_FULL || system == ENOSPC || (statted && disk.f_bavail == 0))
        return "the disk is full";
    if (system == EROFS || system == EACCES || (statted && (disk.f_flag & ST_RDONLY) != 0)
        || ::access (folder.toRawUTF8(), W_OK) != 0)
        if ((code & 0xff) == SQLITE_CANTOPEN || (code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_IOERR)
            return "the folder " + folder + " cannot be written";

    switch (code & 0xff)
    {
        case SQLITE_FULL:     return "the disk is full";
        case SQLITE_READONLY: return "the folder " + folder + " cannot be written";
        case SQLITE_CANTOPEN: return "the file " + database.getFullPathName() + " cannot be opened"
                                     + (why.isNotEmpty() ? " (" + why + ")" : juce::String());
        case SQLITE_BUSY:
        case SQLITE_LOCKED:   return "another program kept the patch library busy";
        case SQLITE_IOERR:    return "the disk could not be written" + (why.isNotEmpty() ? " (" + why + ")" : juce::String());
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:   return "the file " + database.getFullPathName() + " is damaged";
        default:              break;
    }
    return db != nullptr ? juce::String (sqlite3_errmsg (db)) : juce::String (sqlite3_errstr (code));
}

int LibraryActs::waitForTurn (void* self, int count)
{
    // A turn of another connection of this program ends in moments (none waits for
    // anything while it holds one): it is waited for as ever, up to the connection's own
    // wait in sleeps, as SQLite's own busy timeout counts. Another program's is waited for
    // at most the connection's wait by the clock; a thread asked to stop waits no longer
    // than a moment for it, since whoever stops it (the message thread, as an instance
    // closes) waits for it; and right after the message thread's wait ran out, it waits
    // only a moment again (the commits of one operation, one after the other, would add up).
    auto& acts = *static_cast<LibraryActs*> (self);
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (count == 0)
    {
        acts.waitStarted = now;
        acts.slept = 0;
    }
    const bool ours = acts.heldInThisProcess();
    const bool messageThread = acts.waitMs < busyTimeoutMs;
    auto limit = ours ? juce::jmax (acts.waitMs, busyTimeoutMs) : acts.waitMs;
    if (! ours && juce::Thread::currentThreadShouldExit())
        limit = juce::jmin (limit, stoppedWaitMs);
    if (! ours && messageThread && now - acts.waitRanOut < recentlyMs)
        limit = juce::jmin (limit, againWaitMs);
    const auto waited = ! ours && messageThread ? static_cast<int> (now - acts.waitStarted) : acts.slept;
    if (waited >= limit)
    {
        if (! ours)
            acts.waitRanOut = now;
        return 0;
    }
    const int pause = juce::jlimit (1, 10, juce::jmin (count + 1, limit - waited));
    juce::Thread::sleep (pause);
    acts.slept += pause;
    return 1;
}

bool LibraryActs::exec (const char* sql, juce::String& failure)
{
    const int code = sqlite3_exec (db, sql, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK && std::strcmp (sql, "BEGIN IMMEDIATE;") == 0)
        noteHolding (true);   // until the commit has ended, or a rollback (its hook)
    if (code == SQLITE_OK && std::strcmp (sql, "COMMIT;") == 0)
        noteHolding (false);
    if (code == SQLITE_OK)
        return true;
    failure = describe (code);
    return false;
}

juce::String LibraryActs::unusableDatabase() const
{
    // Asked of the name, never of the file's content: a FIFO or a device is not opened.
    const auto path = database.getFullPathName();
    struct stat found {};
    if (::lstat (path.toRawUTF8(), &found) != 0)
        return {};

    juce::String link;
    if (S_ISLNK (found.st_mode))
    {
        char target[PATH_MAX] {};
        const auto length = ::readlink (path.toRawUTF8(), target, sizeof (target) - 1);
        link = "a link to " + (length > 0 ? juce::String::fromUTF8 (target, static_cast<int> (length)) : juce::String ("nothing"));
        if (::stat (path.toRawUTF8(), &found) != 0)
            return "is not a regular file but " + link + ", which is not there";
    }
    if (S_ISREG (found.st_mode))
        return {};
    const char* kind = S_ISFIFO (found.st_mode)                              ? "a FIFO"
                     : S_ISCHR (found.st_mode) || S_ISBLK (found.st_mode)   ? "a device"
                     : S_ISDIR (found.st_mode)                               ? "a folder"
                     : S_ISSOCK (found.st_mode)                              ? "a socket"
                                                                             : "no file";
    return "is not a regular file but " + (link.isNotEmpty() ? link + " (" + kind + ")" : juce::String (kind));
}

bool LibraryActs::setAsideWhole (const juce::String& what, juce::String& failure)
{
    // Renamed, never opened or copied (a FIFO or a device may be what is there).
    const auto aside = database.getSiblingFile (libraryFile.getFileNameWithoutExtension() + " (refused).acts");
    if (struct stat older {}; ::lstat (aside.getFullPathName().toRawUTF8(), &older) == 0 && ! S_ISDIR (older.st_mode))
        ::unlink (aside.getFullPathName().toRawUTF8());   // one set aside before
    const bool movedHere = ::rename (database.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
    const bool movedFirst = ! movedHere && errno == ENOENT;   // by another connection
    if (! movedHere && ! movedFirst)
    {
        failure = "the file " + database.getFullPathName() + " " + what + ", and it could not be set aside ("
                + juce::String (std::strerror (errno)) + ")";
        return false;
    }
    for (const auto* suffix : { "-wal", "-shm" })
        database.getSiblingFile (database.getFileName() + suffix).deleteFile();
    const auto text = "The patch library's record of changes \"" + database.getFullPathName() + "\" " + what
                    + "; it was set aside as \"" + aside.getFullPathName() + "\", and the library is made again from the "
                      "patch folders.";
    {
        const std::lock_guard<std::mutex> lock (notices().lock);
        notices().setAside.insert (libraryFile.getFullPathName());
        const auto& pending = notices().pending;
        if (movedFirst && std::find (pending.begin(), pending.end(), text) != pending.end())
            return true;   // said already, by the connection of this process that moved it
    }
    addNotice (text);
    return true;
}

bool LibraryActs::open (juce::String& failure)
{
    if (db != nullptr)
        return true;

    if (const auto made = platform::createFolderIfMissing (database.getParentDirectory()); made.failed())
    {
        failure = made.getErrorMessage();
        return false;
    }

    // What is in the database's place, before SQLite opens it: what is not a regular file
    // is set aside unopened. A missing or empty database is made anew below; where the
    // library file was written beside one, the acts it held are gone, which the connection
    // that makes it says (under the database's lock, so once, whoever comes first).
    bool setAside = false;
    if (const auto what = unusableDatabase(); what.isNotEmpty())
    {
        if (! setAsideWhole (what, failure))
            return false;
        setAside = true;
    }
    juce::String wasEmpty;
    {
        struct stat found {};
        if (::stat (database.getFullPathName().toRawUTF8(), &found) != 0)
            wasEmpty = "was missing";
        else if (found.st_size == 0)
            wasEmpty = "was empty";
    }

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        int code = sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &db,
                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (code == SQLITE_OK)
        {
            sqlite3_busy_handler (db, waitForTurn, this);
            sqlite3_rollback_hook (db, [] (void* self) { static_cast<LibraryActs*> (self)->noteHolding (false); }, this);
            sqlite3_extended_result_codes (db, 1);
            code = sqlite3_exec (db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
        }

        // Checked whole once per process: a damaged database is set aside before any of it
        // is trusted.
        bool check = false;
        {
            const std::lock_guard<std::mutex> lock (notices().lock);
            check = notices().checkedDatabases.insert (database.getFullPathName()).second;
        }
        if (code == SQLITE_OK && check)
        {
            Statement quickCheck (db, "PRAGMA quick_check;");
            code = quickCheck.code;
            if (code == SQLITE_OK)
                code = quickCheck.step() == SQLITE_ROW && quickCheck.text (0) == "ok" ? SQLITE_OK : quickCheck.code;
            if (code == SQLITE_ROW || code == SQLITE_DONE)
                code = SQLITE_CORRUPT;   // it named what is wrong
        }

        if (code == SQLITE_OK)
        {
            // A new database starts its numbers after those the library file holds (a
            // database set aside, or deleted, must not number acts the file already holds).
            juce::String reason;
            bool madeNow = false;
            if (exec ("BEGIN IMMEDIATE;", reason))
            {
                Statement tables (db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'counters';");
                madeNow = tables.ok() && tables.step() == SQLITE_ROW && tables.integer (0) == 0;
            }
            if (reason.isEmpty() && exec (schema, reason))
            {
                const auto fileSequence = storedActsSequence (libraryFile, limits);
                Statement counters (db, "INSERT OR IGNORE INTO counters VALUES ('last', ?), ('snapshot', 0);");
                if (counters.ok())
                {
                    counters.bind (1, fileSequence);
                    counters.step();
                }
                if (counters.code == SQLITE_DONE && exec ("COMMIT;", reason))
                {
                    if (madeNow && ! setAside && fileSequence > 0)
                        madeAgain (wasEmpty.isNotEmpty() ? wasEmpty : juce::String ("held nothing"));
                    failure.clear();   // what the first attempt met is set aside
                    return true;
                }
                if (reason.isEmpty())
                    reason = describe (counters.code);
            }
            code = sqlite3_extended_errcode (db);
            sqlite3_exec (db, "ROLLBACK;", nullptr, nullptr, nullptr);
            failure = reason;
        }
        else
        {
            failure = describe (code);
        }

        close();
        if (! isDamage (code) || attempt > 0)
            return false;

        // Set aside whole, as a settings file that cannot be read is, and begin anew.
        if (! setAsideWhole ("is damaged", failure))
            return false;
        setAside = true;
    }
    return false;
}

void LibraryActs::madeAgain (const juce::String& what)
{
    // Nothing to move aside (no file, or one with nothing in it that this connection has
    // just made the database in): the acts it held are gone all the same.
    {
        const std::lock_guard<std::mutex> lock (notices().lock);
        notices().setAside.insert (libraryFile.getFullPathName());
    }
    addNotice ("The patch library's record of changes \"" + database.getFullPathName() + "\" " + what
               + ", though the library file was written beside it; the library is made again from the patch folders.");
}

bool LibraryActs::begin (const char* transaction, juce::String& failure)
{
    refusedRows.clear();
    return open (failure) && exec (transaction, failure);
}

bool LibraryActs::readCounters (Counters& counters, juce::String& failure)
{
    Statement read (db, "SELECT name, value FROM counters;");
    if (! read.ok())
    {
        failure = describe (read.code);
        return false;
    }
    while (read.step() == SQLITE_ROW)
    {
        const auto name = read.text (0);
        const auto value = read.integer (1);
        if (name == "last")          counters.last = value;
        else if (name == "snapshot") counters.snapshot = value;
    }
    if (read.code != SQLITE_DONE)
    {
        failure = describe (read.code);
        return false;
    }
    return true;
}

bool LibraryActs::readRows (const char* sql, juce::int64 sequence, std::vector<LibraryAct>& acts, juce::String& failure)
{
    Statement read (db, sql);
    if (! read.ok())
    {
        failure = describe (read.code);
        return false;
    }
    read.bind (1, sequence);

    while (read.step() == SQLITE_ROW)
    {
        LibraryAct act;
        act.sequence = read.integer (0);
        act.path = read.text (1);
        act.waiting = read.integer (3) != 0;
        act.pending = read.integer (4) != 0;
        if (const auto data = read.blob (2); ! data.isEmpty())
        {
            // An entry as the library file stores it, for this path, or nothing at all.
            act.entry = loadGzippedValueTree (data, limits);
            if (! act.entry.hasType (ids::libraryEntry) || act.entry[ids::path].toString() != act.path
                || libraryEntryProblem (act.entry, limits).isNotEmpty())
            {
                refusedRows.emplace_back (act.sequence, act.path);   // set aside once the read has ended
                continue;
            }
        }
        if (juce::File::isAbsolutePath (act.path))
            acts.push_back (std::move (act));
    }
    if (read.code != SQLITE_DONE)
    {
        failure = describe (read.code);
        return false;
    }
    return true;
}

void LibraryActs::setAside (const std::vector<std::pair<juce::int64, juce::String>>& refused)
{
    // A transaction of its own, after the read that found them: moved to "refused", so that
    // they are said once and never read again. Where they cannot be moved (a database that
    // cannot be written) they are passed over, and said once in this process.
    std::vector<juce::int64> said;
    {
        const std::lock_guard<std::mutex> lock (notices().lock);
        for (const auto& [sequence, path] : refused)
            if (notices().refusedRows.insert (database.getFullPathName() + "#" + juce::String (sequence)).second)
                said.push_back (sequence);
    }

    juce::String failure;
    if (exec ("BEGIN IMMEDIATE;", failure))
    {
        Statement copy (db, "INSERT INTO refused SELECT seq, path, entry, waiting, pending FROM acts WHERE seq = ?;");
        Statement remove (db, "DELETE FROM acts WHERE seq = ?;");
        bool moved = copy.ok() && remove.ok();
        for (size_t i = 0; moved && i < refused.size(); ++i)
        {
            copy.bind (1, refused[i].first);
            remove.bind (1, refused[i].first);
            moved = copy.step() == SQLITE_DONE && remove.step() == SQLITE_DONE;
            copy.reset();
            remove.reset();
        }
        if (! moved || ! exec ("COMMIT;", failure))
            sqlite3_exec (db, "ROLLBACK;", nullptr, nullptr, nullptr);
    }

    if (! said.empty())
        addNotice (juce::String (static_cast<int> (said.size()))
                   + (said.size() == 1 ? " change of the patch library could not be read and was set aside"
                                       : " changes of the patch library could not be read and were set aside")
                   + " (in \"" + database.getFullPathName() + "\"). Refresh Patches lists every patch file again.");
}

LibraryActs::Read LibraryActs::readAfter (juce::int64 sequence, bool waitingToo)
{
    Read result;
    if (! begin ("BEGIN;", result.failure))
        return result;
    const bool read = readCounters (result.counters, result.failure)
                   && readRows (waitingToo ? "SELECT seq, path, entry, waiting, pending FROM acts WHERE seq > ?1"
                                             " OR (waiting = 1 AND entry IS NOT NULL) ORDER BY seq;"
                                           : "SELECT seq, path, entry, waiting, pending FROM acts WHERE seq > ?1 ORDER BY seq;",
                                sequence, result.acts, result.failure);
    sqlite3_exec (db, read ? "COMMIT;" : "ROLLBACK;", nullptr, nullptr, nullptr);
    if (! read)
        result.acts.clear();
    if (! refusedRows.empty())
        setAside (std::exchange (refusedRows, {}));
    return result;
}

std::vector<juce::String> LibraryActs::waitingSaves()
{
    std::vector<juce::String> paths;
    juce::String failure;
    if (! open (failure))
        return paths;
    Statement read (db, "SELECT path FROM acts WHERE waiting = 1 AND entry IS NOT NULL ORDER BY seq;");
    while (read.ok() && read.step() == SQLITE_ROW)
        paths.push_back (read.text (0));
    return paths;
}

LibraryActs::Counters LibraryActs::counters (juce::String* failure)
{
    Counters result;
    juce::String reason;
    if (open (reason))
        readCounters (result, reason);
    if (failure != nullptr)
        *failure = reason;
    return result;
}

namespace
{
    bool setCounter (sqlite3* db, const char* name, juce::int64 value)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2 (db, "UPDATE counters SET value = ?2 WHERE name = ?1;", -1, &statement, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_text (statement, 1, name, -1, SQLITE_STATIC);
        sqlite3_bind_int64 (statement, 2, value);
        const bool done = sqlite3_step (statement) == SQLITE_DONE;
        sqlite3_finalize (statement);
        return done;
    }
}

LibraryActs::Commit LibraryActs::commit (const std::vector<LibraryAct>& acts, juce::int64 seen, bool readForeign)
{
    Commit result;
    if (! begin ("BEGIN IMMEDIATE;", result.failure))
        return result;

    const auto fail = [this, &result] (int code)
    {
        if (result.failure.isEmpty())
            result.failure = describe (code);
        sqlite3_exec (db, "ROLLBACK;", nullptr, nullptr, nullptr);
        result.foreign.clear();
        return result;
    };

    if (! readCounters (result.counters, result.failure))
        return fail (sqlite3_extended_errcode (db));
    if (readForeign
        && ! readRows ("SELECT seq, path, entry, waiting, pending FROM acts WHERE seq > ?1 ORDER BY seq;", seen, result.foreign,
                       result.failure))
        return fail (sqlite3_extended_errcode (db));

    Statement latest (db, "SELECT seq FROM acts WHERE path = ?;");
    Statement write (db, "INSERT OR REPLACE INTO acts (seq, path, entry, waiting, pending) VALUES (?, ?, ?, ?, ?);");
    if (! latest.ok() || ! write.ok())
        return fail (latest.ok() ? write.code : latest.code);

    auto last = result.counters.last;
    for (const auto& act : acts)
    {
        if (act.isRemoval() && act.onlyIfSeen)
        {
            latest.bind (1, act.path);
            const bool newer = latest.step() == SQLITE_ROW && latest.integer (0) > seen;
            latest.reset();
            if (newer)
                continue;   // another instance acted on the path since: its act stands
        }

        juce::MemoryBlock entry;
        if (! act.isRemoval())
        {
            auto stored = act.entry.createCopy();
            stored.removeProperty (ids::selected, nullptr);
            entry = encodeGzippedValueTree (stored);
        }
        write.bind (1, ++last);
        write.bind (2, act.path);
        write.bind (3, entry);
        write.bind (4, static_cast<juce::int64> (act.waiting ? 1 : 0));
        write.bind (5, static_cast<juce::int64> (act.pending && ! act.isRemoval() ? 1 : 0));
        if (write.step() != SQLITE_DONE)
            return fail (write.code);
        write.reset();
    }

    if (! setCounter (db, "last", last))
        return fail (sqlite3_extended_errcode (db));
    if (! exec ("COMMIT;", result.failure))
        return fail (sqlite3_extended_errcode (db));
    result.counters.last = last;
    if (! refusedRows.empty())
        setAside (std::exchange (refusedRows, {}));
    return result;
}

bool LibraryActs::placeLibraryFile (const juce::File& file, const juce::MemoryBlock& content, juce::int64 sequence,
                                    juce::int64 builtFrom, juce::String& failure)
{
    if (! open (failure))
        return false;

    // The turn: the file is renamed into place inside the write transaction, after the
    // check that nothing newer is there.
    bool inTurn = false;
    const bool placed = platform::replaceFileAtomically (file,
        [&content] (juce::OutputStream& out) { return out.write (content.getData(), content.getSize()); },
        [&]
        {
            if (! exec ("BEGIN IMMEDIATE;", failure))
                return false;
            inTurn = true;
            Counters now;
            if (! readCounters (now, failure))
                return false;
            // Every writer renames its file in place inside this lock, so the number the file
            // in place holds is the newest written (a file put back by something else holds
            // an older one, or none, and is replaced).
            if (builtFrom < now.snapshot || (file.existsAsFile() && sequence <= storedActsSequence (file, limits)))
                return false;   // a newer library is there, or a rescan this copy has not taken in
            return sequence <= now.last || setCounter (db, "last", sequence);
        });

    if (inTurn)
    {
        if (placed && exec ("COMMIT;", failure))
            return true;
        sqlite3_exec (db, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    return false;
}

juce::int64 LibraryActs::placeSnapshot (const juce::File& file, juce::int64 since, SnapshotKind kind,
                                        const SnapshotBuilder& build, const std::vector<juce::String>& listedPaths,
                                        juce::String& failure)
{
    if (! open (failure))
        return -1;

    // Built outside the lock while acts keep coming (a large library takes seconds to
    // encode); a few tries, then built inside it, so that it ends however busy the others are.
    constexpr int tries = 3;
    for (int attempt = 0; attempt <= tries; ++attempt)
    {
        const bool locked = attempt == tries;
        if (locked && ! exec ("BEGIN IMMEDIATE;", failure))
            return -1;
        const auto abandon = [this, locked]
        {
            if (locked)
                sqlite3_exec (db, "ROLLBACK;", nullptr, nullptr, nullptr);
            return juce::int64 (-1);
        };

        Read read;
        if (locked)
        {
            if (! readCounters (read.counters, read.failure)
                || ! readRows ("SELECT seq, path, entry, waiting, pending FROM acts WHERE seq > ?1 ORDER BY seq;", since, read.acts,
                               read.failure))
            {
                failure = read.failure;
                return abandon();
            }
        }
        else
        {
            read = readAfter (since);
            if (! read.ok())
            {
                failure = read.failure;
                return -1;
            }
        }

        const auto number = read.counters.last + 1;
        const auto content = build (read.acts, kind == SnapshotKind::complete ? number : 0);
        since = read.counters.last;
        if (content.isEmpty())
            return abandon();

        bool inTurn = locked;
        bool stale = false;
        const bool placed = platform::replaceFileAtomically (file,
            [&content] (juce::OutputStream& out) { return out.write (content.getData(), content.getSize()); },
            [&]
            {
                if (! inTurn)
                {
                    if (! exec ("BEGIN IMMEDIATE;", failure))
                        return false;
                    inTurn = true;
                }
                Counters now;
                if (! readCounters (now, failure))
                    return false;
                if (now.last != read.counters.last)
                {
                    stale = true;   // acts came meanwhile: they go over the scan first
                    return false;
                }
                if (kind == SnapshotKind::stoppedKeepingFile && file.existsAsFile())
                    return false;
                return setCounter (db, "last", number)
                    && (kind == SnapshotKind::stoppedKeepingFile || setCounter (db, "snapshot", number));
            });

        if (placed)
        {
            // The saves that waited for room and are listed now wait no more.
            Statement listed (db, "UPDATE acts SET waiting = 0 WHERE path = ? AND waiting = 1;");
            for (const auto& path : listedPaths)
            {
                if (! listed.ok())
                    break;
                listed.bind (1, path);
                listed.step();
                listed.reset();
            }
            if (exec ("COMMIT;", failure))
            {
                if (! refusedRows.empty())
                    setAside (std::exchange (refusedRows, {}));
                return number;
            }
        }
        if (inTurn)
            sqlite3_exec (db, "ROLLBACK;", nullptr, nullptr, nullptr);
        if (! stale || locked)
        {
            if (failure.isEmpty() && ! (kind == SnapshotKind::stoppedKeepingFile && file.existsAsFile()))
                failure = "the library file " + file.getFullPathName() + " could not be written";
            return -1;
        }
    }
    return -1;
}

void LibraryActs::addNotice (const juce::String& text)
{
    std::fprintf (stderr, "Zentrova3: %s\n", text.replace ("\n", " ").toRawUTF8());
    const std::lock_guard<std::mutex> lock (notices().lock);
    notices().pending.push_back (text);
}

bool LibraryActs::takeSetAside (const juce::File& libraryFile)
{
    const std::lock_guard<std::mutex> lock (notices().lock);
    return notices().setAside.erase (libraryFile.getFullPathName()) > 0;
}

juce::StringArray LibraryActs::takeNotices()
{
    std::vector<juce::String> taken;
    {
        const std::lock_guard<std::mutex> lock (notices().lock);
        taken = std::exchange (notices().pending, {});
    }
    juce::StringArray sentences;
    for (auto& text : taken)
        sentences.add (std::move (text));
    return sentences;
}

juce::int64 storedActsSequence (const juce::File& libraryFile, const TreeLimits& limits)
{
    const auto value = readLibraryRootProperties (libraryFile, limits)[actsSequenceProperty];
    return value.isVoid() ? 0 : static_cast<juce::int64> (value);
}
}
