#pragma once

// Patch files on disk: XML text in the framework's default format (declaration, empty
// line, two-space indents, attributes wrapped after 60 characters, CR LF line ends,
// UTF-8). Every write goes to a temporary sibling that is renamed over the target, so
// a crash never leaves half a patch; a failed write returns false.

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace tessel::upb
{
    // The text a patch file holds for the tree (empty when the tree is invalid).
    juce::String patchToXmlText (const juce::ValueTree& patch);

    // Writes the tree as a patch file. The target's folder must exist: a patch is never
    // saved into a folder the user did not choose. Returns false when nothing was written
    // (missing folder, no permission, disk full); the previous file is then untouched.
    bool writePatchXml (const juce::ValueTree& patch, const juce::File& file);

    // Like writePatchXml, but an existing file is moved to the trash once the new content
    // is safely on disk beside it, so an overwritten patch can still be recovered. When
    // the old file cannot be trashed it stays in place and false is returned.
    bool writePatchXmlKeepingOldInTrash (const juce::ValueTree& patch, const juce::File& file);

    // The parsed file, or nothing when it is missing, a folder, unreadable or not XML.
    std::unique_ptr<juce::XmlElement> readPatchXml (const juce::File& file);
}
