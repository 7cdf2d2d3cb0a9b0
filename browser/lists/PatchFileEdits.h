#pragma once

// Edits of one patch that reach its file, its library entry and the lists together: the
// favourite mark and a new name. The browser wires the patch list's favourite changes
// and its rename action to these. Message thread.

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace tessel::upb
{
class MDL_Manager;
class PatchManager;

enum class PatchFileEdit { done, noFile, unreadable, writeFailed };

// Reads the patch file at the path, applies the edit to its "metadata" and writes it back
// (atomically: a failed write leaves the old file as it was).
PatchFileEdit editPatchFileMetadata (const MDL_Manager& library, const juce::String& path,
                                     const std::function<void (juce::ValueTree&)>& edit);

// Writes "favourite" into the entry's patch file, then into the entry. Returns false,
// with the entry unchanged, when the file could not be read or written.
bool setPatchFavouriteState (MDL_Manager& library, juce::ValueTree entry, bool favourite);

// What a rename with an empty (or blank) name shows.
inline const char* const emptyPatchNameWarning = "The patch name is empty. Please enter a name for the patch.";
// What a save or a rename shows for a name that cannot be a patch file's name.
inline const char* const invalidPatchNameWarning = "Use of invalid character detected in patch name. Please edit your patch name.";

// The warning for a name typed for a patch (emptyPatchNameWarning or
// invalidPatchNameWarning), or nothing when the name can be used.
juce::String patchNameProblem (const juce::String& name);

// Renames the patch file at currentPath to newPath (same folder, the new name and
// ".xml"), after checking the name: the result is empty on success, else the warning to
// show (patchNameProblem's, invalidPatchNameWarning for a relative path, "A patch with
// name '...' already exists in the Collection '...'.\nPlease choose another name", or
// PatchManager::fileInTheWayWarning when another file, such as a patch of another
// collection, has the new name). On success the library entry takes the new name and
// path and the library file is saved; on failure nothing has changed.
juce::String renamePatchFile (PatchManager& manager, const juce::String& newPath, const juce::String& currentPath);
}
