#include "patches/library/MDL_Manager.h"
#include "patches/library/LibraryFile.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/FileOperations.h"
#include "model/CompressedTreeFile.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unordered_set>

namespace tessel::upb
{
MDL_Manager::MDL_Manager (const juce::File& file, juce::UndoManager* undo, const TreeLimits& limits)
    : undoManager (undo),
      fileLimits (limits),
      filePattern (defaultPatchFilePattern),
      libraryTree (ids::library),
      libraryFile (file),
      self (std::make_shared<MDL_Manager*> (this))
{
    libraryTree.addListener (this);
}

MDL_Manager::~MDL_Manager()
{
    *self = nullptr;
    stopRebuildInBackground();
    libraryTree.removeListener (this);
}

void MDL_Manager::addListener (Listener* listener)    { listeners.add (listener); }
void MDL_Manager::removeListener (Listener* listener) { listeners.remove (listener); }

void MDL_Manager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The index first: a listener told of the selection may look the entry up.
    const bool isEntry = tree.getParent() == libraryTree;
    if (isEntry && property == ids::path)
        pathIndex.add (tree);

    // Any property turning true counts as a selection, not only "selected": the browser
    // relies on this (an "alpha" set to a number reloads the patch); "favourite" must not.
    if (property != ids::favourite && static_cast<bool> (tree[property]))
        listeners.call ([&tree] (Listener& l) { l.patchSelectionChanged (tree); });

    if (tree == libraryTree)
    {
        ++libraryVersion;   // the folder summary: the file changes, the entries do not
    }
    else if (property != ids::selected && isEntry)
    {
        ++libraryVersion;
        noteChangeDuringRebuild();
    }
}

void MDL_Manager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == libraryTree)
    {
        pathIndex.add (child);
        ++libraryVersion;
        noteChangeDuringRebuild();
    }
}

void MDL_Manager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == libraryTree)
    {
        pathIndex.remove (child);
        ++libraryVersion;
        noteChangeDuringRebuild();
    }
}

void MDL_Manager::valueTreeRedirected (juce::ValueTree& tree)
{
    // Someone made the library's tree refer to another one: every entry is new.
    if (tree == libraryTree)
    {
        pathIndex.rebuild();
        ++libraryVersion;
        noteChangeDuringRebuild();
    }
}

bool MDL_Manager::saveLibrary()
{
    const auto version = libraryVersion.load();

    // While the library is still being made whole, a file written now lacks what the scan
    // has not reached: marked so, it is rebuilt at the next start should this one end first.
    juce::ValueTree root (libraryTree.getType());
    root.copyPropertiesFrom (libraryTree, nullptr);
    if (rebuildPending.load())
        markIncomplete (root);

    const auto outcome = writeMerged (libraryTree, root, version);
    applyForeignChanges (outcome, true);
    return outcome.written;
}

namespace
{
    // How long a writer waits for another to finish with the library file (another
    // instance writing a full library takes about a second) before it writes all the same.
    constexpr int writerPatienceMs = 5000;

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
}

MDL_Manager::WriteOutcome MDL_Manager::writeMerged (const juce::ValueTree& ours, const juce::ValueTree& oursRoot,
                                                    juce::int64 version, const std::function<bool()>& shouldStop)
{
    WriteOutcome outcome;
    const std::lock_guard<std::mutex> lock (fileWriteLock);
    if (version < writtenVersion)
    {
        outcome.written = true;   // a newer library is in the file already
        return outcome;
    }

    // Another writer that never lets go does not keep this library out of its file.
    const LibraryFileLock writers (libraryFile, writerPatienceMs, shouldStop);
    if (writers.keptByAnother())
        std::fprintf (stderr, "Zentrova3: the patch library is written without waiting longer for another instance.\n");

    FileIdentity identity;
    const auto theirs = fileIfChanged (libraryFile, base, fileLimits, identity);
    auto merged = mergeLibraries (ours, oursRoot, base, theirs);
    const auto file = libraryFileTree (merged.root, merged.entries, merged.heldByFile, fileLimits);
    const auto content = encodeGzippedValueTree (file);
    if (! platform::replaceFileWithData (libraryFile, content.getData(), content.getSize()))
        return outcome;
    writtenVersion = version;
    outcome.written = true;

    // The base is now, per path, what this library held for the entries the file took
    // (or left out because another instance removed them, or holds in its own version):
    // so what this library has not taken in yet still reads as the other's change.
    std::unordered_set<juce::String> inFile;
    inFile.reserve (static_cast<size_t> (file.getNumChildren()));
    for (const auto& entry : file)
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
    next.file = FileIdentity::of (libraryFile);
    base = std::move (next);

    // What this library lacks of the file: entries the file now holds, and removals.
    for (auto& change : merged.foreign)
        if (change.kind == ForeignChange::Kind::removed || inFile.count (change.path) != 0)
            outcome.foreign.push_back (std::move (change));
    if (merged.rootIsTheirs)
        outcome.foreignRoot = merged.root;
    return outcome;
}

