// The library as one instance sees it: its selection and listeners, and the operations
// it asks of the library of the process (LibraryStore.h); the collection export.

#include "patches/library/MDL_Manager.h"
#include "patches/library/LibraryThread.h"
#include "patches/library/LibraryFile.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/FileOperations.h"
#include "model/CompressedTreeFile.h"

#include <juce_events/juce_events.h>

namespace tessel::upb
{
// One selection step of this instance, recorded before the selection loads its patch (so
// the load's own steps join its transaction): its undo selects the entry selected before,
// its redo the entry again, and each tells so once the undo manager has finished (see
// replaySelection).
class MDL_Manager::SelectionChange : public juce::UndoableAction
{
public:
    SelectionChange (std::shared_ptr<MDL_Manager*> libraryToken, juce::String fromPath, juce::String toPath)
        : token (std::move (libraryToken)), from (std::move (fromPath)), to (std::move (toPath)) {}

    bool perform() override
    {
        if (! std::exchange (firstTime, false))
            if (auto* library = *token)
                library->replaySelection (to);
        return true;
    }

    bool undo() override
    {
        if (auto* library = *token)
            library->replaySelection (from);
        return true;
    }

private:
    std::shared_ptr<MDL_Manager*> token;
    juce::String from, to;
    bool firstTime = true;
};

MDL_Manager::MDL_Manager (const juce::File& file, juce::UndoManager* undo, const TreeLimits& limits)
    : store (LibraryStore::forFile (file, limits)),
      undoManager (undo),
      self (std::make_shared<MDL_Manager*> (this))
{
    store->addView (this);
    store->getTree().addListener (this);
}

MDL_Manager::~MDL_Manager()
{
    *self = nullptr;
    store->getTree().removeListener (this);
    store->removeView (this);
}

void MDL_Manager::addListener (Listener* listener)    { listeners.add (listener); }
void MDL_Manager::removeListener (Listener* listener) { listeners.remove (listener); }

void MDL_Manager::tellEntryAdded (const juce::ValueTree& entry)
{
    auto copy = entry;
    listeners.call ([&copy] (Listener& l) { l.entryAdded (copy); });
}

void MDL_Manager::tellLibraryChanged (const juce::ValueTree& entry)
{
    auto copy = entry;
    listeners.call ([&copy] (Listener& l) { l.libraryChanged (copy); });
}

void MDL_Manager::tellChangeNotRecorded (const juce::String& reason)
{
    listeners.call ([&reason] (Listener& l) { l.changeNotRecorded (reason); });
}

void MDL_Manager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Any property of an entry turning true counts as a selection, not only a selection:
    // the browser relies on this (an "alpha" set to a number reloads the patch);
    // "favourite" must not. Only for the instance that made the change.
    if (tree.getParent() != store->getTree() || property == ids::favourite || ! static_cast<bool> (tree[property]))
        return;
    if (localEdits > 0 || (store->getNumViews() == 1 && ! store->isMaintaining()))
        listeners.call ([&tree] (Listener& l) { l.patchSelectionChanged (tree); });
}

//==============================================================================
void MDL_Manager::startAtStart (const LegacyTest& isLegacy, const juce::File& firstPatchFolder)
{
    store->startOnce (isLegacy, firstPatchFolder, scanFolders != nullptr ? *scanFolders : juce::Array<juce::File>());
}

void MDL_Manager::startRebuildInBackground (const LegacyTest& isLegacy, const juce::File& firstPatchFolder)
{
    store->startRebuildInBackground (isLegacy, firstPatchFolder, scanFolders != nullptr ? *scanFolders : juce::Array<juce::File>());
}

void MDL_Manager::stopRebuildInBackground()
{
    if (store->getNumViews() <= 1)
        store->stopBackgroundWork();
}

bool MDL_Manager::saveLibrary()
{
    juce::String failure;
    const bool written = store->saveNow (&failure);
    if (failure.isNotEmpty())
        tellChangeNotRecorded (failure);
    return written;
}

void MDL_Manager::saveLibraryInBackground()
{
    juce::String failure;
    store->saveInBackground (&failure);
    if (failure.isNotEmpty())
        tellChangeNotRecorded (failure);
}

void MDL_Manager::loadLibrary()
{
    // Entries whose file is gone are dropped now, and the library saved once.
    const int removedCount = store->loadStoredEntries();
    if (removedCount + store->dropEntriesOfMissingFilesNow() > 0)
        saveLibrary();
}

bool MDL_Manager::rebuildLibrary (ScanProgress* progress, juce::Array<juce::File>& files, const LegacyTest& isLegacy)
{
    return store->rebuild (progress, scanFolders != nullptr ? *scanFolders : juce::Array<juce::File>(), files, isLegacy);
}

//==============================================================================
juce::ValueTree MDL_Manager::findEntry (const juce::ValueTree& metadata) const
{
    const auto& name = metadata[ids::name];
    const auto& collection = metadata[ids::collection];
    for (const auto& entry : store->getTree())
        if (entry[ids::name] == name && entry[ids::collection] == collection)
            return entry;
    return {};
}

juce::ValueTree MDL_Manager::findEntryByPath (const juce::String& path) const
{
    return store->findEntryByPath (path);
}

bool MDL_Manager::isSelected (const juce::ValueTree& entry) const
{
    return selectedPath.isNotEmpty() && entry[ids::path].toString() == selectedPath;
}

