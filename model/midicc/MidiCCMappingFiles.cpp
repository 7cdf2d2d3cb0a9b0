// The mapping layouts of the MIDI-controller manager: ".tscc" files in the mapping folder,
// each a compressed "MIDICC" tree stamped with the instrument's name.

#include "model/midicc/MidiCCManager.h"

#include "platform/FileOperations.h"
#include "platform/Folders.h"
#include "platform/RegularFileReader.h"
#include "model/CompressedTreeFile.h"
#include "model/settings/SettingsIds.h"

#include <algorithm>

namespace
{
namespace ids = tessel::settings::ids;

// The tree when it is a mapping layout of this instrument, else an invalid tree.
juce::ValueTree ownLayout (const juce::ValueTree& tree)
{
    return tree.getProperty (ids::ccInstrument).toString() == tessel::MidiCCManager::instrumentName ? tree : juce::ValueTree();
}

// Puts the source file's content, read once, at the target's place. The content is
// written beside the target first; a layout already there goes to the trash as a copy just
// before the new file is renamed over it, so the folder never lacks it and a failure never
// costs the old one. The imported file is then removed: an import moves the file.
bool moveIntoPlace (const juce::MemoryBlock& content, const juce::File& source, const juce::File& target)
{
    const bool placed = tessel::platform::replaceFileAtomically (target,
        [&content] (juce::OutputStream& out) { return content.isEmpty() || out.write (content.getData(), content.getSize()); },
        [&target] { return ! target.exists() || tessel::platform::copyToTrash (target); });

    if (placed)
        source.deleteFile();
    return placed;
}
}

namespace tessel
{
juce::File MidiCCManager::getMidiMappingFolder() const
{
    return platform::productCommonDataFolder().getChildFile ("CC");
}

juce::ValueTree MidiCCManager::readMappingFile (const juce::File& file) const
{
    // Compared as the file system compares names, like the folder scan.
    if (file.getFileExtension() != fileExtension)
        return {};

    return ownLayout (loadGzippedValueTree (file, treeLimits::mappingLayout));
}

juce::Result MidiCCManager::importMappingFile (const juce::File& file)
{
    // Read once: the content checked here is the content stored.
    juce::MemoryBlock content;
    if (file.getFileExtension() != fileExtension
        || ! platform::readRegularFile (file, maxCompressedFileBytes (treeLimits::mappingLayout), content)
        || ! ownLayout (loadGzippedValueTree (content, treeLimits::mappingLayout)).isValid())
        return juce::Result::fail ("Invalid mapping file.");

    const auto folder = getMidiMappingFolder();
    const auto target = folder.getChildFile (file.getFileName());
    if (file != target && (platform::createFolderIfMissing (folder).failed() || ! moveIntoPlace (content, file, target)))
        return juce::Result::fail ("Failed to import file.");

    rescanMappingLayouts();
    return juce::Result::ok();
}

juce::Result MidiCCManager::exportMappingFile (const juce::File& file)
{
    const auto folderCreated = platform::createFolderIfMissing (file.getParentDirectory());
    if (folderCreated.failed())
        return folderCreated;

    state.setProperty (ids::ccLayoutName, file.getFileNameWithoutExtension(), nullptr);
    state.setProperty (ids::ccInstrument, instrumentName, nullptr);

    juce::String refusal;
    if (! saveGzippedValueTree (state, file, treeLimits::mappingLayout, &refusal))
        return juce::Result::fail (refusal.isNotEmpty() ? "Failed to save file: the layout holds more mappings than a layout file can."
                                                        : "Failed to save file.");

    rescanMappingLayouts();
    return juce::Result::ok();
}

void MidiCCManager::rescanMappingLayouts()
{
    layouts.removeAllProperties (nullptr);
    layouts.removeAllChildren (nullptr);

    auto files = getMidiMappingFolder().findChildFiles (juce::File::findFiles, false,
                                                        juce::String ("*") + fileExtension);
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });

    for (const auto& file : files)
    {
        auto layout = readMappingFile (file);
        if (layout.isValid())
            layouts.appendChild (layout, nullptr);
    }
}

void MidiCCManager::selectMappingLayout (int index)
{
    // An index outside the list selects nothing (rather than clearing every mapping).
    const auto layout = layouts.getChild (index);
    if (! layout.isValid())
        return;

    beginNewTransaction();
    state.setProperty (ids::ccLayoutName, layout.getProperty (ids::ccLayoutName), nullptr);
    state.removeAllChildren (undoManager);
    for (const auto& mapping : layout)
        state.appendChild (mapping.createCopy(), undoManager);
}
}