void MDL_Manager::applyForeignChanges (const WriteOutcome& outcome, bool notify)
{
    if (outcome.foreign.empty() && ! outcome.foreignRoot.isValid())
        return;

    // The tree's listeners run without the lock (they may save); the base follows after.
    std::vector<std::pair<juce::String, juce::uint64>> agreed;
    std::vector<juce::String> forgotten;
    bool entriesChanged = false;
    for (const auto& change : outcome.foreign)
    {
        auto live = findEntryByPath (change.path);
        switch (change.kind)
        {
            case ForeignChange::Kind::added:
                if (live.isValid())
                    break;
                libraryTree.appendChild (change.entry.createCopy(), nullptr);
                agreed.emplace_back (change.path, entryFingerprint (change.entry));
                entriesChanged = true;
                break;

            case ForeignChange::Kind::changed:
            {
                if (! live.isValid() || entryFingerprint (live) != change.agreed)
                    break;
                // In place, so every list that shows the entry follows; the selection
                // stays, and no property read as a selection loads anything.
                for (int i = live.getNumProperties(); --i >= 0;)
                    if (const auto name = live.getPropertyName (i); name != ids::selected && ! change.entry.hasProperty (name))
                        live.removeProperty (name, nullptr);
                for (int i = 0; i < change.entry.getNumProperties(); ++i)
                {
                    const auto name = change.entry.getPropertyName (i);
                    live.setPropertyExcludingListener (this, name, change.entry[name], nullptr);
                }
                agreed.emplace_back (change.path, entryFingerprint (change.entry));
                entriesChanged = true;
                break;
            }

            case ForeignChange::Kind::removed:
                if (! live.isValid() || entryFingerprint (live) != change.agreed)
                    break;
                libraryTree.removeChild (live, nullptr);
                forgotten.push_back (change.path);
                entriesChanged = true;
                break;
        }
    }

    if (outcome.foreignRoot.isValid())
        for (int i = 0; i < outcome.foreignRoot.getNumProperties(); ++i)
        {
            const auto name = outcome.foreignRoot.getPropertyName (i);
            libraryTree.setPropertyExcludingListener (this, name, outcome.foreignRoot[name], nullptr);
        }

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
        listeners.call ([] (Listener& l) { l.libraryChanged ({}); });
}

void MDL_Manager::adoptChangesFromFile()
{
    WriteOutcome outcome;
    {
        const std::lock_guard<std::mutex> lock (fileWriteLock);
        FileIdentity identity;
        const auto theirs = fileIfChanged (libraryFile, base, fileLimits, identity);
        if (! theirs.isValid())
            return;

        auto merged = mergeLibraries (libraryTree, libraryTree, base, theirs);
        outcome.foreign = std::move (merged.foreign);
        if (merged.rootIsTheirs)
            outcome.foreignRoot = merged.root;
        base.file = identity;
    }
    applyForeignChanges (outcome, true);
}

void MDL_Manager::loadLibrary()
{
    stopFileCheck();

    // Entries whose file is gone are dropped now, and the library saved once.
    const int removedCount = loadStoredEntries();
    if (removedCount + dropEntriesOfMissingFiles (missingFiles (pathsOfEntries(), nullptr)) > 0)
        saveLibrary();
}

int MDL_Manager::loadStoredEntries()
{
    libraryTree.removeAllChildren (nullptr);

    FileIdentity identity;
    const auto content = readLibraryFileContent (libraryFile, fileLimits, identity);
    const auto stored = loadGzippedValueTree (content, fileLimits);
    {
        const std::lock_guard<std::mutex> lock (fileWriteLock);
        base.takeAll (stored, identity);
    }
    if (! stored.isValid())
        return 0;

    // The stored tree is ours alone, so its entries move over instead of being copied.
    // Those without an absolute path name no file and stay behind. Paths are compared as
    // written: the library writes full paths as the file system gives them.
    libraryTree.copyPropertiesFrom (stored, nullptr);
    std::vector<juce::ValueTree> entries (stored.begin(), stored.end());
    auto source = stored;
    source.removeAllChildren (nullptr);

    int removedCount = 0;
    pathIndex.reserve (entries.size());
    for (auto& entry : entries)
    {
        if (! juce::File::isAbsolutePath (entry[ids::path].toString()))
        {
            ++removedCount;
            continue;
        }
        libraryTree.appendChild (entry, nullptr);
    }

    // A library that lists one file twice (written by an older rename that replaced
    // another patch's file) keeps one entry, read again from the file itself: the other
    // would load a patch it does not describe.
    for (const auto& path : pathIndex.pathsHeldTwice())
    {
        removeEntriesByPath (path);
        ++removedCount;

        if (const auto entry = readEntryFromFile (juce::File (path)); entry.isValid())
            libraryTree.appendChild (entry, nullptr);
    }
    return removedCount;
}

