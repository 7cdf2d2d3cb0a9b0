// The library's acts and its file (see LibraryStore.h and LibraryActs.h).
//
// A change on the message thread is committed as an act when the operation that made it
// ends (a save before it returns); the same transaction reads the others' acts made since
// the last, which are laid over the tree at once, so the tree stays the library at one
// number. Writing the library file costs the message thread a copy of the tree; the
// writer's thread encodes it and puts it in place in its turn (a newer file is never
// replaced). Reading the others' acts when nothing of this process's is to commit (a
// browser that opens) is done on the writer's thread too, and laid over on the message
// thread. A store that closes drops the copy still waiting: the acts are committed, and
// the next write or start makes the file.

#include "patches/library/LibraryFile.h"
#include "patches/library/LibraryStore.h"
#include "patches/library/MDL_Manager.h"
#include "patches/library/ScanResult.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace tessel::upb
{
namespace
{
    class WriterThread : public juce::Thread
    {
    public:
        WriterThread (std::function<void (juce::Thread&)> loop) : juce::Thread ("Zentrova3 library writer"), body (std::move (loop)) {}
        void run() override { body (*this); }

    private:
        std::function<void (juce::Thread&)> body;
    };

    // Whether two entries hold the same, whatever the order of their properties ("selected"
    // is this process's alone).
    bool sameEntry (const juce::ValueTree& live, const juce::ValueTree& stored)
    {
        int counted = 0;
        for (int i = 0; i < live.getNumProperties(); ++i)
        {
            const auto name = live.getPropertyName (i);
            if (name == ids::selected)
                continue;
            if (! stored.hasProperty (name) || stored[name].toString() != live[name].toString())
                return false;
            ++counted;
        }
        return counted == stored.getNumProperties() - (stored.hasProperty (ids::selected) ? 1 : 0);
    }
}

LibraryActs& LibraryStore::messageActs()
{
    // Another program holding the database (a stuck instance, a backup tool) is waited for
    // briefly: the act then fails with the reason, which its operation says at once.
    if (acts == nullptr)
        acts = std::make_unique<LibraryActs> (file, limits, LibraryActs::messageThreadWaitMs);
    return *acts;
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

//==============================================================================
juce::String LibraryStore::commitActs (const std::vector<LibraryAct>& extra)
{
    if (file == juce::File())
    {
        changedPaths.clear();
        return {};
    }

    // Each path as the tree holds it now: an entry is a save, no entry a removal.
    std::vector<LibraryAct> list (extra.begin(), extra.end());
    std::unordered_set<juce::String> own;
    for (const auto& act : extra)
        own.insert (act.path);
    for (const auto& path : changedPaths)
    {
        if (! own.insert (path).second)
            continue;
        LibraryAct act;
        act.path = path;
        if (const auto entry = pathIndex.find (path); entry.isValid())
            act.entry = entry;
        list.push_back (std::move (act));
    }
    if (list.empty())
        return {};

    // A rescan of this library under way lays these over what it finds, however early they
    // come: noted before the commit, so its thread finds them once it has read its number.
    if (ownRescanUnderWay())
    {
        const std::lock_guard<std::mutex> lock (rescanActsLock);
        for (const auto& act : list)
        {
            auto copy = act;
            copy.entry = act.entry.createCopy();   // the live tree stays this thread's
            actsDuringRescan.push_back (std::move (copy));
        }
    }

    // While the stored library is read, its load lays over what comes after it.
    const bool loading = loadPending.load();
    const auto committed = messageActs().commit (list, seen, ! loading);
    if (! committed.ok())
        return committed.failure;
    for (const auto& path : own)
        changedPaths.erase (path);
    if (loading)
        return {};

    // Another instance's rescan replaced the library: it is read again. While a rescan of
    // this library is under way, its own taking in lays these acts over it instead.
    if (committed.counters.snapshot > builtFrom)
    {
        if (! ownRescanUnderWay())
            startLoad (true);
        return {};
    }
    const int changed = applyActs (committed.foreign, seen, own);
    seen = committed.counters.last;
    if (changed > 0)
        postChangedNotice();
    return {};
}

void LibraryStore::commitActsOfAll()
{
    for (const auto& store : liveStores())
        if (const auto failure = store->commitActs(); failure.isNotEmpty())
            std::fprintf (stderr, "Zentrova3: a change of the patch library could not be recorded (%s).\n",
                          failure.toRawUTF8());
}

int LibraryStore::applyActs (const std::vector<LibraryAct>& toLay, juce::int64 after,
                             const std::unordered_set<juce::String>& skipPaths)
{
    const juce::ScopedValueSetter<bool> storeAtWork (maintaining, true);

    // What the library file can hold of new entries, counted once for all of them.
    std::unique_ptr<FileBudget> budget;
    const auto fits = [this, &budget] (const juce::ValueTree& entry)
    {
        juce::String problem;
        if (budget == nullptr)
        {
            juce::ValueTree header (tree.getType());
            header.copyPropertiesFrom (tree, nullptr);
            budget = std::make_unique<FileBudget> (header, limits);
            for (const auto& existing : tree)
                if (existing.getNumChildren() == 0)
                    budget->admit (existing, problem);
        }
        return budget->admit (entry, problem) == FileBudget::Verdict::fits;
    };

    int changed = 0;
    for (const auto& laid : toLay)
    {
        if (laid.sequence <= after || skipPaths.count (laid.path) != 0)
            continue;
        const auto act = resolved (laid);
        auto live = pathIndex.find (act.path);
        if (act.isRemoval())
        {
            if (live.isValid())
            {
                removeEntriesByPath (act.path);
                ++changed;
            }
        }
        else if (! act.entry.isValid() || ! fileFromPath (act.path).existsAsFile())
        {
            continue;   // a save whose file has gone since (or never came): the check drops its entry
        }
        else if (live.isValid())
        {
            if (sameEntry (live, act.entry))
                continue;
            // In place, so every list that shows the entry follows.
            for (int i = live.getNumProperties(); --i >= 0;)
                if (const auto name = live.getPropertyName (i); ! act.entry.hasProperty (name) && name != ids::selected)
                    live.removeProperty (name, nullptr);
            for (int i = 0; i < act.entry.getNumProperties(); ++i)
                live.setProperty (act.entry.getPropertyName (i), act.entry[act.entry.getPropertyName (i)], nullptr);
            ++changed;
        }
        else if (fits (act.entry))
        {
            tree.appendChild (act.entry.createCopy(), nullptr);
            ++changed;
        }
        // A save the library file has no room for waits: a rescan takes it first.
    }
    return changed;
}

LibraryAct LibraryStore::resolved (const LibraryAct& act) const
{
    if (! act.pending || act.isRemoval())
        return act;
    // A save whose file was about to be written: the file says what it holds now.
    auto fromFile = act;
    fromFile.entry = readEntryFromFile (fileFromPath (act.path));
    fromFile.pending = false;
    return fromFile;
}

void LibraryStore::applyActsRead (const LibraryActs::Read& read)
{
    if (! read.ok() || loadPending.load())
        return;
    if (read.counters.snapshot > builtFrom)
    {
        if (! ownRescanUnderWay())
            startLoad (true);   // another instance's rescan replaced the library
        return;
    }
    const int changed = applyActs (read.acts, seen);
    seen = juce::jmax (seen, read.counters.last);
    if (changed > 0)
        notifyLibraryChanged ({});
}

void LibraryStore::postChangedNotice()
{
    juce::MessageManager::callAsync ([token = self]
    {
        if (auto* store = *token)
            store->notifyLibraryChanged ({});
    });
}

void LibraryStore::takeInOthersActsNow()
{
    if (file == juce::File() || loadPending.load())
        return;   // a load takes in every act anyway
    commitActs();   // ours first: an act of ours not committed yet is newer than any read
    applyActsRead (messageActs().readAfter (seen));
}

void LibraryStore::takeInOthersActs()
{
    if (file == juce::File() || loadPending.load())
        return;
    commitActs();
    {
        const std::lock_guard<std::mutex> lock (writerLock);
        pendingReadAfter = seen;
    }
    startWriter();
    writerWake.notify_all();
}

//==============================================================================
juce::MemoryBlock LibraryStore::encodeForFile (const juce::ValueTree& entries, const juce::ValueTree& root,
                                               juce::int64 sequence, const std::function<bool()>& shouldStop,
                                               juce::ValueTree* written) const
{
    auto header = root.createCopy();
    header.setProperty (actsSequenceProperty, sequence, nullptr);
    const auto stored = libraryFileTree (header, std::vector<juce::ValueTree> (entries.begin(), entries.end()), {}, limits,
                                         shouldStop);
    if (! stored.isValid())
        return {};
    if (written != nullptr)
        *written = stored;
    return encodeGzippedValueTree (stored, shouldStop);
}

bool LibraryStore::writeFile (LibraryActs& connection, const juce::ValueTree& entries, const juce::ValueTree& root,
                              juce::int64 sequence, juce::int64 fromSnapshot, const std::function<bool()>& shouldStop)
{
    // A library at this number or later is there already, or a rescan this copy was not
    // built from (its library is read again): nothing to add.
    if (const auto now = connection.counters();
        fromSnapshot < now.snapshot || (file.existsAsFile() && storedActsSequence (file, limits) >= sequence))
        return true;

    juce::ValueTree written;
    const auto content = encodeForFile (entries, root, sequence, shouldStop, &written);
    if (content.isEmpty() || (shouldStop && shouldStop()))
        return false;
    juce::String failure;
    if (connection.placeLibraryFile (file, content, sequence, fromSnapshot, failure))
    {
        notePathsInFile (written);
        return true;
    }
    if (failure.isNotEmpty())
        std::fprintf (stderr, "Zentrova3: the patch library file could not be written (%s).\n", failure.toRawUTF8());
    return failure.isEmpty();   // a newer library is there
}

bool LibraryStore::saveNow (juce::String* actFailure)
{
    const auto failure = commitActs();
    if (actFailure != nullptr)
        *actFailure = failure;
    if (file == juce::File())
        return true;
    if (loadPending.load())
    {
        saveWhenLoaded = true;   // what is not read yet would be written as missing
        return true;
    }
    return writeFile (messageActs(), tree, rootForWriting(), seen, builtFrom, {});
}

void LibraryStore::saveInBackground (juce::String* actFailure)
{
    // The acts are safe in the database before any write is asked for.
    const auto failure = commitActs();
    if (actFailure != nullptr)
        *actFailure = failure;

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
        pendingSequence = seen;
        pendingBuiltFrom = builtFrom;
    }
    startWriter();
    writerWake.notify_all();
}

bool LibraryStore::isWriting() const
{
    const std::lock_guard<std::mutex> lock (writerLock);
    return pendingCopy.isValid() || pendingReadAfter >= 0 || writerBusy;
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
    LibraryActs connection (file, limits);
    const auto stopping = [this] { return closing.load(); };
    for (;;)
    {
        juce::ValueTree copy, root;
        juce::int64 sequence = -1, fromSnapshot = 0, readAfter = -1;
        {
            std::unique_lock<std::mutex> lock (writerLock);
            writerBusy = false;
            writerWake.wait (lock, [this] { return pendingCopy.isValid() || pendingReadAfter >= 0 || writerStopping; });
            if (writerStopping)
                return;   // the acts are committed: the next write or start makes the file
            copy = std::exchange (pendingCopy, {});
            root = std::exchange (pendingRoot, {});
            sequence = pendingSequence;
            fromSnapshot = pendingBuiltFrom;
            readAfter = std::exchange (pendingReadAfter, -1);
            writerBusy = true;
        }

        if (readAfter >= 0)
        {
            auto read = std::make_shared<LibraryActs::Read> (connection.readAfter (readAfter));
            juce::MessageManager::callAsync ([token = self, read]
            {
                if (auto* store = *token)
                    store->applyActsRead (*read);
            });
        }
        if (copy.isValid())
            writeFile (connection, copy, root, sequence, fromSnapshot, stopping);
    }
}

void LibraryStore::stopWriter()
{
    // A copy still waiting is not written: its acts are committed, and the next write or
    // start makes the file. A write under way ends at its next step.
    closing = true;
    std::unique_ptr<juce::Thread> thread;
    {
        const std::lock_guard<std::mutex> lock (writerLock);
        writerStopping = true;
        pendingReadAfter = -1;
        pendingCopy = {};
        pendingRoot = {};
        thread = std::move (writerThread);
    }
    writerWake.notify_all();
    if (thread != nullptr)
        thread->stopThread (-1);
}
}
