// The library operations that read patch files: the rebuild from the patch folders,
// adding one saved file, importing a collection file, and what they share (the validity
// test and the entry built from a patch).
//
// The rebuild may run on the progress alert's worker. It never touches the live tree
// there: it fills a fresh tree of its own, writes it to the library file, and hands it to
// the message thread, which moves its entries into the live tree and tells the listeners
// once. The scan costs the same for every file however many came before it: duplicates
// are found through an index of the names and collections taken so far, and the library
// file's totals are kept as the entries come in, so the scan keeps exactly what the file
// can hold and says what it leaves out.
//
// The rebuild at start (LibraryRebuildAtStart.cpp) runs the same scan on a thread of its own.

#include "patches/library/LibraryFile.h"
#include "patches/library/LibraryStore.h"
#include "patches/library/MDL_Manager.h"
#include "patches/library/ScanResult.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/Folders.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <sys/stat.h>

namespace tessel::upb
{
namespace
{
    // The names and collections of the entries found so far: a patch whose pair is in it
    // is a duplicate. Texts compare exactly, as the library's own lookup compares them.
    class EntryIndex
    {
    public:
        bool contains (const juce::ValueTree& metadata) const
        {
            return pairs.count (keyOf (metadata)) > 0;
        }

        void add (const juce::ValueTree& metadata)
        {
            pairs.insert (keyOf (metadata));
        }

        void add (const juce::var& name, const juce::var& collection)
        {
            pairs.emplace (name.toString(), collection.toString());
        }

    private:
        static std::pair<juce::String, juce::String> keyOf (const juce::ValueTree& metadata)
        {
            return { metadata[ids::name].toString(), metadata[ids::collection].toString() };
        }

        struct Hash
        {
            size_t operator() (const std::pair<juce::String, juce::String>& p) const noexcept
            {
                // Unsigned: the texts' hashes are any 64-bit values, and their sum may wrap.
                return static_cast<size_t> (static_cast<juce::uint64> (p.first.hashCode64()) * 31u
                                            + static_cast<juce::uint64> (p.second.hashCode64()));
            }
        };
        std::unordered_set<std::pair<juce::String, juce::String>, Hash> pairs;
    };

    // Every file below the folder whose name matches a pattern, hidden files and folders
    // left out. Linked folders are followed, but each real folder is listed once: a link
    // back into a folder already being listed (a folder linked into itself or below its
    // parent) would otherwise list the same files without end. A folder named like a
    // patch ("Pads.xml") is listed in `namedLikePatches` and searched like any other.
    void collectPatchFiles (const juce::File& folder, const juce::StringArray& patterns, ScanProgress* progress,
                            std::set<std::pair<dev_t, ino_t>>& visited, juce::Array<juce::File>& files,
                            juce::Array<juce::File>& namedLikePatches)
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

