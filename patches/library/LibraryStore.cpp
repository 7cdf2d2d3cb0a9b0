// The store's life, its views, its tree's bookkeeping and the start: the load of the
// stored library on a thread of its own, and the first patch read from the file while
// that runs.

#include "patches/library/LibraryStore.h"
#include "patches/library/LibraryFile.h"
#include "patches/library/LibraryThread.h"
#include "patches/library/MDL_Manager.h"
#include "patches/library/ScanResult.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"

#include <juce_events/juce_events.h>

#include <cstring>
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
      journal (libraryFile != juce::File() ? std::make_unique<LibraryJournal> (libraryFile, limits) : nullptr),
      tree (ids::library),
      self (std::make_shared<LibraryStore*> (this))
{
    tree.addListener (this);
}

LibraryStore::~LibraryStore()
{
    // What the entries' last changes were goes into a record, small: the library file is
    // not written now (a full one takes seconds, and a host waits for this close), but by
    // the next write of any instance, or at the next start.
    recordPendingChanges();
    closing = true;
    *self = nullptr;
    stopBackgroundWork();
    stopWriter();
    tree.removeListener (this);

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
        pathIndex.add (changed);
    if (! maintaining && property != ids::selected)
        changedSinceRecord.insert (changed[ids::path].toString());
    ++libraryVersion;
    noteChangeDuringRebuild();
}

void LibraryStore::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == tree)
    {
        pathIndex.add (child);
        if (! maintaining)
            changedSinceRecord.insert (child[ids::path].toString());
        ++libraryVersion;
        noteChangeDuringRebuild();
    }
}

void LibraryStore::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == tree)
    {
        pathIndex.remove (child);
        ++libraryVersion;
        noteChangeDuringRebuild();
    }
}

