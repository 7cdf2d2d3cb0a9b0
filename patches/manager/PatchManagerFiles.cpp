// Saving, renaming and moving patch files.
//
// Each writes the new file first (atomically) and only then touches what was there: the
// replaced file goes to the trash, the old name is deleted, the library entry is
// replaced. A failed write therefore leaves every file, the library, the current patch
// and the macros as they were, and the listeners hear showWarning instead.

#include "patches/manager/PatchManager.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "model/macros/MacroManager.h"

namespace tessel::upb
{
namespace
{
    // The patch file at a path, as renaming and moving read it: nothing for an empty
    // path, a folder, a missing file or a file that does not parse.
    juce::ValueTree readPatchAt (const MDL_Manager& library, const juce::String& path)
    {
        const auto file = fileFromPath (path);
        if (! file.existsAsFile())
            return {};
        const auto xml = library.readPatchFile (file);
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    // The target of a save, rename or move, or a warning saying why there is none.
    juce::File targetFor (const juce::String& folderPath, const juce::String& name, const juce::String& what, juce::String& warning)
    {
        if (name.isEmpty() || ! isSafeFileName (name))
        {
            warning = "Could not " + what + ".\n\"" + name + "\" cannot be used as a file name.";
            return {};
        }

        const auto target = MDL_Manager::getPatchFileFor (fileFromPath (folderPath), name);
        if (target == juce::File())
            warning = "Could not " + what + ".\nThe folder \"" + folderPath + "\" cannot be used.";
        return target;
    }
}

juce::String PatchManager::fileInTheWayWarning (const juce::File& target)
{
    return "Could not rename the patch.\nA file named '" + target.getFileName() + "' is already in "
           + target.getParentDirectory().getFullPathName() + ".\nPlease choose another name";
}

namespace
{
    juce::String writeFailedWarning (const juce::String& what, const juce::File& target)
    {
        return "Could not " + what + ".\nThe file " + target.getFullPathName() + " could not be written.";
    }