juce::ValueTree MDL_Manager::findEntry (const juce::ValueTree& metadata) const
{
    const auto& name = metadata[ids::name];
    const auto& collection = metadata[ids::collection];
    for (const auto& entry : libraryTree)
        if (entry[ids::name] == name && entry[ids::collection] == collection)
            return entry;
    return {};
}

juce::ValueTree MDL_Manager::findEntryByPath (const juce::String& path) const
{
    return pathIndex.find (path);
}

void MDL_Manager::removeEntriesByPath (const juce::String& path)
{
    for (const auto& entry : pathIndex.findAll (path))
        libraryTree.removeChild (entry, nullptr);
}

void MDL_Manager::setSelected (const juce::String& path, bool notify)
{
    const auto target = findEntryByPath (path);
    if (! target.isValid())
        return;

    juce::ValueTree previous;
    for (const auto& entry : libraryTree)
        if (entry[ids::selected] == juce::var (true))
        {
            previous = entry;
            break;
        }

    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    if (previous.isValid())
        previous.setProperty (ids::selected, false, undoManager);

    // Without notify only the library's own callback is left out; other listeners of the
    // tree (the browser's lists) still follow the selection.
    auto entry = target;
    if (notify)
        entry.setProperty (ids::selected, true, undoManager);
    else
        entry.setPropertyExcludingListener (this, ids::selected, true, undoManager);
}

bool MDL_Manager::removePatches (const juce::StringArray& paths, bool notify, bool moveToTrash)
{
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    bool allRemoved = true;
    for (const auto& path : paths)
    {
        const auto entry = findEntryByPath (path);
        const auto file = fileFromPath (path);
        if (! entry.isValid() || ! file.existsAsFile())
            continue;

        // A file that cannot go to the trash keeps its entry, so the library never lists
        // less than what is on disk and the caller can warn.
        if (moveToTrash && ! platform::moveToTrash (file))
        {
            allRemoved = false;
            continue;
        }
        libraryTree.removeChild (entry, nullptr);
    }

    if (notify)
    {
        auto last = findEntryByPath (paths.isEmpty() ? juce::String() : paths[paths.size() - 1]);
        listeners.call ([&last] (Listener& l) { l.libraryChanged (last); });
    }
    return allRemoved;
}

bool MDL_Manager::removePatchEntry (const juce::String& path, bool notify, bool moveToTrash)
{
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    auto entry = findEntryByPath (path);
    const auto file = fileFromPath (path);
    if (! entry.isValid() || ! file.existsAsFile())
        return true;

    if (moveToTrash && ! platform::moveToTrash (file))
        return false;

    libraryTree.removeChild (entry, nullptr);
    if (notify)
        listeners.call ([&entry] (Listener& l) { l.libraryChanged (entry); });
    return true;
}

bool MDL_Manager::removeCollection (const juce::String& collectionName)
{
    juce::StringArray paths;
    const juce::var name (collectionName);
    for (const auto& entry : libraryTree)
        if (entry[ids::collection] == name)
            paths.add (entry[ids::path].toString());
    return removePatches (paths, true, true);
}

bool MDL_Manager::addEntry (juce::ValueTree entry)
{
    if (! entryFitsLibrary (entry))
        return false;
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();
    libraryTree.appendChild (entry, nullptr);
    listeners.call ([&entry] (Listener& l) { l.entryAdded (entry); });
    return true;
}

bool MDL_Manager::entryFitsLibrary (const juce::ValueTree& entry) const
{
    const auto problem = libraryEntryProblem (entry, fileLimits);
    if (problem.isEmpty())
        return true;
    LeftOutReport ("patch library").note (FileBudget::Verdict::refused, entry[ids::path].toString(), problem);
    return false;
}

bool MDL_Manager::trashInvalidPatches (int answer)
{
    if (answer <= 0)
        return true;

    // The list stays until the next rebuild, so a file may already be gone (trashed by an
    // earlier answer, or by the user): that is not a failure to report.
    bool allTrashed = true;
    for (const auto& path : invalidFiles)
        if (const auto file = fileFromPath (path); file.exists())
            allTrashed = platform::moveToTrash (file) && allTrashed;
    return allTrashed;
}

