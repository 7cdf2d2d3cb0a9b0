// The library operations that read patch files: the rebuild from the patch folders,
// adding one saved file, importing a collection file, and what they share (the validity
// test and the entry built from a patch).
//
// The rebuild may run on the progress alert's worker. It never touches the live tree
// there: it fills a fresh tree of its own (duplicates are found in that fresh tree, as the
// files come in), writes it to the library file, and hands it to the message thread,
// which moves its entries into the live tree and tells the listeners once.
//
// The rebuild at start runs the same scan on a thread of its own and never waits for the
// message thread: it posts its result, which is applied there only when no other rebuild
// has superseded it and the library did not change meanwhile.

#include "patches/library/MDL_Manager.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/Folders.h"
#include "model/CompressedTreeFile.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace tessel::upb
{
struct MDL_Manager::ScanResult
{
    juce::ValueTree tree { ids::library };
    std::vector<juce::String> invalid, legacy, duplicates, unreadable;
};

namespace
{
    juce::ValueTree findEntryIn (const juce::ValueTree& library, const juce::ValueTree& metadata)
    {
        const auto& name = metadata[ids::name];
        const auto& collection = metadata[ids::collection];
        for (const auto& entry : library)
            if (entry[ids::name] == name && entry[ids::collection] == collection)
                return entry;
        return {};
    }

    // Every file below the folder whose name matches a pattern, hidden files and folders
    // left out. Linked folders are followed, but each real folder is listed once: a link
    // back into a folder already being listed (a folder linked into itself or below its
    // parent) would otherwise list the same files without end.
    void collectPatchFiles (const juce::File& folder, const juce::StringArray& patterns, ScanProgress* progress,
                            std::set<std::pair<dev_t, ino_t>>& visited, juce::Array<juce::File>& files)
    {
        struct stat info {};
        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode)
            || ! visited.emplace (info.st_dev, info.st_ino).second)
            return;

        for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*",
                                                               juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        {
            if (progress != nullptr && progress->shouldStop())
                return;

            const auto file = item.getFile();
            if (item.isDirectory())
            {
                collectPatchFiles (file, patterns, progress, visited, files);
                continue;
            }

            // Extensions match whatever their letter case, as they do where most patches
            // are made: "Lead.XML" and "BANK.FXP" copied from another machine are found.
            const auto name = file.getFileName();
            for (const auto& pattern : patterns)
                if (name.matchesWildcard (pattern, true))
                {
                    files.add (file);
                    break;
                }
        }
    }

    juce::ValueTree patchTreeFrom (const std::unique_ptr<juce::XmlElement>& xml)
    {
        // The tag must be exactly "patch"; the framework's own test ignores letter case.
        if (xml == nullptr || xml->getTagName() != ids::patch.toString())
            return {};
        return juce::ValueTree::fromXml (*xml);
    }

    juce::ValueTree readPatchTree (const MDL_Manager& library, const juce::File& file)
    {
        return patchTreeFrom (library.readPatchFile (file));
    }
}

juce::ValueTree MDL_Manager::readEntryFromFile (const juce::File& file) const
{
    const auto patch = readPatchTree (*this, file);
    const auto metadata = patch.getChildWithName (ids::metadata);
    if (! metadata.isValid() || isPatchInvalid (patch, file) || ! isOwnInstrument (metadata))
        return {};
    return readMetadataFromPatch (patch, file.getFullPathName());
}

juce::Array<juce::File> MDL_Manager::listPatchFiles (const juce::File& folder, const juce::String& pattern,
                                                     ScanProgress* progress)
{
    juce::StringArray patterns;
    patterns.addTokens (pattern, ";", "");
    patterns.trim();
    patterns.removeEmptyStrings();

    juce::Array<juce::File> files;
    std::set<std::pair<dev_t, ino_t>> visited;
    collectPatchFiles (folder, patterns, progress, visited, files);

    // Directory order differs between file systems; sorting makes "which of two duplicates
    // wins" the same on every machine.
    files.sort();
    return files;
}

juce::Array<juce::File> MDL_Manager::existingScanFolders() const
{
    juce::Array<juce::File> folders;
    if (scanFolders != nullptr)
        for (const auto& folder : *scanFolders)
            if (folder.getFullPathName().isNotEmpty() && folder.exists())
                folders.add (folder);
    return folders;
}