    // A saved patch the library did not take: it is on disk, but the browser cannot list it.
    juce::String notListedWarning (const juce::String& name, const juce::File& target, bool libraryIsFull,
                                   const juce::String& notRecordedBecause)
    {
        const auto saved = "The patch '" + name + "' is saved as " + target.getFullPathName() + ",\nbut ";
        if (notRecordedBecause.isNotEmpty())
            return saved + "the patch library could not record it (" + notRecordedBecause + "), so the browser does "
                           "not list it.\nPress Refresh Patches once the library can be written again.";
        if (libraryIsFull)
            return saved + "the patch library is full, so the browser cannot list it.\nTo make room, delete patches or "
                           "collections you no longer use, then press Refresh Patches.";
        return saved + "the patch library could not take it in, so the browser cannot list it.";
    }
}

bool PatchManager::writeSavedPatch (const juce::ValueTree& patch, const juce::File& target, bool inPlace)
{
    // Saving over the current patch rewrites its file; any other file that is in the way
    // goes to the trash once the new one is on disk.
    return inPlace ? library->writePatchFile (patch, target)
                   : writePatchXmlKeepingOldInTrash (patch, target);
}

bool PatchManager::savePatch (juce::ValueTree metadata, const juce::String& folderPath, bool overwrite)
{
    const auto rememberedPath = currentPatchPath;
    juce::String warning;
    auto target = targetFor (folderPath, metadata[ids::name].toString(), "save the patch", warning);
    if (target == juce::File())
    {
        notifyWarning (warning);
        return false;
    }

    // Overwriting the current patch under its own name writes its own file, whatever that
    // file is called (a file named by an older rule that cut dotted names keeps its name).
    const auto currentFile = fileFromPath (rememberedPath);
    if (overwrite && currentFile.existsAsFile() && currentFile.getParentDirectory() == target.getParentDirectory()
        && metadata[ids::name].toString() == getCurrentPatchName())
        target = currentFile;

    const bool overCurrent = isSamePath (target.getFullPathName(), rememberedPath);

    // The form's macro labels reach the live macros while the patch is built; a failed
    // write puts the old ones back.
    const auto labelsBefore = macroManager != nullptr ? macroManager->createMacroDataTree() : juce::ValueTree();

    auto patch = createEmptyPatch();
    parseUserInputtedMetadata (patch, metadata.createCopy());
    if (! overwrite)
        patch.getChildWithName (ids::metadata).removeProperty (ids::alpha, nullptr);
    patch.getChildWithName (ids::parameterData).copyPropertiesAndChildrenFrom (copyParameterState(), nullptr);
    addStateToPatch (patch, metadata);

    // The act first, pending, then the file: whatever ends the program from here on, the
    // next start lists what the file holds. (One that cannot be committed is said below.)
    library->beginSave (target.getFullPathName(), patch);
    if (! writeSavedPatch (patch, target, overCurrent && ! overwrite))
    {
        if (labelsBefore.isValid())
            macroManager->copyMacroProperties (labelsBefore);
        notifyWarning (writeFailedWarning ("save the patch", target));
        return false;
    }

    // The act of what the file holds, before anything else the save does.
    const auto recorded = library->recordPatchFile (target.getFullPathName());

    // The file at the target is the new one now; its old entry goes without a word to the
    // library's listeners, and the recorded entry is listed and selected (which loads it).
    // A save the library could not record leaves the library as it was.
    if (recorded.recorded() && recorded.fits)
        library->removePatchEntry (target.getFullPathName(), false, false);

    setCurrentPatch (patch);
    const bool listed = library->listRecordedSave (recorded);

    if (! overCurrent)
        setCurrentPatchPath (target.getFullPathName());
    else
        notifyListeners ([this] (Listener& l) { l.patchQuickSaved (*this); });

    // The file is written and is the current patch, but the library holds no entry for it.
    if (! listed)
    {
        programChange.refreshLoadingSlots();
        notifyWarning (notListedWarning (metadata[ids::name].toString(), target,
                                         recorded.entry.isValid() && ! recorded.fits, recorded.failure));
    }
    return true;
}

bool PatchManager::renamePatch (const juce::ValueTree& metadata, const juce::String& folderPath, const juce::String& oldFilePath)
{
    auto patch = readPatchAt (*library, oldFilePath);
    if (! patch.isValid())
        return false;

    const auto newName = metadata[ids::name].toString();
    const auto oldFile = fileFromPath (oldFilePath);
    juce::String warning;
    const auto target = targetFor (folderPath, newName, "rename the patch", warning);
    if (target == juce::File())
    {
        notifyWarning (warning);
        return false;
    }

    // A rename never replaces a file it did not come from: that file is another patch.
    const bool sameFile = target == oldFile;
    if (! sameFile && target.exists())
    {
        notifyWarning (fileInTheWayWarning (target));
        return false;
    }

    patch.getOrCreateChildWithName (ids::metadata, nullptr).setProperty (ids::name, newName, nullptr);

    const bool written = sameFile ? library->writePatchFile (patch, target)
                                  : writePatchXmlKeepingOldInTrash (patch, target);
    if (! written)
    {
        notifyWarning (writeFailedWarning ("rename the patch", target));
        return false;
    }

    if (! sameFile)
    {
        oldFile.deleteFile();
        programChange.refreshLoadingSlots();   // a slot of the old file has nothing to load
    }
    return true;
}

bool PatchManager::movePatchToCollection (const juce::ValueTree& entry, const juce::String& folderPath)
{
    auto patch = readPatchAt (*library, entry[ids::path].toString());
    if (! patch.isValid())
        return false;

    const auto source = fileFromPath (entry[ids::path].toString());
    juce::String warning;
    const auto target = targetFor (folderPath, entry[ids::name].toString(), "move the patch", warning);
    if (target == juce::File())
    {
        notifyWarning (warning);
        return false;
    }

    patch.getOrCreateChildWithName (ids::metadata, nullptr).setProperty (ids::collection, entry[ids::collection], nullptr);

    const bool written = target == source ? library->writePatchFile (patch, target)
                                          : writePatchXmlKeepingOldInTrash (patch, target);
    if (! written)
        notifyWarning (writeFailedWarning ("move the patch", target));
    return written;
}
}
