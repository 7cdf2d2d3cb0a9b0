// The store's life, its views, its tree's bookkeeping (every change this process makes
// to the entries is noted, to be committed as an act) and the start: the load of the
// stored library on a thread of its own, and the first patch read from the file while
// that runs.

#include "patches/library/LibraryStore.h"
#include "model/MessageThreadTurn.h"
#include "patches/library/LibraryFile.h"
#include "patches/library/LibraryThread.h"
#include "patches/library/MDL_Manager.h"
#include "patches/library/OldChangeRecords.h"
#include "patches/library/ScanResult.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <map>
#include <unordered_set>

namespace tessel::upb
{
namespace
{
    // The stores of this process by file; a store leaves when its last view goes. Never
    // destroyed, so a store that goes late in the process's exit still finds it.
    struct Registry
    {
        std::mutex lock;
        std::map<juce::String, std::weak_ptr<LibraryStore>> stores;
    };

    Registry& registry()
    {
        static auto* stores = new Registry();
        return *stores;
    }

    // The file's content, read by the load's thread: it ends at once (and so the read of
    // the tree fails) when the thread is asked to stop.
    class StoppableContent : public juce::MemoryInputStream
    {
    public:
        StoppableContent (const juce::MemoryBlock& content, const juce::Thread& readingThread)
            : juce::MemoryInputStream (content, false), thread (readingThread) {}

        int read (void* destination, int size) override
        {
            return thread.threadShouldExit() ? 0 : juce::MemoryInputStream::read (destination, size);
        }
        bool isExhausted() override { return thread.threadShouldExit() || juce::MemoryInputStream::isExhausted(); }

    private:
        const juce::Thread& thread;
    };

    juce::int64 sequenceOf (const juce::ValueTree& stored)
    {
        const auto& value = stored[actsSequenceProperty];
        return value.isVoid() ? 0 : juce::jmax (juce::int64 (0), static_cast<juce::int64> (value));
    }
}

std::vector<std::shared_ptr<LibraryStore>> LibraryStore::liveStores()
{
    std::vector<std::shared_ptr<LibraryStore>> live;
    auto& stores = registry();
    const std::lock_guard<std::mutex> lock (stores.lock);
    for (const auto& [path, weak] : stores.stores)
        if (auto store = weak.lock())
            live.push_back (std::move (store));
    return live;
}

std::shared_ptr<LibraryStore> LibraryStore::forFile (const juce::File& libraryFile, const TreeLimits& treeLimits)
{
    if (libraryFile == juce::File())
        return std::shared_ptr<LibraryStore> (new LibraryStore (libraryFile, treeLimits));

    auto& stores = registry();
    const std::lock_guard<std::mutex> lock (stores.lock);
    auto& slot = stores.stores[libraryFile.getFullPathName()];
    if (auto existing = slot.lock())
        return existing;
    std::shared_ptr<LibraryStore> store (new LibraryStore (libraryFile, treeLimits));
    slot = store;
    return store;
}

LibraryStore::LibraryStore (const juce::File& libraryFile, const TreeLimits& treeLimits)
    : filePattern (defaultPatchFilePattern),
      file (libraryFile),
      limits (treeLimits),
      tree (ids::library),
      self (std::make_shared<LibraryStore*> (this))
{
    tree.addListener (this);
}

LibraryStore::~LibraryStore()
{
    // What is not committed yet (nothing, as a rule: every operation commits its acts) is
    // committed now; the library file is not written (a full one takes seconds, and a host
    // waits for this close), but by the next write of any instance, or at the next start.
    if (const auto failure = commitActs(); failure.isNotEmpty())
        std::fprintf (stderr, "Zentrova3: a change of the patch library could not be recorded as it closed (%s).\n",
                      failure.toRawUTF8());
    closing = true;
    *self = nullptr;
    stopBackgroundWork();
    stopWriter();
    tree.removeListener (this);
    acts.reset();

    if (file != juce::File())
    {
        auto& stores = registry();
        const std::lock_guard<std::mutex> lock (stores.lock);
        if (const auto found = stores.stores.find (file.getFullPathName()); found != stores.stores.end() && found->second.expired())
            stores.stores.erase (found);
    }
}

void LibraryStore::addView (MDL_Manager* view)
{
    if (std::find (views.begin(), views.end(), view) == views.end())
        views.push_back (view);
}

void LibraryStore::removeView (MDL_Manager* view)
{
    views.erase (std::remove (views.begin(), views.end(), view), views.end());
}

void LibraryStore::notifyEntryAdded (const juce::ValueTree& entry)
{
    forEachView ([&entry] (MDL_Manager& view) { view.tellEntryAdded (entry); });
}

void LibraryStore::notifyLibraryChanged (const juce::ValueTree& entry)
{
    forEachView ([&entry] (MDL_Manager& view) { view.tellLibraryChanged (entry); });
}

//==============================================================================
void LibraryStore::noteChange (const juce::String& path)
{
    if (maintaining || path.isEmpty() || file == juce::File())
        return;
    changedPaths.insert (path);

    // Every operation commits its own acts before it returns (and tells its instance when
    // that failed); what one left is committed from the message loop, so no change waits
    // for a later one.
    if (! std::exchange (changeNoticePosted, true))
        juce::MessageManager::callAsync ([token = self]
        {
            if (auto* store = *token)
            {
                store->changeNoticePosted = false;
                if (const auto failure = store->commitActs(); failure.isNotEmpty())
                    std::fprintf (stderr, "Zentrova3: a change of the patch library could not be recorded (%s).\n",
                                  failure.toRawUTF8());
            }
        });
}

void LibraryStore::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed == tree)
    {
        ++libraryVersion;   // the folder summary: the file changes, the entries do not
        return;
    }
    if (changed.getParent() != tree)
        return;
    if (property == ids::path)
    {
        // A rename: the path the entry leaves is removed, the new one saved.
        if (! maintaining)
            for (const auto& key : pathIndex.keysFiledFor (changed))
                noteChange (key);
        pathIndex.add (changed);
    }
    if (property != ids::selected)
        noteChange (changed[ids::path].toString());
    ++libraryVersion;
}