            // Extensions match whatever their letter case, as they do where most patches
            // are made: "Lead.XML" and "BANK.FXP" copied from another machine are found.
            const auto file = item.getFile();
            const auto name = file.getFileName();
            const bool matches = std::any_of (patterns.begin(), patterns.end(),
                                              [&name] (const juce::String& pattern) { return name.matchesWildcard (pattern, true); });
            if (item.isDirectory())
            {
                if (matches)
                    namedLikePatches.add (file);
                collectPatchFiles (file, patterns, progress, visited, files, namedLikePatches);
            }
            else if (matches)
            {
                files.add (file);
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

    juce::ValueTree readPatchTree (const juce::File& file)
    {
        return patchTreeFrom (readPatchXml (file));
    }

    struct PatchListing
    {
        juce::Array<juce::File> files, namedLikePatches;   // namedLikePatches: folders
    };

    PatchListing listPatchFiles (const juce::File& folder, const juce::String& pattern, ScanProgress* progress);
}

juce::ValueTree LibraryStore::readEntryFromFile (const juce::File& patchFile) const
{
    const auto patch = readPatchTree (patchFile);
    const auto metadata = patch.getChildWithName (ids::metadata);
    if (! metadata.isValid() || MDL_Manager::isPatchInvalid (patch, patchFile) || ! MDL_Manager::isOwnInstrument (metadata))
        return {};
    auto entry = MDL_Manager::readMetadataFromPatch (patch, patchFile.getFullPathName());
    return entryFitsLibrary (entry) ? entry : juce::ValueTree();
}

bool LibraryStore::entryFitsLibrary (const juce::ValueTree& entry) const
{
    const auto problem = libraryEntryProblem (entry, limits);
    if (problem.isEmpty())
        return true;
    LeftOutReport ("patch library").note (FileBudget::Verdict::refused, entry[ids::path].toString(), problem);
    return false;
}

namespace
{
PatchListing listPatchFiles (const juce::File& folder, const juce::String& pattern, ScanProgress* progress)
{
    juce::StringArray patterns;
    patterns.addTokens (pattern, ";", "");
    patterns.trim();
    patterns.removeEmptyStrings();

    PatchListing listing;
    std::set<std::pair<dev_t, ino_t>> visited;
    collectPatchFiles (folder, patterns, progress, visited, listing.files, listing.namedLikePatches);

    // Directory order differs between file systems; sorting makes "which of two duplicates
    // wins" the same on every machine.
    listing.files.sort();
    listing.namedLikePatches.sort();
    return listing;
}
}

LibraryStore::ScanResult LibraryStore::scan (ScanProgress* progress, const juce::Array<juce::File>& folders,
                                             const juce::String& pattern, juce::Array<juce::File>& files,
                                             const LegacyTest& isLegacy, bool stopWithinListings,
                                             const std::unordered_set<juce::String>* listedBefore,
                                             const std::vector<juce::String>& firstInLine) const
{
    ScanResult result;

    // A refresh lists every folder even once stopped (its caller's list shows them); the
    // scan at start, stopped because its instrument goes away, ends at once.
    auto* listingStop = stopWithinListings ? progress : nullptr;
    std::vector<PatchListing> listings;
    double total = 0.0;
    for (const auto& folder : folders)
    {
        listings.push_back (listPatchFiles (folder, pattern, listingStop));
        total += listings.back().files.size();
    }

    EntryIndex index;
    FileBudget budget (result.tree, limits);
    LeftOutReport leftOut ("patch library");
    juce::String problem;

    // A large file's read ends at once when the scan is asked to stop (its instrument may
    // be closing, and waits for it).
    const XmlReadStop stopRead = progress != nullptr ? XmlReadStop ([progress] { return progress->shouldStop(); })
                                                     : XmlReadStop();

    // Which files the library file keeps when it cannot keep them all: first the
    // musician's own saves that a full library could not list, then the files the library
    // listed before the scan, then the others, each in scan order. So room made by a
    // delete goes to the musician's save, and no listed patch gives its place to a file
    // that was left out. The entries stay in scan order.
    struct Admitted
    {
        size_t position;
        juce::ValueTree entry;
    };
    std::vector<Admitted> admitted, waiting;
    const auto admit = [&] (Admitted candidate)
    {
        const auto path = candidate.entry[ids::path].toString();
        if (const auto verdict = budget.admit (candidate.entry, problem); verdict != FileBudget::Verdict::fits)
        {
            leftOut.note (verdict, path, problem);
            if (verdict == FileBudget::Verdict::full)
                result.leftOut.push_back (path);
            return;
        }
        admitted.push_back (std::move (candidate));
    };

    // One file, as the scan takes it; false when the scan was asked to stop.
    const auto take = [&] (const juce::File& file, size_t position, bool waits)
    {
        const auto path = file.getFullPathName();
        if (isLegacy && isLegacy (path))
        {
            result.legacy.push_back (path);
            return true;
        }

        // A file that cannot be read as XML is counted, so the user hears of it; one
        // that reads but is no patch of any instrument is passed over.
        const auto xml = readPatchXml (file, nullptr, stopRead);
        if (xml == nullptr)
        {
            if (progress != nullptr && progress->shouldStop())
                return false;
            result.unreadable.push_back (path);
            return true;
        }

        const auto patch = patchTreeFrom (xml);
        const auto metadata = patch.getChildWithName (ids::metadata);
        if (! metadata.isValid())
            return true;

        if (MDL_Manager::isPatchInvalid (patch, file))
        {
            result.invalid.push_back (path);
            return true;
        }

        if (index.contains (metadata))
        {
            result.duplicates.push_back (path);
            return true;
        }

        if (! MDL_Manager::isOwnInstrument (metadata))
            return true;

        // An entry is flat: only its own size and the file's totals can keep it out.
        index.add (metadata);
        Admitted candidate { position, MDL_Manager::readMetadataFromPatch (patch, path) };
        if (waits)
            waiting.push_back (std::move (candidate));
        else
            admit (std::move (candidate));
        return true;
    };

    // The saves first; each takes its place in scan order when the listing comes to it.
    std::unordered_map<juce::String, size_t> takenFirst;
    for (const auto& path : firstInLine)
    {
        const juce::File file (path);
        const bool listed = std::any_of (listings.begin(), listings.end(),
                                         [&file] (const PatchListing& listing) { return listing.files.contains (file); });
        if (! listed || takenFirst.count (path) != 0)
            continue;
        takenFirst.emplace (path, admitted.size());
        if (! take (file, 0, false))
            break;
    }

    double done = 0.0;
    size_t position = 0;
    for (auto& listing : listings)
    {
        files = std::move (listing.files);

        // Nothing can be read from a folder, however it is named: the user hears of it
        // with the files that could not be read, in the listing's order.
        const auto firstUnreadable = result.unreadable.size();
        for (const auto& folder : listing.namedLikePatches)
            result.unreadable.push_back (folder.getFullPathName());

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

            ++position;
            const auto path = file.getFullPathName();
            if (const auto first = takenFirst.find (path); first != takenFirst.end())
            {
                if (first->second < admitted.size() && admitted[first->second].entry[ids::path].toString() == path)
                    admitted[first->second].position = position;
                continue;
            }
            if (! take (file, position, listedBefore != nullptr && listedBefore->count (path) == 0))
                break;
        }

        std::sort (result.unreadable.begin() + static_cast<std::ptrdiff_t> (firstUnreadable), result.unreadable.end(),
                   [] (const juce::String& a, const juce::String& b) { return juce::File (a) < juce::File (b); });
    }

