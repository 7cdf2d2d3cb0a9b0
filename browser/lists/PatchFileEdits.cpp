/*
 * Changes one patch on disk first and in the library second, so a failed file operation leaves the
 * patch's entry as it was. The favourite mark goes through a read, edit and write of the file's
 * metadata. A rename goes through a chain of name, duplicate and target checks before the patch
 * manager touches the file. After either one, the entry is updated under a LocalEdit and the
 * library is saved in the background.
 */
#include "browser/lists/PatchFileEdits.h"

#include "patches/library/MDL_Manager.h"
#include "patches/manager/PatchManager.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
PatchFileEdit editPatchFileMetadata (const MDL_Manager& library, const juce::String& path,
                                     const std::function<void (juce::ValueTree&)>& edit)
{
    const juce::File file (path);
    // A relative path would be resolved against the current working directory, so the string
    // itself is tested as well as the file.
    if (! juce::File::isAbsolutePath (path) || ! file.existsAsFile())
        return PatchFileEdit::noFile;
    const auto xml = library.readPatchFile (file);
    auto patch = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    // A null XML gives an invalid tree, whose child is invalid too, so an unparsable file and one
    // without metadata both end as unreadable, with nothing written.
    auto metadata = patch.getChildWithName (ids::metadata);
    if (! metadata.isValid())
        return PatchFileEdit::unreadable;

    // A ValueTree is a reference to shared data: what the edit changes through this handle is
    // already part of the patch written next.
    edit (metadata);
    return library.writePatchFile (patch, file) ? PatchFileEdit::done : PatchFileEdit::writeFailed;
}

bool setPatchFavouriteState (MDL_Manager& library, juce::ValueTree entry, bool favourite)
{
    const auto result = editPatchFileMetadata (library, entry[ids::path].toString(), [favourite] (juce::ValueTree& metadata) {
        metadata.setProperty (ids::favourite, favourite ? 1 : 0, nullptr);
    });
    if (result != PatchFileEdit::done)
        return false;
    {
        const MDL_Manager::LocalEdit ownEdit (library);
        entry.setProperty (ids::favourite, favourite ? 1 : 0, nullptr);
    }
    library.saveLibraryInBackground();
    return true;
}

juce::String patchNameProblem (const juce::String& name)
{
    // Blank names are tested first so that they get their own warning.
    if (name.trim().isEmpty())
        return emptyPatchNameWarning;
    if (! MDL_Manager::isValidFileName (name))
        return invalidPatchNameWarning;
    return {};
}

juce::String renamePatchFile (PatchManager& manager, const juce::String& newPath, const juce::String& currentPath)
{
    const juce::File target (newPath);
    const auto newName = target.getFileNameWithoutExtension();
    if (const auto problem = patchNameProblem (newName); problem.isNotEmpty())
        return problem;
    if (! juce::File::isAbsolutePath (newPath))
        return invalidPatchNameWarning;

    auto& library = *manager.library;
    auto entry = library.findEntryByPath (currentPath);
    const auto collection = entry[ids::collection].toString();
    // The probe carries just the name and collection to look up. A match with the current path is
    // the patch itself and does not count as a duplicate.
    auto probe = juce::ValueTree (ids::metadata).setProperty (ids::name, newName, nullptr)
                                                 .setProperty (ids::collection, collection, nullptr);
    if (const auto existing = library.findEntry (probe); existing.isValid() && existing[ids::path].toString() != currentPath)
        return "A patch with name '" + newName + "' already exists in the Collection '" + collection
               + "'.\nPlease choose another name";

    // Where the patch manager writes it, which is the target for every safe name. Another
    // file there (a patch of another collection) is never replaced.
    const auto written = MDL_Manager::getPatchFileFor (target.getParentDirectory(), newName);
    // File comparison ignores case where the platform's file names do, so there "Lead" can become
    // "lead".
    if (written.exists() && written != juce::File (currentPath))
        return PatchManager::fileInTheWayWarning (written);

    if (! manager.renamePatch (probe, target.getParentDirectory().getFullPathName(), currentPath))
        return "Could not rename the patch '" + entry[ids::name].toString() + "'.";

    // Without a library entry the file rename alone counts as success.
    if (entry.isValid())
    {
        // One entry for one file: a stale entry of that path goes.
        for (auto other = library.findEntryByPath (written.getFullPathName());
             other.isValid() && other != entry; other = library.findEntryByPath (written.getFullPathName()))
            library.getLibraryTree().removeChild (other, nullptr);

        const MDL_Manager::LocalEdit ownEdit (library);
        entry.setProperty (ids::name, newName, nullptr);
        entry.setProperty (ids::path, written.getFullPathName(), nullptr);
        library.saveLibraryInBackground();
    }
    return {};
}
}