void MDL_Manager::setSelected (const juce::String& path, bool notify)
{
    // While the stored library is read, a path that names a file stands for its entry.
    if (! findEntryByPath (path).isValid() && ! (store->isLoading() && fileFromPath (path).existsAsFile()))
        return;

    if (undoManager != nullptr)
    {
        undoManager->beginNewTransaction();
        undoManager->perform (new SelectionChange (self, selectedPath, path));
    }
    applySelection (path, notify);
}

void MDL_Manager::replaySelection (const juce::String& path)
{
    // An undo or a redo: the patch cannot load while the undo manager works (what a load
    // records would be refused), so it loads right after, and records nothing then.
    selectedPath = path;
    juce::MessageManager::callAsync ([token = self, path]
    {
        auto* library = *token;
        if (library == nullptr || library->selectedPath != path || path.isEmpty())
            return;
        const juce::ScopedValueSetter<bool> replay (library->replaying, true);
        library->applySelection (path, true);
    });
}

void MDL_Manager::applySelection (const juce::String& path, bool notify)
{
    selectedPath = path;
    if (! notify || path.isEmpty())
        return;

    auto entry = findEntryByPath (path);
    if (! entry.isValid())
        entry = juce::ValueTree (ids::libraryEntry).setProperty (ids::path, path, nullptr);
    listeners.call ([&entry] (Listener& l) { l.patchSelectionChanged (entry); });
}

bool MDL_Manager::removePatches (const juce::StringArray& paths, bool notify, bool moveToTrash)
{
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    auto& tree = store->getTree();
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
        tree.removeChild (entry, nullptr);
    }

    if (notify)
    {
        saveLibraryInBackground();
        store->notifyLibraryChanged (findEntryByPath (paths.isEmpty() ? juce::String() : paths[paths.size() - 1]));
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

    store->getTree().removeChild (entry, nullptr);
    if (notify)
    {
        saveLibraryInBackground();
        store->notifyLibraryChanged (entry);
    }
    return true;
}

bool MDL_Manager::removeCollection (const juce::String& collectionName)
{
    juce::StringArray paths;
    const juce::var name (collectionName);
    for (const auto& entry : store->getTree())
        if (entry[ids::collection] == name)
            paths.add (entry[ids::path].toString());
    return removePatches (paths, true, true);
}

bool MDL_Manager::addEntry (juce::ValueTree entry)
{
    if (! store->entryFitsLibrary (entry))
        return false;
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();
    store->getTree().appendChild (entry, nullptr);
    store->notifyEntryAdded (entry);
    return true;
}

bool MDL_Manager::trashInvalidPatches (int answer)
{
    if (answer <= 0)
        return true;

    // The list stays until the next rebuild, so a file may already be gone (trashed by an
    // earlier answer, or by the user): that is not a failure to report.
    bool allTrashed = true;
    for (const auto& path : store->invalidFiles)
        if (const auto file = fileFromPath (path); file.exists())
            allTrashed = platform::moveToTrash (file) && allTrashed;
    return allTrashed;
}

void MDL_Manager::collectCollectionFiles (const juce::String& collectionName)
{
    exportFiles.clear();
    exportItems.clear();

    // The saved library decides, so entries added since the last save stay out: the
    // library knows what its file holds without reading it again.
    const juce::var name (collectionName);
    for (const auto& entry : store->getTree())
    {
        if (entry[ids::collection] != name)
            continue;
        const auto path = entry[ids::path].toString();
        if (store->fileHolds (path) && fileFromPath (path).existsAsFile())
        {
            exportFiles.push_back (path);
            exportItems.push_back ({ path, entry[ids::name].toString() });
        }
    }
}

MDL_Manager::CollectionExport MDL_Manager::writeCollectionFile (const juce::File& destination)
{
    return writeCollectionFile (destination, exportItems, nullptr);
}

MDL_Manager::CollectionExport MDL_Manager::writeCollectionFile (const juce::File& destination,
                                                                const std::vector<ExportItem>& items, ScanProgress* progress)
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
    const auto leaveOut = [&result, &problem] (const ExportItem& item, CollectionExport::Reason reason)
    {
        const auto name = item.name.isNotEmpty() ? item.name : juce::File (item.path).getFileNameWithoutExtension();
        result.leftOut.push_back ({ name, item.path, reason, reason == CollectionExport::Reason::refused ? problem : juce::String() });
    };

    for (size_t i = 0; i < items.size(); ++i)
    {
        if (progress != nullptr)
        {
            if (progress->shouldStop())
            {
                result.stopped = true;
                return result;   // a stopped export writes nothing
            }
            progress->setProgress (static_cast<double> (i) / static_cast<double> (items.size()));
        }

        const auto& item = items[i];
        const auto xml = readPatchXml (fileFromPath (item.path));
        if (xml == nullptr)
        {
            leftOut.note (FileBudget::Verdict::refused, item.path, "it could not be read");
            leaveOut (item, CollectionExport::Reason::unreadable);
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
        leftOut.note (verdict, item.path, problem);
        leaveOut (item, verdict == FileBudget::Verdict::full ? CollectionExport::Reason::full : CollectionExport::Reason::refused);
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
    return runOnMessageThreadFor (*this, self, std::move (job), progress);
}
}