void MDL_Manager::collectCollectionFiles (const juce::String& collectionName)
{
    exportFiles.clear();

    // The saved library decides, so entries added since the last save stay out.
    const auto stored = loadGzippedValueTree (libraryFile, fileLimits);
    const juce::var name (collectionName);
    for (const auto& storedEntry : stored)
    {
        if (storedEntry[ids::collection] != name)
            continue;
        const auto path = storedEntry[ids::path].toString();
        if (findEntryByPath (path).isValid() && fileFromPath (path).existsAsFile())
            exportFiles.push_back (path);
    }
}

MDL_Manager::CollectionExport MDL_Manager::writeCollectionFile (const juce::File& destination)
{
    juce::ValueTree collection (ids::collectionRoot);
    collection.setProperty (ids::name, destination.getFileNameWithoutExtension(), nullptr);
    collection.setProperty (ids::instrument, instrumentName, nullptr);

    // A patch that cannot be read, or would make the collection unreadable (an outside
    // file of any shape), is left out, and the caller hears which; the others are exported.
    CollectionExport result;
    FileBudget budget (collection, treeLimits::collection);
    LeftOutReport leftOut ("collection " + destination.getFullPathName());
    juce::String problem;
    const auto leaveOut = [this, &result, &problem] (const juce::String& path, CollectionExport::Reason reason)
    {
        auto name = findEntryByPath (path)[ids::name].toString();
        if (name.isEmpty())
            name = juce::File (path).getFileNameWithoutExtension();
        result.leftOut.push_back ({ name, path, reason, reason == CollectionExport::Reason::refused ? problem : juce::String() });
    };

    for (const auto& path : exportFiles)
    {
        const auto xml = readPatchFile (fileFromPath (path));
        if (xml == nullptr)
        {
            leftOut.note (FileBudget::Verdict::refused, path, "it could not be read");
            leaveOut (path, CollectionExport::Reason::unreadable);
            continue;
        }

        auto patch = juce::ValueTree::fromXml (*xml);
        const auto verdict = budget.admit (patch, problem);
        if (verdict == FileBudget::Verdict::fits)
        {
            collection.appendChild (patch, nullptr);
            ++result.exported;
            continue;
        }
        leftOut.note (verdict, path, problem);
        leaveOut (path, verdict == FileBudget::Verdict::full ? CollectionExport::Reason::full : CollectionExport::Reason::refused);
    }
    leftOut.finish();

    // A collection of nothing would only replace what is there (an earlier export) with
    // an empty file.
    if (result.exported > 0)
        result.written = saveGzippedValueTree (collection, destination);
    return result;
}

bool MDL_Manager::writePatchFile (const juce::ValueTree& patch, const juce::File& file) const
{
    return writePatchXml (patch, file);
}

std::unique_ptr<juce::XmlElement> MDL_Manager::readPatchFile (const juce::File& file) const
{
    return readPatchXml (file);
}

juce::File MDL_Manager::getPatchFileFor (const juce::File& folder, const juce::String& name)
{
    return patchFileFor (folder, name);
}

bool MDL_Manager::isValidFileName (const juce::String& text)
{
    return ! text.containsAnyOf ("\\/:*?\"<>|") && isSafeFileName (text);
}

juce::String MDL_Manager::describeUnreadableFiles (size_t count)
{
    if (count == 0)
        return {};
    return count == 1 ? juce::String ("1 patch file could not be read and was skipped.\n")
                      : juce::String (static_cast<int> (count)) + " patch files could not be read and were skipped.\n";
}

bool MDL_Manager::isOwnInstrument (const juce::ValueTree& metadata)
{
    return metadata[ids::instrument].toString() == instrumentName;
}

bool MDL_Manager::runOnMessageThread (std::function<void (MDL_Manager&)> job, ScanProgress* progress)
{
    // Without a worker the caller owns the library for the whole call (the patch manager's
    // construction, which a host may run on any thread), so the job runs right here.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (progress == nullptr || messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        job (*this);
        return true;
    }

    // Post and wait, but give up waiting when the worker is asked to stop: whoever asks
    // may be the message thread itself, blocked until this worker ends. The posted job
    // still runs later, and does nothing once the library is gone.
    auto done = std::make_shared<juce::WaitableEvent> (true);
    juce::MessageManager::callAsync ([token = self, job = std::move (job), done]
    {
        if (auto* library = *token)
            job (*library);
        done->signal();
    });

    while (! done->wait (10))
        if (progress->shouldStop())
            return false;
    return true;
}
}