void LibraryStore::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == tree)
    {
        pathIndex.add (child);
        noteChange (child[ids::path].toString());
        ++libraryVersion;
    }
}

void LibraryStore::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == tree)
    {
        pathIndex.remove (child);
        noteChange (child[ids::path].toString());
        ++libraryVersion;
    }
}

void LibraryStore::valueTreeRedirected (juce::ValueTree& redirected)
{
    // Someone made the library's tree refer to another one: every entry is new.
    if (redirected == tree)
    {
        pathIndex.rebuild();
        ++libraryVersion;
    }
}

void LibraryStore::removeEntriesByPath (const juce::String& path)
{
    for (const auto& entry : pathIndex.findAll (path))
        tree.removeChild (entry, nullptr);
}

juce::Array<juce::File> LibraryStore::existingFolders (const juce::Array<juce::File>& folders)
{
    juce::Array<juce::File> existing;
    for (const auto& folder : folders)
        if (folder.getFullPathName().isNotEmpty() && folder.exists())
            existing.add (folder);
    return existing;
}

bool LibraryStore::watchedFolderChanged() const
{
    return tree[scanning::watchedFolderProperty].toString() != scanning::summaryOfFiles (watchedFolder);
}

bool LibraryStore::runOnMessageThread (std::function<void (LibraryStore&)> job, ScanProgress* progress)
{
    return runOnMessageThreadFor (*this, self, std::move (job), progress);
}

bool LibraryStore::fileHolds (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (pathsInFileLock);
    return pathsInFile.count (path) != 0;
}

void LibraryStore::notePathsInFile (const juce::ValueTree& written)
{
    std::unordered_set<juce::String> paths;
    paths.reserve (static_cast<size_t> (written.getNumChildren()));
    for (const auto& entry : written)
        paths.insert (entry[ids::path].toString());
    const std::lock_guard<std::mutex> lock (pathsInFileLock);
    pathsInFile = std::move (paths);
}

//==============================================================================
void LibraryStore::startOnce (const LegacyTest& isLegacy, const juce::File& firstPatchFolder,
                              const juce::Array<juce::File>& folders)
{
    if (started)
        return;
    started = true;
    backgroundLegacyTest = isLegacy;
    backgroundFolders = folders;

    // A stored library is used unless the factory patches changed since it was built (a
    // library written before they were installed would otherwise stay empty): that is
    // known once it is read, and then it is rebuilt in the background.
    if (file.existsAsFile())
    {
        // A library a close left incomplete may lack the first patch: its folder comes in
        // at once, as at a start without a library, and the rest with the load.
        if (readLibraryRootProperties (file, limits)[scanning::watchedFolderProperty].toString() == "incomplete")
            takeFirstPatchFolderAtOnce (isLegacy, firstPatchFolder, folders);
        rebuildAfterLoad = true;
        rebuildWhenLoaded = isLegacy;
        rebuildFirstPatchFolder = firstPatchFolder;
        rebuildFolders = folders;
        startLoad (false);
        return;
    }

    startRebuildInBackground (isLegacy, firstPatchFolder, folders);
}

