#pragma once

// One patch is one value tree "patch": "metadata", "parameter_data", "chords" (only with
// chord memory on), "macro_data", "wavetable_data". Readers find children by type.
// This file builds fresh patches and their default metadata, turns the save form's
// input into metadata, and decides which file a patch name becomes.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::upb
{
    // "metadata" with name, author, collection, notes, category, types, timbres (all
    // empty), favourite "0", instrument "Zentrova3" and instrument-version "1.0.2", in
    // that order, which is also the attribute order of saved files.
    juce::ValueTree createDefaultMetadata();

    // "patch" with the default metadata, an empty "parameter_data" and "macro_data"
    // holding "macro1" to "macro4" named "Macro 1" to "Macro 4".
    juce::ValueTree createEmptyPatch();

    // Moves the save form's metadata into the patch's "metadata": the numbered tags
    // "types0".."types9" and "timbres0".."timbres9" become "types"/"timbres" (each
    // non-empty tag followed by a comma), then every non-empty property except "path"
    // replaces the default. The input is taken by value because it is consumed.
    void parseUserInputtedMetadata (juce::ValueTree& patch, juce::ValueTree input);

    // True when a name may become a file name inside a chosen folder: no path separator
    // (either slash), not starting with "." (so not "." or "..", and never a hidden file:
    // ".x" would become ".xml", shared by every such name), not starting with "~" and
    // not absolute. Patch
    // names come from the save form, scanned files and imported collections; anything
    // else could write outside the folder.
    bool isSafeFileName (const juce::String& name);

    // The file a patch called `name` is stored in: the folder's child named by the whole
    // name followed by ".xml" (so "Brass 2.5" becomes "Brass 2.5.xml"). Returns an
    // empty file when the name is empty or not safe (see isSafeFileName).
    juce::File patchFileFor (const juce::File& folder, const juce::String& name);

    // The file a stored path names; an empty file for a path that is not absolute, since
    // stored paths are outside input and a relative one would depend on the working folder.
    juce::File fileFromPath (const juce::String& path);

    // Whether two full paths name the same file, compared as the file system compares
    // names (case-sensitive on Linux).
    bool isSamePath (const juce::String& a, const juce::String& b);
}