MDL_Manager::ScanResult MDL_Manager::scan (ScanProgress* progress, const juce::Array<juce::File>& folders,
                                           const juce::String& pattern, juce::Array<juce::File>& files,
                                           const LegacyTest& isLegacy, bool stopWithinListings) const
{
    ScanResult result;

    // A refresh lists every folder even once stopped (its caller's list shows them); the
    // scan at start, stopped because its instrument goes away, ends at once.
    auto* listingStop = stopWithinListings ? progress : nullptr;
    double total = 0.0;
    for (const auto& folder : folders)
        total += listPatchFiles (folder, pattern, listingStop).size();

    double done = 0.0;
    for (const auto& folder : folders)
    {
        files = listPatchFiles (folder, pattern, listingStop);

        for (const auto& file : files)
        {
            if (progress != nullptr)
            {
                // Stops this folder only; the next folder's first file stops it in turn.
                if (progress->shouldStop())
                    break;
                if (total > done)
                    done += 1.0;
                progress->setProgress (done / total);
            }

            const auto path = file.getFullPathName();
            if (isLegacy && isLegacy (path))
            {
                result.legacy.push_back (path);
                continue;
            }

            // A file that cannot be read as XML is counted, so the user hears of it; one
            // that reads but is no patch of any instrument is passed over.
            const auto xml = readPatchFile (file);
            if (xml == nullptr)
            {
                result.unreadable.push_back (path);
                continue;
            }

            const auto patch = patchTreeFrom (xml);
            const auto metadata = patch.getChildWithName (ids::metadata);
            if (! metadata.isValid())
                continue;

            if (isPatchInvalid (patch, file))
            {
                result.invalid.push_back (path);
                continue;
            }

            if (findEntryIn (result.tree, metadata).isValid())
            {
                result.duplicates.push_back (path);
                continue;
            }

            if (! isOwnInstrument (metadata))
                continue;

            result.tree.appendChild (readMetadataFromPatch (patch, path), nullptr);
        }
    }

    return result;
}

namespace
{
    const juce::Identifier watchedFolderProperty { "watchedFolder" };

    // The number, total size and latest change of the files below a folder ("" when there
    // is no such folder).
    juce::String summaryOfFiles (const juce::File& folder)
    {
        if (folder == juce::File() || ! folder.isDirectory())
            return {};

        juce::int64 count = 0, bytes = 0, latest = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        {
            ++count;
            bytes += entry.getFileSize();
            latest = std::max (latest, entry.getModificationTime().toMilliseconds());
        }
        return juce::String (count) + " " + juce::String (bytes) + " " + juce::String (latest);
    }
}

bool MDL_Manager::watchedFolderChanged() const
{
    return libraryTree[watchedFolderProperty].toString() != summaryOfFiles (watchedFolder);
}

void MDL_Manager::markIncomplete (juce::ValueTree& tree)
{
    // No folder summary reads so, so the next start finds the library out of date.
    tree.setProperty (watchedFolderProperty, "incomplete", nullptr);
}

void MDL_Manager::install (ScanResult& result)
{
    libraryTree.removeAllChildren (nullptr);
    libraryTree.setProperty (watchedFolderProperty, result.tree[watchedFolderProperty], nullptr);

    std::vector<juce::ValueTree> entries (result.tree.begin(), result.tree.end());
    result.tree.removeAllChildren (nullptr);
    for (auto& entry : entries)
        libraryTree.appendChild (entry, nullptr);

    invalidFiles = std::move (result.invalid);
    legacyFiles = std::move (result.legacy);
    duplicateFiles = std::move (result.duplicates);
    unreadableFiles = std::move (result.unreadable);

    listeners.call ([] (Listener& l) { l.libraryChanged ({}); });
}

bool MDL_Manager::rebuildLibrary (ScanProgress* progress, juce::Array<juce::File>& files, const LegacyTest& isLegacy)
{
    // This scan supersedes one still running from the start.
    stopRebuildInBackground();

    const auto watched = summaryOfFiles (watchedFolder);
    auto result = std::make_shared<ScanResult> (scan (progress, existingScanFolders(), filePattern, files, isLegacy));
    result->tree.setProperty (watchedFolderProperty, watched, nullptr);

    // Written from the fresh tree, which has no "selected" and is not shared yet, so the
    // file work stays on the worker. Also after a stop request: what was found is kept.
    const bool saved = saveGzippedValueTree (result->tree, libraryFile);

    runOnMessageThread ([result] (MDL_Manager& library) { library.install (*result); }, progress);
    return saved;
}