void LibraryStore::startLoad (bool replacing)
{
    const std::lock_guard<std::mutex> lock (loadLock);
    if (loadThread != nullptr)
        loadThread->stopThread (-1);
    const int generation = ++loadGeneration;
    loadPending = true;
    loadThread = std::make_unique<LibraryJobThread> ("Zentrova3 library load",
        [token = self, generation, replacing, libraryFile = file, treeLimits = limits] (ScanProgress& progress)
        {
            // Everything but the tree's taking in is done here: the reading of the file and
            // of the acts after it, with what it needs copied; the result reaches the store
            // by its token.
            auto loaded = std::make_shared<Loaded>();
            LibraryActs connection (libraryFile, treeLimits);
            if (! replacing)
                takeInOldChangeRecords (libraryFile, connection, treeLimits);

            FileIdentity identity;
            const auto content = readLibraryFileContent (libraryFile, treeLimits, identity);
            auto* thread = juce::Thread::getCurrentThread();
            StoppableContent stream (content, *thread);
            loaded->stored = loadGzippedValueTree (stream, treeLimits);
            if (progress.shouldStop())
                return;
            loaded->storedSequence = sequenceOf (loaded->stored);
            // After the file: whatever was committed before it was written is in it, or after.
            loaded->acts = connection.readAfter (loaded->storedSequence, true);
            loaded->rebuild = LibraryActs::takeSetAside (libraryFile);

            std::unordered_set<juce::String> seen;
            seen.reserve (static_cast<size_t> (loaded->stored.getNumChildren()));
            for (const auto& entry : loaded->stored)
                if (auto path = entry[ids::path].toString(); ! seen.insert (path).second)
                    loaded->pathsHeldTwice.push_back (path);
            if (progress.shouldStop())
                return;
            juce::MessageManager::callAsync ([token, generation, loaded, replacing]
            {
                // Many instances starting at once queue their libraries here: a host's call
                // that waits for one of them has its turn first.
                tessel::MessageThreadTurn::giveWayIfAsked();
                if (auto* store = *token; store != nullptr && generation == store->loadGeneration.load())
                    store->installLoaded (*loaded, replacing);
            });
        });
    loadThread->startThread();
}

void LibraryStore::stopLoad()
{
    std::unique_ptr<juce::Thread> thread;
    {
        const std::lock_guard<std::mutex> lock (loadLock);
        ++loadGeneration;   // a result already on its way is dropped
        loadPending = false;
        thread = std::move (loadThread);
    }
    if (thread != nullptr)
        thread->stopThread (-1);
}

int LibraryStore::loadStoredEntries()
{
    stopLoad();
    Loaded loaded;
    FileIdentity identity;
    loaded.stored = loadGzippedValueTree (readLibraryFileContent (file, limits, identity), limits);
    loaded.storedSequence = sequenceOf (loaded.stored);
    if (file != juce::File())
        loaded.acts = messageActs().readAfter (loaded.storedSequence, true);
    std::unordered_set<juce::String> paths;
    for (const auto& entry : loaded.stored)
        if (! paths.insert (entry[ids::path].toString()).second)
            loaded.pathsHeldTwice.push_back (entry[ids::path].toString());

    // What the load dropped, or laid over the file, is a change to save.
    const auto installed = installEntries (loaded, true);
    commitActs (installed.repairs);
    notifyLibraryChanged ({});
    return installed.removed + (installed.laid > 0 ? 1 : 0);
}