    for (auto& candidate : waiting)
        admit (std::move (candidate));
    std::stable_sort (admitted.begin(), admitted.end(),
                      [] (const Admitted& a, const Admitted& b) { return a.position < b.position; });
    for (auto& candidate : admitted)
        result.tree.appendChild (candidate.entry, nullptr);

    leftOut.finish();
    return result;
}

juce::String scanning::summaryOfFiles (const juce::File& folder)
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

void LibraryStore::takeScanLists (ScanResult& result)
{
    invalidFiles = std::move (result.invalid);
    legacyFiles = std::move (result.legacy);
    duplicateFiles = std::move (result.duplicates);
    unreadableFiles = std::move (result.unreadable);
    leftOutFiles = std::move (result.leftOut);
}

void LibraryStore::install (ScanResult& result, juce::int64 number)
{
    {
        const juce::ScopedValueSetter<bool> storeAtWork (maintaining, true);
        tree.removeAllChildren (nullptr);
        tree.setProperty (scanning::watchedFolderProperty, result.tree[scanning::watchedFolderProperty], nullptr);

        std::vector<juce::ValueTree> entries (result.tree.begin(), result.tree.end());
        result.tree.removeAllChildren (nullptr);
        pathIndex.reserve (entries.size());
        for (auto& entry : entries)
            tree.appendChild (entry, nullptr);
        takeScanLists (result);
    }

    // The library at the rescan's number; what came after it (a save made as the scan
    // ended, here or in another instance) goes over it before anyone hears of it. A rescan
    // whose file could not be put in place keeps the number the tree had: the acts after
    // it go over the result again, which changes nothing they did not change.
    if (number >= 0)
        seen = builtFrom = number;
    takeInOthersActsNow();
    notifyLibraryChanged ({});
}

bool LibraryStore::rebuild (ScanProgress* progress, const juce::Array<juce::File>& folders, juce::Array<juce::File>& files,
                            const LegacyTest& isLegacy)
{
    // This scan supersedes one still running from the start, and a load.
    stopBackgroundWork();
    ++refreshesUnderWay;   // until its library is taken in

    const auto watched = scanning::summaryOfFiles (watchedFolder);

    // The acts since the scan began go over it; the saves waiting for room come first; what
    // the library file lists keeps its place in a library that cannot hold every file
    // (read from what the library last knew of its file, so the worker never waits for the
    // message thread).
    std::unique_ptr<LibraryActs> connection;
    juce::int64 since = 0;
    std::vector<juce::String> waiting;
    std::vector<LibraryAct> ownActs;
    if (file != juce::File())
    {
        connection = std::make_unique<LibraryActs> (file, limits);
        since = connection->counters().last;
        ownActs = actsCommittedDuringRescan();   // those before `since` among them
        waiting = connection->waitingSaves();
    }
    auto listed = std::make_shared<std::unordered_set<juce::String>>();
    {
        const std::lock_guard<std::mutex> lock (pathsInFileLock);
        *listed = pathsInFile;
    }
    auto result = std::make_shared<ScanResult> (scan (progress, existingFolders (folders), filePattern, files, isLegacy,
                                                      false, listed.get(), waiting));
    result->tree.setProperty (scanning::watchedFolderProperty, watched, nullptr);

    // Written from the fresh tree, which is not shared yet, so the file work stays on the
    // worker. Also after a stop request that came during the scan: what was found is kept
    // (every act is laid over it again at the next start).
    juce::int64 number = -1;
    if (connection != nullptr)
        number = placeRescan (*connection, *result, since, ownActs,
                              progress != nullptr && progress->shouldStop() ? LibraryActs::SnapshotKind::stopped
                                                                            : LibraryActs::SnapshotKind::complete);

    runOnMessageThread ([result, number] (LibraryStore& store)
    {
        --store.refreshesUnderWay;
        store.install (*result, number);
    }, progress);
    return number >= 0;
}

MDL_Manager::RecordedSave MDL_Manager::recordPatchFile (const juce::String& path)
{
    RecordedSave recorded;
    const auto patch = readPatchTree (fileFromPath (path));
    if (! patch.getChildWithName (ids::metadata).isValid())
        return recorded;

    recorded.entry = readMetadataFromPatch (patch, path);
    if (! store->entryFitsLibrary (recorded.entry))
    {
        recorded.entry = {};
        return recorded;
    }

    // An entry the library file could not hold would be gone at the next load: it is not
    // listed now, but its act waits for room (a rescan takes it first), and it is named as
    // the scan names what a full library leaves out.
    recorded.fits = store->fileHasRoomFor (recorded.entry);
    if (! recorded.fits)
    {
        LeftOutReport leftOut ("patch library");
        leftOut.note (FileBudget::Verdict::full, path, {});
        leftOut.finish();
    }

    LibraryAct act;
    act.path = path;
    act.entry = recorded.entry;
    act.waiting = ! recorded.fits;
    recorded.failure = store->commitActs ({ act });
    return recorded;
}

juce::String MDL_Manager::beginSave (const juce::String& path, const juce::ValueTree& patch)
{
    LibraryAct act;
    act.path = path;
    act.entry = readMetadataFromPatch (patch, path);
    act.pending = true;
    if (libraryEntryProblem (act.entry, store->getLimits()).isNotEmpty())
        return {};   // no entry the library can hold: nothing to record
    return store->commitActs ({ act });
}

bool MDL_Manager::listRecordedSave (const RecordedSave& recorded)
{
    if (! recorded.entry.isValid() || ! recorded.fits || recorded.failure.isNotEmpty())
        return false;

    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    // One entry for one file: an entry already at the path described what was there before.
    const auto path = recorded.entry[ids::path].toString();
    store->removeEntriesByPath (path);
    auto entry = recorded.entry.createCopy();
    const bool added = addEntry (entry);
    store->forgetChange (path);   // its act is committed
    if (! added)
        return false;
    setSelected (path, true);
    return true;
}

bool MDL_Manager::addPatchFile (const juce::String& path, bool* libraryIsFull, juce::String* notRecordedBecause)
{
    // The act is committed before the entry is listed: a save is safe before it shows.
    const auto recorded = recordPatchFile (path);
    if (libraryIsFull != nullptr)
        *libraryIsFull = recorded.entry.isValid() && ! recorded.fits;
    if (notRecordedBecause != nullptr)
        *notRecordedBecause = recorded.failure;
    return listRecordedSave (recorded);
}

juce::ValueTree MDL_Manager::readMetadataFromPatch (const juce::ValueTree& patch, const juce::String& path)
{
    // The properties a patch file's metadata is made of, in the file's order. Anything else
    // an outside file carries there (any number of attributes, child elements) is no use
    // to the browser, and would let one file make the library unreadable.
    static const juce::Identifier* const patchFileKeys[] = {
        &ids::name, &ids::author, &ids::collection, &ids::notes, &ids::category, &ids::types, &ids::timbres,
        &ids::favourite, &ids::instrument, &ids::instrumentVersion, &ids::alpha
    };
    const auto isPatchFileKey = [] (const juce::Identifier& key)
    {
        return std::any_of (std::begin (patchFileKeys), std::end (patchFileKeys),
                            [&key] (const juce::Identifier* known) { return *known == key; });
    };

    const auto metadata = patch.getChildWithName (ids::metadata);

    juce::ValueTree entry (ids::libraryEntry);
    for (int i = 0; i < metadata.getNumProperties(); ++i)
        if (const auto key = metadata.getPropertyName (i); isPatchFileKey (key))
            entry.setProperty (key, metadata[key], nullptr);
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
        if (position >= maxTagsPerList)
            break;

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
                                       int& imported, int& invalid, int& duplicates, juce::String* refusedFor)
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