bool MDL_Manager::addPatchFile (const juce::String& path)
{
    const auto patch = readPatchTree (*this, fileFromPath (path));
    if (! patch.getChildWithName (ids::metadata).isValid())
        return false;

    auto entry = readMetadataFromPatch (patch, path);
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    // One entry for one file: an entry already at the path described what was there before.
    removeEntriesByPath (path);
    libraryTree.appendChild (entry, nullptr);
    listeners.call ([&entry] (Listener& l) { l.entryAdded (entry); });
    setSelected (entry[ids::path].toString(), true);
    return true;
}

juce::ValueTree MDL_Manager::readMetadataFromPatch (const juce::ValueTree& patch, const juce::String& path)
{
    const auto metadata = patch.getChildWithName (ids::metadata);

    juce::ValueTree entry (ids::libraryEntry);
    entry.copyPropertiesAndChildrenFrom (metadata, nullptr);
    entry.setProperty (ids::path, path, nullptr);
    splitTagList (entry, metadata[ids::timbres].toString(), ids::timbres);
    splitTagList (entry, metadata[ids::types].toString(), ids::types);

    const auto macros = patch.getChildWithName (ids::macroData);
    for (int n = 1; n <= 4; ++n)
        entry.setProperty (numberedId (ids::macroLabelPrefix, n),
                           macros.getChildWithName (numberedId (ids::macroPrefix, n))[ids::name],
                           nullptr);
    return entry;
}

void MDL_Manager::splitTagList (juce::ValueTree& entry, const juce::String& text, const juce::Identifier& name)
{
    int position = 0;
    for (const auto& piece : juce::StringArray::fromTokens (text.trim(), ",", ""))
    {
        if (piece.isEmpty())
            continue;

        // A piece of spaces only keeps its position but sets nothing ("Bass, ,Lead" gives
        // name0 and name2): stored libraries rely on these numbers.
        const auto tag = piece.trim();
        if (tag.isNotEmpty())
            entry.setProperty (numberedId (name.toString(), position), tag, nullptr);
        ++position;
    }
    entry.removeProperty (name, nullptr);
}

bool MDL_Manager::isPatchInvalid (const juce::ValueTree& patch, const juce::File& file)
{
    for (const auto* child : { &ids::metadata, &ids::parameterData, &ids::macroData })
        if (! patch.getChildWithName (*child).isValid())
            return true;

    const auto metadata = patch.getChildWithName (ids::metadata);
    for (const auto* key : { &ids::name, &ids::author, &ids::collection })
        if (! metadata.hasProperty (*key))
            return true;
    if (metadata[ids::collection].toString().isEmpty())
        return true;

    for (const auto* key : { &ids::notes, &ids::category, &ids::favourite, &ids::instrument, &ids::types, &ids::timbres })
        if (! metadata.hasProperty (*key))
            return true;

    return file.getFullPathName().isNotEmpty() && ! file.existsAsFile();
}

