// The library file's writes and reads of what other instances wrote (see LibrarySync.h).
//
// A save on the message thread costs the record of its changes (LibraryRecords.cpp) and a
// copy of the library; the writer's thread waits for the writers' lock, merges the copy
// (and the records it lacks) with the file as it is then, writes it, and hands back what
// the file held that the library lacks. One copy waits at most: a newer one replaces it.
// A read for adoptChangesFromFile waits the same way. Every write and every read of the
// base takes fileWriteLock, after the writers' lock; the tree is only touched on the
// message thread. A store that closes drops the copy still waiting and stops a wait for
// the writers' lock: its records keep what the copy held.

#include "patches/library/LibraryFile.h"
#include "patches/library/LibraryStore.h"
#include "patches/library/ScanResult.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/FileOperations.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace tessel::upb
{
namespace
{
    // The file as it is now, when it is not what the base says: invalid otherwise, and
    // when it cannot be read (a damaged or missing file takes nothing away).
    juce::ValueTree fileIfChanged (const juce::File& file, const LibraryBase& base, const TreeLimits& limits,
                                   FileIdentity& identity)
    {
        identity = FileIdentity::of (file);
        if (! identity.exists() || identity == base.file)
            return {};
        const auto content = readLibraryFileContent (file, limits, identity);
        return loadGzippedValueTree (content, limits);
    }

    class WriterThread : public juce::Thread
    {
    public:
        WriterThread (std::function<void (juce::Thread&)> loop) : juce::Thread ("Zentrova3 library writer"), body (std::move (loop)) {}
        void run() override { body (*this); }

    private:
        std::function<void (juce::Thread&)> body;
    };
}

void LibraryStore::markIncomplete (juce::ValueTree& root)
{
    // No folder summary reads so, so the next start finds the library out of date.
    root.setProperty (scanning::watchedFolderProperty, "incomplete", nullptr);
}

juce::ValueTree LibraryStore::rootForWriting() const
{
    // While the library is still being made whole, a file written now lacks what the scan
    // has not reached: marked so, it is rebuilt at the next start should this one end first.
    juce::ValueTree root (tree.getType());
    root.copyPropertiesFrom (tree, nullptr);
    if (rebuildPending.load())
        markIncomplete (root);
    return root;
}

bool LibraryStore::saveNow()
{
    const auto outcome = writeMerged (tree, rootForWriting(), libraryVersion.load());
    if (outcome.written)
        changedSinceRecord.clear();   // the file holds them
    applyForeignChanges (outcome, true);
    return outcome.written;
}

void LibraryStore::saveInBackground()
{
    // The changes are safe beside the library before any write is asked for.
    recordPendingChanges();

    // What is not read yet would be written as missing: the save waits for the load.
    if (loadPending.load())
    {
        saveWhenLoaded = true;
        return;
    }
    if (file == juce::File())
        return;

    auto copy = tree.createCopy();
    auto root = rootForWriting();
    {
        const std::lock_guard<std::mutex> lock (writerLock);
        pendingCopy = std::move (copy);
        pendingRoot = std::move (root);
        pendingVersion = libraryVersion.load();
    }
    startWriter();
    writerWake.notify_all();
}

void LibraryStore::adoptChangesFromFile()
{
    if (file == juce::File() || loadPending.load())
        return;   // a load reads the file as it is anyway
    {
        const std::lock_guard<std::mutex> lock (writerLock);
        pendingRead = true;
    }
    startWriter();
    writerWake.notify_all();
}

bool LibraryStore::fileHolds (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (fileWriteLock);
    return base.find (path) != nullptr;
}

bool LibraryStore::isWriting() const
{
    const std::lock_guard<std::mutex> lock (writerLock);
    return pendingCopy.isValid() || pendingRead || writerBusy;
}

void LibraryStore::startWriter()
{
    const std::lock_guard<std::mutex> lock (writerLock);
    if (writerThread != nullptr || writerStopping)
        return;
    writerThread = std::make_unique<WriterThread> ([this] (juce::Thread& thread) { writerLoop (thread); });
    writerThread->startThread();
}

void LibraryStore::writerLoop (juce::Thread&)
{
    for (;;)
    {
        juce::ValueTree copy, root;
        juce::int64 version = -1;
        {
            std::unique_lock<std::mutex> lock (writerLock);
            writerBusy = false;
            writerWake.wait (lock, [this] { return pendingCopy.isValid() || pendingRead || writerStopping; });
            if (writerStopping)
                return;   // what was waiting is in the records
            copy = std::move (pendingCopy);
            root = std::move (pendingRoot);
            pendingCopy = {};
            pendingRoot = {};
            version = pendingVersion;
            pendingRead = false;   // a write reads the file too
            writerBusy = true;
        }

        if (copy.isValid())
        {
            postForeignChanges (std::make_shared<WriteOutcome> (writeMerged (copy, root, version)));
            continue;
        }

        // The records first: a removal read from the file stands where a mark says so.
        auto records = std::make_shared<std::vector<LibraryRecord>> (untakenRecords());
        FileIdentity readFrom, identity;
        juce::ValueTree theirs;
        {
            const std::lock_guard<std::mutex> lock (fileWriteLock);
            readFrom = base.file;
            theirs = fileIfChanged (file, base, limits, identity);
        }
        const bool recordsToTake = std::any_of (records->begin(), records->end(),
                                                [] (const LibraryRecord& record) { return ! record.entries.empty(); });
        if (! theirs.isValid() && ! recordsToTake)
            continue;

        juce::ValueTree rootToTake;
        auto changes = std::make_shared<std::vector<ForeignChange>>();
        if (theirs.isValid())
            *changes = changesSinceBase (theirs, rootToTake, *records);
        juce::MessageManager::callAsync ([token = self, changes, rootToTake, readFrom, identity, records, read = theirs.isValid()]
        {
            if (auto* store = *token)
            {
                if (read)
                    store->applyChangesRead (*changes, rootToTake, readFrom, identity);
                store->takeInRecordsAndSave (*records);
            }
        });
    }
}

void LibraryStore::stopWriter()
{
    // A copy still waiting is not written: the records hold its changes (the store records
    // what is pending before it stops), and the next write or start folds them in. A write
    // under way ends at its next step, or finishes when it is past the last.
    closing = true;
    std::unique_ptr<juce::Thread> thread;
    {
        const std::lock_guard<std::mutex> lock (writerLock);
        writerStopping = true;
        pendingRead = false;
        pendingCopy = {};
        pendingRoot = {};
        thread = std::move (writerThread);
    }
    writerWake.notify_all();
    if (thread != nullptr)
        thread->stopThread (-1);
}

//==============================================================================
LibraryStore::WriteOutcome LibraryStore::writeMerged (const juce::ValueTree& ours, const juce::ValueTree& oursRoot,
                                                      juce::int64 version, const std::function<bool()>& shouldStop)
{
    WriteOutcome outcome;
    const auto stopping = [this, &shouldStop] { return closing.load() || (shouldStop && shouldStop()); };

    // Nobody writes without the writers' lock: the file this write merges with is the file
    // as it is once the lock is taken, so no other writer's save can be replaced unseen.
    // The wait lasts as long as another writer keeps the lock; only a stop ends it, and
    // then the records keep what this write would have carried.
    const LibraryFileLock writers (file, stopping);
    if (! writers.held())
        return outcome;

    const std::lock_guard<std::mutex> lock (fileWriteLock);
    if (version < writtenVersion)
    {
        outcome.written = true;   // a newer library is in the file already
        return outcome;
    }

    // The records beside the library: what they hold that this copy lacks goes in.
    std::vector<juce::ValueTree> entries (ours.begin(), ours.end());
    const auto records = foldRecordsInto (entries);

    FileIdentity identity;
    const auto theirs = fileIfChanged (file, base, limits, identity);
    if (stopping())
        return outcome;
    auto merged = mergeLibraries (entries, oursRoot, base, theirs, records.removedOnPurpose);

    // What this write drops on purpose while its patch file is there (a rescan that no
    // longer lists it) is marked first, so that an instance which still lists it reads its
    // absence from the new file as a removal, not as a loss.
    {
        std::unordered_set<juce::String> kept, removedThere;
        kept.reserve (merged.entries.size());
        for (const auto& entry : merged.entries)
            kept.insert (entry[ids::path].toString());
        for (const auto& change : merged.foreign)
            if (change.kind == ForeignChange::Kind::removed)
                removedThere.insert (change.path);
        std::vector<juce::String> removedHere;
        for (const auto& [path, fingerprint] : base.entries)
            if (kept.count (path) == 0 && removedThere.count (path) == 0 && patchFileIsThere (path))
                removedHere.push_back (path);
        if (! removedHere.empty() && journal != nullptr && ! stopping())
            journal->write ({}, removedHere);
    }

    // Each step of a large write takes a while: a library that closes meanwhile ends it at
    // the next one, and writes nothing.
    if (stopping())
        return outcome;
    const auto written = libraryFileTree (merged.root, merged.entries, merged.heldByFile, limits, stopping);
    if (! written.isValid())
        return outcome;
    const auto content = encodeGzippedValueTree (written, stopping);
    if (content.isEmpty() || stopping() || ! platform::replaceFileWithData (file, content.getData(), content.getSize()))
        return outcome;
    writtenVersion = version;
    outcome.written = true;

    // The base is now, per path, what this library held for the entries the file took
    // (or left out because another instance removed them, or holds in its own version):
    // so what this library has not taken in yet still reads as the other's change.
    std::unordered_set<juce::String> inFile;
    inFile.reserve (static_cast<size_t> (written.getNumChildren()));
    for (const auto& entry : written)
        inFile.insert (entry[ids::path].toString());
    std::unordered_set<juce::String> removedThere;
    for (const auto& change : merged.foreign)
        if (change.kind == ForeignChange::Kind::removed)
            removedThere.insert (change.path);

    LibraryBase next;
    next.entries.reserve (static_cast<size_t> (ours.getNumChildren()));
    for (const auto& entry : ours)
        if (const auto path = entry[ids::path].toString(); inFile.count (path) != 0 || removedThere.count (path) != 0)
            next.entries.emplace (path, entryFingerprint (entry));
    next.root = rootFingerprint (oursRoot);
    next.file = FileIdentity::of (file);
    base = std::move (next);

    // What this library lacks of the file: entries the file now holds (from the file or
    // from the records), and removals.
    for (auto& change : merged.foreign)
        if (change.kind == ForeignChange::Kind::removed || inFile.count (change.path) != 0)
            outcome.foreign.push_back (std::move (change));
    for (const auto& change : records.taken)
        if (inFile.count (change.path) != 0)
            outcome.foreign.push_back (change);
    if (merged.rootIsTheirs)
        outcome.foreignRoot = merged.root;

    settleRecords (records, written);
    return outcome;
}

void LibraryStore::postForeignChanges (std::shared_ptr<WriteOutcome> outcome)
{
    if (outcome->foreign.empty() && ! outcome->foreignRoot.isValid())
        return;
    juce::MessageManager::callAsync ([token = self, outcome]
    {
        if (auto* store = *token)
            store->applyForeignChanges (*outcome, true);
    });
}

void LibraryStore::applyForeignChanges (const WriteOutcome& outcome, bool notify)
{
    if (outcome.foreign.empty() && ! outcome.foreignRoot.isValid())
        return;

    // The tree's listeners run without the lock (they may save); the base follows after.
    std::vector<std::pair<juce::String, juce::uint64>> agreed;
    std::vector<juce::String> forgotten;
    bool entriesChanged = false;
    maintaining = true;
    for (const auto& change : outcome.foreign)
    {
        auto live = findEntryByPath (change.path);
        switch (change.kind)
        {
            case ForeignChange::Kind::added:
                if (live.isValid())
                    break;
                tree.appendChild (change.entry.createCopy(), nullptr);
                agreed.emplace_back (change.path, entryFingerprint (change.entry));
                entriesChanged = true;
                break;

            case ForeignChange::Kind::changed:
                if (! live.isValid())
                {
                    // Removed here, changed there: the other's edit is kept.
                    tree.appendChild (change.entry.createCopy(), nullptr);
                }
                else
                {
                    if (entryFingerprint (live) != change.agreed)
                        break;
                    // In place, so every list that shows the entry follows.
                    for (int i = live.getNumProperties(); --i >= 0;)
                        if (const auto name = live.getPropertyName (i); ! change.entry.hasProperty (name))
                            live.removeProperty (name, nullptr);
                    for (int i = 0; i < change.entry.getNumProperties(); ++i)
                    {
                        const auto name = change.entry.getPropertyName (i);
                        live.setProperty (name, change.entry[name], nullptr);
                    }
                }
                agreed.emplace_back (change.path, entryFingerprint (change.entry));
                entriesChanged = true;
                break;

            case ForeignChange::Kind::removed:
                if (! live.isValid() || entryFingerprint (live) != change.agreed)
                    break;
                tree.removeChild (live, nullptr);
                forgotten.push_back (change.path);
                entriesChanged = true;
                break;
        }
    }

    if (outcome.foreignRoot.isValid())
        tree.copyPropertiesFrom (outcome.foreignRoot, nullptr);
    maintaining = false;

    {
        const std::lock_guard<std::mutex> lock (fileWriteLock);
        for (auto& [path, fingerprint] : agreed)
            base.entries[path] = fingerprint;
        for (const auto& path : forgotten)
            base.entries.erase (path);
        if (outcome.foreignRoot.isValid())
            base.root = rootFingerprint (outcome.foreignRoot);
    }

    if (entriesChanged && notify)
        notifyLibraryChanged ({});
}

std::vector<ForeignChange> LibraryStore::changesSinceBase (const juce::ValueTree& theirs, juce::ValueTree& rootToTake,
                                                          const std::vector<LibraryRecord>& records) const
{
    // Worker thread, under fileWriteLock: the base alone says what changed there; the
    // message thread then applies each change only where the library still holds what it
    // agreed on. An entry gone from the file is a removal only where it was removed on
    // purpose (its patch file gone, or marked), as a merge reads it.
    std::unordered_set<juce::String> marked;
    for (const auto& record : records)
        for (const auto& path : record.removed)
            marked.insert (path);

    std::vector<ForeignChange> changes;
    std::unordered_set<juce::String> seen;
    for (const auto& entry : theirs)
    {
        const auto path = entry[ids::path].toString();
        if (! juce::File::isAbsolutePath (path) || ! seen.insert (path).second)
            continue;
        if (const auto* agreed = base.find (path); agreed == nullptr)
            changes.push_back ({ ForeignChange::Kind::added, path, entry, 0 });
        else if (entryFingerprint (entry) != *agreed)
            changes.push_back ({ ForeignChange::Kind::changed, path, entry, *agreed });
    }
    for (const auto& [path, agreed] : base.entries)
        if (seen.count (path) == 0 && (marked.count (path) != 0 || ! patchFileIsThere (path)))
            changes.push_back ({ ForeignChange::Kind::removed, path, {}, agreed });
    if (rootFingerprint (theirs) != base.root)
    {
        rootToTake = juce::ValueTree (theirs.getType());
        rootToTake.copyPropertiesFrom (theirs, nullptr);
    }
    return changes;
}

void LibraryStore::applyChangesRead (const std::vector<ForeignChange>& changes, const juce::ValueTree& root,
                                     const FileIdentity& readFrom, const FileIdentity& identity)
{
    // A write since the read took in the file again: this older read is passed over.
    {
        const std::lock_guard<std::mutex> lock (fileWriteLock);
        if (base.file != readFrom)
            return;
    }

    WriteOutcome outcome;
    outcome.foreign = changes;
    outcome.foreignRoot = root;
    applyForeignChanges (outcome, true);

    const std::lock_guard<std::mutex> lock (fileWriteLock);
    if (base.file == readFrom)
        base.file = identity;
}

void LibraryStore::adoptChangesFromFileNow()
{
    if (file == juce::File() || loadPending.load())
        return;

    const auto records = untakenRecords();
    FileIdentity readFrom, identity;
    juce::ValueTree theirs, rootToTake;
    std::vector<ForeignChange> changes;
    {
        const std::lock_guard<std::mutex> lock (fileWriteLock);
        readFrom = base.file;
        theirs = fileIfChanged (file, base, limits, identity);
        if (theirs.isValid())
            changes = changesSinceBase (theirs, rootToTake, records);
    }
    if (theirs.isValid())
        applyChangesRead (changes, rootToTake, readFrom, identity);
    takeInRecordsAndSave (records);
}

void LibraryStore::takeInRecordsAndSave (const std::vector<LibraryRecord>& records)
{
    // Saves another instance recorded and has not written yet (it closed at once, or
    // waits for the writers' lock) are listed now, and go into the file with this
    // library's next write.
    if (takeInRecords (records) > 0)
    {
        notifyLibraryChanged ({});
        saveInBackground();
    }
}
}