LibraryStore::Installed LibraryStore::installEntries (Loaded& loaded, bool replacing)
{
    loadPending = false;
    notePathsInFile (loaded.stored);

    Installed installed;
    {
        const juce::ScopedValueSetter<bool> storeAtWork (maintaining, true);
        if (replacing)
            tree.removeAllChildren (nullptr);

        if (auto& stored = loaded.stored; stored.isValid())
        {
            // Entries the instances added while the file was read (a patch saved at once)
            // stay, and are not listed twice. Entries without an absolute path name no file.
            tree.copyPropertiesFrom (stored, nullptr);
            tree.removeProperty (actsSequenceProperty, nullptr);
            std::vector<juce::ValueTree> entries (stored.begin(), stored.end());
            stored.removeAllChildren (nullptr);
            const bool alone = tree.getNumChildren() == 0;
            pathIndex.reserve (entries.size() + static_cast<size_t> (tree.getNumChildren()));
            for (auto& entry : entries)
            {
                const auto path = entry[ids::path].toString();
                if (! juce::File::isAbsolutePath (path))
                    ++installed.removed;
                else if (alone || ! pathIndex.find (path).isValid())
                    tree.appendChild (entry, nullptr);
            }

            // A library that lists one file twice (written by an older rename that replaced
            // another patch's file) keeps one entry, read again from the file itself.
            // The entry read again is an act (the file as it is), so every instance takes it.
            for (const auto& path : loaded.pathsHeldTwice)
            {
                removeEntriesByPath (path);
                ++installed.removed;
                LibraryAct repair;
                repair.path = path;
                if (const auto entry = readEntryFromFile (juce::File (path)); entry.isValid())
                {
                    tree.appendChild (entry, nullptr);
                    repair.entry = entry;
                }
                installed.repairs.push_back (std::move (repair));
            }
        }
    }

    // The acts after the file's number go over it, in order; a save older than it that the
    // file had no room for comes in where there is room now.
    if (loaded.acts.ok())
    {
        std::vector<LibraryAct> after, waiting;
        for (auto& act : loaded.acts.acts)
            (act.sequence > loaded.storedSequence ? after : waiting).push_back (act);
        std::unordered_set<juce::String> present;
        for (const auto& act : waiting)
            if (findEntryByPath (act.path).isValid())
                present.insert (act.path);
        installed.laid = applyActs (waiting, 0, present) + applyActs (after, loaded.storedSequence);
        seen = juce::jmax (loaded.storedSequence, loaded.acts.counters.last);
        builtFrom = loaded.acts.counters.snapshot;
    }
    else
    {
        seen = loaded.storedSequence;
        LibraryActs::addNotice ("The patch library's record of changes could not be read (" + loaded.acts.failure
                                + "): patches saved or changed since the library file was last written may not be "
                                  "listed as they are.");
    }
    return installed;
}

void LibraryStore::installLoaded (Loaded& loaded, bool replacing)
{
    const auto installed = installEntries (loaded, replacing);
    commitActs (installed.repairs);

    // What was committed after the read reached the database (a save made meanwhile, here
    // or in another instance), before anyone hears of the library.
    takeInOthersActsNow();
    notifyLibraryChanged ({});

    if (loaded.rebuild)
    {
        startRebuildInBackground (backgroundLegacyTest, {}, backgroundFolders);
        return;
    }
    if (std::exchange (rebuildAfterLoad, false) && watchedFolderChanged())
    {
        startRebuildInBackground (rebuildWhenLoaded, rebuildFirstPatchFolder, rebuildFolders);
        return;
    }

    // Whether the entries' files are still there is asked in the background.
    checkFilesInBackground (installed.removed);

    // A file that lags behind the acts is brought up to date.
    if (std::exchange (saveWhenLoaded, false) || installed.laid > 0 || installed.removed > 0)
        saveInBackground();
}

juce::String LibraryStore::firstPatchPath()
{
    const auto alphaOneIn = [] (const juce::ValueTree& library)
    {
        for (const auto& entry : library)
            if (entry.hasProperty (ids::alpha) && static_cast<double> (entry[ids::alpha]) == 1.0)
                return entry[ids::path].toString();
        return juce::String();
    };

    if (! loadPending.load())
        return alphaOneIn (tree);

    // While the library is read, the file says; an entry added meanwhile is in the tree.
    if (const auto added = alphaOneIn (tree); added.isNotEmpty())
        return added;
    if (! storedFirstPatchRead)
    {
        storedFirstPatchRead = true;
        FileIdentity identity;
        storedFirstPatchPath = readFirstPatchPath (readLibraryFileContent (file, limits, identity), limits);
    }
    return storedFirstPatchPath;
}

bool LibraryStore::fileHasRoomFor (const juce::ValueTree& entry) const
{
    if (libraryEntryProblem (entry, limits).isNotEmpty())
        return true;   // refused for itself, not for want of room

    juce::ValueTree header (tree.getType());
    header.copyPropertiesFrom (tree, nullptr);
    FileBudget budget (header, limits);
    juce::String problem;
    const auto path = entry[ids::path].toString();
    for (const auto& existing : tree)
        if (existing.getNumChildren() == 0 && ! isSamePath (existing[ids::path].toString(), path))
            budget.admit (existing, problem);
    return budget.admit (entry, problem) == FileBudget::Verdict::fits;
}
}