int MDL_Manager::importCollectionFile (ScanProgress* progress, const juce::File& collectionFile,
                                       int& imported, int& invalid, int& duplicates)
{
    const auto refuse = [progress] (ImportStatus status)
    {
        if (progress != nullptr)
            progress->requestStop();
        return static_cast<int> (status);
    };

    const auto collection = loadGzippedValueTree (collectionFile, treeLimits::collection);
    if (! collection.isValid() || collection.getType() != ids::collectionRoot)
        return refuse (importUnreadable);

    if (collection[ids::instrument].toString() != instrumentName)
        return refuse (importOtherInstrument);

    // The names are compared with the whole library: while the start's scan is still
    // making it whole, the import waits for it.
    if (progress != nullptr)
        while (isRebuildingInBackground())
        {
            if (progress->shouldStop())
                return importDone;
            juce::Thread::sleep (10);
        }

    // The live tree belongs to the message thread; the import compares against a copy of
    // the names and collections taken there.
    auto known = std::make_shared<std::vector<std::pair<juce::var, juce::var>>>();
    if (! runOnMessageThread ([known] (MDL_Manager& library)
                              {
                                  for (const auto& entry : library.libraryTree)
                                      known->emplace_back (entry[ids::name], entry[ids::collection]);
                              }, progress))
        return importDone;   // asked to stop before anything was written

    const auto& collectionName = collection[ids::name];
    for (const auto& [name, entryCollection] : *known)
        if (entryCollection == collectionName)
            return refuse (importCollectionExists);

    const auto destination = scanFolders != nullptr && scanFolders->size() >= 2 ? (*scanFolders)[1] : juce::File();
    if (destination.getFullPathName().isNotEmpty() && ! destination.exists() && destination == defaultUserFolder
        && platform::createFolderIfMissing (destination).failed())
        return refuse (importFolderNotCreated);
    if (destination.getFullPathName().isEmpty() || ! destination.isDirectory())
        return refuse (importNoUserFolder);

    const auto isKnown = [&known] (const juce::ValueTree& metadata)
    {
        for (const auto& [name, entryCollection] : *known)
            if (name == metadata[ids::name] && entryCollection == metadata[ids::collection])
                return true;
        return false;
    };

    bool allWritten = true;
    const int numChildren = collection.getNumChildren();
    for (int i = 0; i < numChildren; ++i)
    {
        if (progress != nullptr)
        {
            if (progress->shouldStop())
                break;
            progress->setProgress (static_cast<double> (i + 1) / numChildren);
        }

        const auto patch = collection.getChild (i);
        const auto metadata = patch.getChildWithName (ids::metadata);

        // A name that cannot be a file name inside the user folder ("../x", "/tmp/x",
        // "~") makes the patch invalid: it would be written somewhere else.
        const auto target = getPatchFileFor (destination, metadata[ids::name].toString());
        if (isPatchInvalid (patch, {}) || target.getFullPathName().isEmpty())
        {
            ++invalid;
            continue;
        }

        if (isKnown (metadata))
        {
            ++duplicates;
            continue;
        }

        // A patch of another collection already there under that name is never replaced:
        // the imported one counts as invalid. (Any other file goes to the trash once the
        // new one is written.)
        if (target.existsAsFile())
            if (const auto existing = readPatchXml (target))
                if (const auto existingMetadata = juce::ValueTree::fromXml (*existing).getChildWithName (ids::metadata);
                    existingMetadata.isValid() && existingMetadata[ids::collection] != metadata[ids::collection])
                {
                    ++invalid;
                    continue;
                }

        if (writePatchXmlKeepingOldInTrash (patch, target))
            ++imported;
        else
            allWritten = false;
    }

    return allWritten ? importDone : importWriteFailed;
}

//==============================================================================
// The rebuild at start, on a thread of its own.

namespace
{
class RebuildThread : public juce::Thread
{
public:
    explicit RebuildThread (std::function<void (ScanProgress&)> jobToRun)
        : juce::Thread ("Zentrova3 library scan"), job (std::move (jobToRun)) {}

    void run() override
    {
        ScanProgress progress (*this);
        job (progress);
    }

private:
    std::function<void (ScanProgress&)> job;
};
}