void LibraryStore::valueTreeRedirected (juce::ValueTree& redirected)
{
    // Someone made the library's tree refer to another one: every entry is new.
    if (redirected == tree)
    {
        pathIndex.rebuild();
        ++libraryVersion;
        noteChangeDuringRebuild();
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

//==============================================================================
void LibraryStore::startOnce (const LegacyTest& isLegacy, const juce::File& firstPatchFolder,
                              const juce::Array<juce::File>& folders)
{
    if (started)
        return;
    started = true;

    // A stored library is used unless the factory patches changed since it was built (a
    // library written before they were installed would otherwise stay empty): that is
    // known once it is read, and then it is rebuilt in the background.
    if (file.existsAsFile())
    {
        rebuildAfterLoad = true;
        rebuildWhenLoaded = isLegacy;
        rebuildFirstPatchFolder = firstPatchFolder;
        rebuildFolders = folders;
        startLoad();
        return;
    }
    startRebuildInBackground (isLegacy, firstPatchFolder, folders);
}

void LibraryStore::startLoad()
{
    const std::lock_guard<std::mutex> lock (loadLock);
    const int generation = ++loadGeneration;
    loadPending = true;
    loadThread = std::make_unique<LibraryJobThread> ("Zentrova3 library load",
        [this, token = self, generation, libraryFile = file, treeLimits = limits] (ScanProgress& progress)
        {
            // Everything but the tree's taking in is done here: the reading, and what the
            // library and its file agree on.
            auto loaded = std::make_shared<Loaded>();
            // Changes recorded beside the library that its file does not hold yet, read
            // before the file: a record a writer removes meanwhile is in the file then (the
            // store outlives this thread: it stops it and waits before it goes).
            loaded->records = untakenRecords();
            const auto content = readLibraryFileContent (libraryFile, treeLimits, loaded->identity);
            auto* thread = juce::Thread::getCurrentThread();
            StoppableContent stream (content, *thread);
            loaded->stored = loadGzippedValueTree (stream, treeLimits);
            if (progress.shouldStop())
                return;
            loaded->base.takeAll (loaded->stored, loaded->identity);
            std::unordered_set<juce::String> seen;
            seen.reserve (static_cast<size_t> (loaded->stored.getNumChildren()));
            for (const auto& entry : loaded->stored)
                if (auto path = entry[ids::path].toString(); ! seen.insert (path).second)
                    loaded->pathsHeldTwice.push_back (path);
            if (progress.shouldStop())
                return;
            juce::MessageManager::callAsync ([token, generation, loaded]
            {
                if (auto* store = *token; store != nullptr && generation == store->loadGeneration.load())
                    store->installLoaded (*loaded);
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
    const juce::ScopedValueSetter<bool> storeAtWork (maintaining, true);
    tree.removeAllChildren (nullptr);

    const auto records = untakenRecords();   // before the file (see startLoad)
    FileIdentity identity;
    const auto content = readLibraryFileContent (file, limits, identity);
    const auto stored = loadGzippedValueTree (content, limits);
    {
        const std::lock_guard<std::mutex> lock (fileWriteLock);
        base.takeAll (stored, identity);
    }
    if (! stored.isValid())
        return takeInRecords (records);

    // The stored tree is ours alone, so its entries move over instead of being copied.
    // Those without an absolute path name no file and stay behind. Paths are compared as
    // written: the library writes full paths as the file system gives them.
    tree.copyPropertiesFrom (stored, nullptr);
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
        tree.appendChild (entry, nullptr);
    }

    // A library that lists one file twice (written by an older rename that replaced
    // another patch's file) keeps one entry, read again from the file itself: the other
    // would load a patch it does not describe.
    for (const auto& path : pathIndex.pathsHeldTwice())
    {
        removeEntriesByPath (path);
        ++removedCount;
        if (const auto entry = readEntryFromFile (juce::File (path)); entry.isValid())
            tree.appendChild (entry, nullptr);
    }

    // What was recorded beside the library and is not in its file yet.
    if (takeInRecords (records) > 0)
        ++removedCount;   // counts as a change: the caller saves
    return removedCount;
}

void LibraryStore::installLoaded (Loaded& loaded)
{
    loadPending = false;
    {
        const std::lock_guard<std::mutex> lock (fileWriteLock);
        base = std::move (loaded.base);
    }

    int removed = 0;
    if (auto& stored = loaded.stored; stored.isValid())
    {
        const juce::ScopedValueSetter<bool> storeAtWork (maintaining, true);

        // Entries the instances added while the file was read (a patch saved at once)
        // stay, and are not listed twice. Entries without an absolute path name no file.
        tree.copyPropertiesFrom (stored, nullptr);
        std::vector<juce::ValueTree> entries (stored.begin(), stored.end());
        stored.removeAllChildren (nullptr);
        const bool alone = tree.getNumChildren() == 0;
        pathIndex.reserve (entries.size() + static_cast<size_t> (tree.getNumChildren()));
        for (auto& entry : entries)
        {
            const auto path = entry[ids::path].toString();
            if (! juce::File::isAbsolutePath (path))
                ++removed;
            else if (alone || ! pathIndex.find (path).isValid())
                tree.appendChild (entry, nullptr);
        }

        // A library that lists one file twice (written by an older rename that replaced
        // another patch's file) keeps one entry, read again from the file itself.
        for (const auto& path : loaded.pathsHeldTwice)
        {
            removeEntriesByPath (path);
            ++removed;
            if (const auto entry = readEntryFromFile (juce::File (path)); entry.isValid())
                tree.appendChild (entry, nullptr);
        }
    }

    // What was recorded beside the library and is not in its file yet (a save whose
    // instance closed, or was killed, before the library file was written) is listed
    // now, and written with the first save after the load.
    if (takeInRecords (loaded.records) > 0)
        saveWhenLoaded = true;

    notifyLibraryChanged ({});

    if (rebuildAfterLoad)
    {
        rebuildAfterLoad = false;
        if (watchedFolderChanged())
        {
            startRebuildInBackground (rebuildWhenLoaded, rebuildFirstPatchFolder, rebuildFolders);
            return;
        }
    }

    // Whether the entries' files are still there is asked in the background.
    checkFilesInBackground (removed);

    if (std::exchange (saveWhenLoaded, false))
        saveInBackground();
}

//==============================================================================
namespace
{
    // The first entry of a stored library whose "alpha" is 1, read from the file's
    // stream as far as that entry and no further. Entries are flat; anything else this
    // reader does not expect ends it with nothing (the load finds the patch later).
    class FirstPatchReader
    {
    public:
        FirstPatchReader (juce::InputStream& compressed, const TreeLimits& treeLimits)
            : stream (&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat), limits (treeLimits) {}

        juce::String find()
        {
            juce::String text;
            int count = 0;
            if (! string (text) || ! number (count) || count > limits.maxPropertiesPerNode)
                return {};
            for (int i = 0; i < count; ++i)
                if (! string (text) || ! skipValue())
                    return {};
            int entries = 0;
            if (! number (entries) || entries > limits.maxNodes)
                return {};

            for (int e = 0; e < entries; ++e)
            {
                juce::String path;
                bool first = false;
                if (! string (text) || ! number (count) || count > limits.maxPropertiesPerNode)
                    return {};
                for (int i = 0; i < count; ++i)
                {
                    juce::String name;
                    juce::var value;
                    if (! string (name) || ! readValue (value))
                        return {};
                    if (name == ids::alpha.toString())
                        first = ! value.isVoid() && static_cast<double> (value) == 1.0;
                    else if (name == ids::path.toString())
                        path = value.toString();
                }
                int children = 0;
                if (! number (children) || children != 0)
                    return {};
                if (first)
                    return path;
            }
            return {};
        }

    private:
        juce::GZIPDecompressorInputStream stream;
        const TreeLimits& limits;
        juce::int64 consumed = 0;

        bool bytes (void* destination, int size)
        {
            consumed += size;
            return consumed <= limits.maxBytes && stream.read (destination, size) == size;
        }

        bool string (juce::String& result)
        {
            juce::MemoryOutputStream text;
            for (int i = 0; i <= limits.maxStringBytes; ++i)
            {
                char c = 0;
                if (! bytes (&c, 1))
                    return false;
                if (c == 0)
                {
                    result = text.toUTF8();
                    return true;
                }
                text.writeByte (c);
            }
            return false;
        }

        bool number (int& result)
        {
            juce::uint8 size = 0;
            if (! bytes (&size, 1) || (size & 0x80) != 0 || size > 4)
                return false;
            juce::uint8 data[4] {};
            if (! bytes (data, size))
                return false;
            juce::uint32 value = 0;
            for (int i = 0; i < size; ++i)
                value |= static_cast<juce::uint32> (data[i]) << (8 * i);
            result = static_cast<int> (value & 0x7fffffff);
            return true;
        }

        bool skipValue()
        {
            juce::var ignored;
            return readValue (ignored);
        }

        // The value's own bytes; what it is matters only for a number or a text.
        bool readValue (juce::var& result)
        {
            int size = 0;
            if (! number (size) || size > limits.maxStringBytes + 16)
                return false;
            if (size == 0)
                return true;
            juce::HeapBlock<char> data (static_cast<size_t> (size) + 1, true);
            if (! bytes (data.get(), size))
                return false;
            switch (data[0])
            {
                case 1: if (size == 5) { juce::int32 v; std::memcpy (&v, data.get() + 1, 4); result = v; } break;
                case 4: if (size == 9) { double v; std::memcpy (&v, data.get() + 1, 8); result = v; } break;
                case 5: result = juce::String::fromUTF8 (data.get() + 1); break;
                case 6: if (size == 9) { juce::int64 v; std::memcpy (&v, data.get() + 1, 8); result = v; } break;
                default: break;
            }
            return true;
        }
    };

    juce::String alphaOneIn (const juce::ValueTree& library)
    {
        for (const auto& entry : library)
            if (entry.hasProperty (ids::alpha) && static_cast<double> (entry[ids::alpha]) == 1.0)
                return entry[ids::path].toString();
        return {};
    }
}

juce::String LibraryStore::firstPatchPath()
{
    if (! loadPending.load())
        return alphaOneIn (tree);

    // While the library is read, the file says; an entry added meanwhile is in the tree.
    if (const auto added = alphaOneIn (tree); added.isNotEmpty())
        return added;
    if (! storedFirstPatchRead)
    {
        storedFirstPatchRead = true;
        FileIdentity identity;
        const auto content = readLibraryFileContent (file, limits, identity);
        juce::MemoryInputStream stream (content, false);
        storedFirstPatchPath = FirstPatchReader (stream, limits).find();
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