    const auto tell = [refusedFor] (const juce::var& what)
    {
        if (refusedFor != nullptr)
            *refusedFor = what.toString();
    };
    if (collection[ids::instrument].toString() != instrumentName)
    {
        tell (collection[ids::instrument]);
        return refuse (importOtherInstrument);
    }

    // The names are compared with the whole library: while the start's scan is still
    // making it whole, or the stored library is read, the import waits for it.
    if (progress != nullptr)
        while (store->isRebuildingInBackground() || store->isLoading())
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
                                  for (const auto& entry : library.getLibraryTree())
                                      known->emplace_back (entry[ids::name], entry[ids::collection]);
                              }, progress))
        return importDone;   // asked to stop before anything was written

    const auto& collectionName = collection[ids::name];
    for (const auto& [name, entryCollection] : *known)
        if (entryCollection == collectionName)
        {
            tell (collectionName);
            return refuse (importCollectionExists);
        }

    const auto destination = scanFolders != nullptr && scanFolders->size() >= 2 ? (*scanFolders)[1] : juce::File();
    if (destination.getFullPathName().isNotEmpty() && ! destination.exists() && destination == store->defaultUserFolder
        && platform::createFolderIfMissing (destination).failed())
        return refuse (importFolderNotCreated);
    if (destination.getFullPathName().isEmpty() || ! destination.isDirectory())
        return refuse (importNoUserFolder);

    // Looked up for every child: an index, so a large collection into a large library
    // costs no more per patch than a small one.
    EntryIndex knownPairs;
    for (const auto& [name, entryCollection] : *known)
        knownPairs.add (name, entryCollection);
    const auto isKnown = [&knownPairs] (const juce::ValueTree& metadata) { return knownPairs.contains (metadata); };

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

}