void MDL_Manager::startRebuildInBackground (const LegacyTest& isLegacy, const juce::File& firstPatchFolder)
{
    // The first patch is the entry with "alpha" 1, which lies in the factory bank: when the
    // library at hand has none, that folder's entries come in now, so the instrument
    // starts on it as before. Its files only: the other folders wait for the scan.
    const auto hasFirstPatch = [this]
    {
        for (const auto& entry : libraryTree)
            if (entry.hasProperty (ids::alpha) && static_cast<double> (entry[ids::alpha]) == 1.0)
                return true;
        return false;
    };
    if (! hasFirstPatch() && existingScanFolders().contains (firstPatchFolder))
    {
        juce::Array<juce::File> files;
        auto found = scan (nullptr, { firstPatchFolder }, filePattern, files, isLegacy);
        for (int i = 0; i < found.tree.getNumChildren();)
        {
            auto entry = found.tree.getChild (i);
            if (findEntryByPath (entry[ids::path].toString()).isValid())
            {
                ++i;
                continue;
            }
            found.tree.removeChild (i, nullptr);
            libraryTree.appendChild (entry, nullptr);
        }
    }

    const std::lock_guard<std::mutex> lock (rebuildLock);
    if (rebuildThread != nullptr)
        rebuildThread->stopThread (-1);

    const int generation = ++rebuildGeneration;
    rebuildPending = true;
    rebuildStale = false;
    backgroundLegacyTest = isLegacy;

    // The worker works on copies (the browser may edit the folder list meanwhile) and
    // reaches the library only through the message thread, by its token.
    rebuildThread = std::make_unique<RebuildThread> (
        [this, generation, token = self, folders = existingScanFolders(), pattern = filePattern, isLegacy,
         watched = watchedFolder, file = libraryFile] (ScanProgress& progress)
        {
            const auto summary = summaryOfFiles (watched);
            juce::Array<juce::File> files;
            auto result = std::make_shared<ScanResult> (scan (&progress, folders, pattern, files, isLegacy, true));
            if (progress.shouldStop())
                return;   // a stopped scan is incomplete: nothing is written or applied

            result->tree.setProperty (watchedFolderProperty, summary, nullptr);
            if (! saveGzippedValueTree (result->tree, file))
                std::fprintf (stderr, "Zentrova3: the patch library could not be written to %s\n",
                              file.getFullPathName().toRawUTF8());

            juce::MessageManager::callAsync ([token, generation, result]
            {
                if (auto* library = *token)
                    library->applyBackgroundRebuild (generation, *result);
            });
        });
    rebuildThread->startThread();
}

void MDL_Manager::stopRebuildInBackground()
{
    const std::lock_guard<std::mutex> lock (rebuildLock);
    ++rebuildGeneration;   // a result already on its way is dropped
    rebuildPending = false;
    if (rebuildThread != nullptr)
    {
        rebuildThread->stopThread (-1);
        rebuildThread.reset();
    }
}

void MDL_Manager::noteChangeDuringRebuild()
{
    if (rebuildPending.load())
        rebuildStale = true;
}

namespace
{
    // Whether two libraries hold the same entries in the same order ("selected" aside).
    bool sameEntries (const juce::ValueTree& live, const juce::ValueTree& fresh)
    {
        if (live.getNumChildren() != fresh.getNumChildren())
            return false;
        for (int i = 0; i < live.getNumChildren(); ++i)
        {
            auto entry = live.getChild (i).createCopy();
            entry.removeProperty (ids::selected, nullptr);
            if (! entry.isEquivalentTo (fresh.getChild (i)))
                return false;
        }
        return true;
    }
}

void MDL_Manager::applyBackgroundRebuild (int generation, ScanResult& result)
{
    if (generation != rebuildGeneration.load() || ! rebuildPending.load())
        return;

    // The library changed while the files were read (a save, a rename, a delete): the
    // scan may have missed that, so it starts again from the files as they are now.
    if (rebuildStale)
    {
        startRebuildInBackground (backgroundLegacyTest);
        return;
    }

    {
        const std::lock_guard<std::mutex> lock (rebuildLock);
        if (rebuildThread != nullptr)
            rebuildThread->stopThread (-1);   // it has posted this and ended
        rebuildThread.reset();
        rebuildPending = false;
    }

    if (! result.unreadable.empty())
        std::fprintf (stderr, "Zentrova3: %s\n",
                      describeUnreadableFiles (result.unreadable.size()).replace ("\n", " ").toRawUTF8());

    // The same entries as the library already shows (the usual case: nothing changed but
    // the factory folder's dates): the lists and the summary are taken, nothing is redrawn.
    if (sameEntries (libraryTree, result.tree))
    {
        libraryTree.setProperty (watchedFolderProperty, result.tree[watchedFolderProperty], nullptr);
        invalidFiles = std::move (result.invalid);
        legacyFiles = std::move (result.legacy);
        duplicateFiles = std::move (result.duplicates);
        unreadableFiles = std::move (result.unreadable);
        return;
    }

    // The current patch's entry stays marked, without loading it again.
    juce::String selectedPath;
    for (const auto& entry : libraryTree)
        if (entry[ids::selected] == juce::var (true))
            selectedPath = entry[ids::path].toString();

    install (result);

    if (auto entry = findEntryByPath (selectedPath); entry.isValid())
        entry.setPropertyExcludingListener (this, ids::selected, true, nullptr);
}
}
