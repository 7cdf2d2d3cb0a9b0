/*
 * Builds new patch trees and turns user text into metadata and file locations. createEmptyPatch
 * nests the result of createDefaultMetadata, and parseUserInputtedMetadata writes into a metadata
 * child of that type, so a patch without one takes no input. patchFileFor and fileFromPath answer
 * text they refuse with an empty File, which callers must test for.
 */
#include "patches/patchfile/PatchTree.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
juce::ValueTree createDefaultMetadata()
{
    juce::ValueTree metadata (ids::metadata);
    for (const auto* key : { &ids::name, &ids::author, &ids::collection, &ids::notes,
                             &ids::category, &ids::types, &ids::timbres })
        metadata.setProperty (*key, juce::String(), nullptr);

    metadata.setProperty (ids::favourite, "0", nullptr);
    metadata.setProperty (ids::instrument, instrumentName, nullptr);
    metadata.setProperty (ids::instrumentVersion, instrumentVersion, nullptr);
    return metadata;
}

juce::ValueTree createEmptyPatch()
{
    juce::ValueTree macros (ids::macroData);
    for (int n = 1; n <= 4; ++n)
        macros.appendChild (juce::ValueTree (numberedId (ids::macroPrefix, n))
                                .setProperty (ids::name, "Macro " + juce::String (n), nullptr),
                            nullptr);

    juce::ValueTree patch (ids::patch);
    patch.appendChild (createDefaultMetadata(), nullptr);
    patch.appendChild (juce::ValueTree (ids::parameterData), nullptr);
    patch.appendChild (macros, nullptr);
    return patch;
}

// The input is passed by value but shares its data with the caller's tree, which ends up with the
// joined lists and without the numbered keys.
void parseUserInputtedMetadata (juce::ValueTree& patch, juce::ValueTree input)
{
    for (const auto* key : { &ids::types, &ids::timbres })
    {
        juce::String joined;
        for (int i = 0; i < 10; ++i)
        {
            const auto numbered = numberedId (key->toString(), i);
            const auto tag = input[numbered].toString();
            if (tag.isNotEmpty())
                joined << tag << ",";
            // With types0 "Pad" and types2 "Warm" the result is "Pad,Warm,". The numbered keys
            // must go, or the copying loop below would store them in the metadata too.
            input.removeProperty (numbered, nullptr);
        }
        input.setProperty (*key, joined, nullptr);
    }

    auto metadata = patch.getChildWithName (ids::metadata);
    if (! metadata.isValid())
        return;

    for (int i = 0; i < input.getNumProperties(); ++i)
    {
        const auto key = input.getPropertyName (i);
        const auto text = input[key].toString();
        // Empty text leaves the patch's present value in place, so input without tags keeps the
        // old types.
        if (key != ids::path && text.isNotEmpty())
            metadata.setProperty (key, text, nullptr);
    }
}

bool isSafeFileName (const juce::String& name)
{
    // An empty name passes here, so patchFileFor tests for it itself. Absolute names are refused
    // because getChildFile would return them as they are and ignore the folder.
    return ! name.containsAnyOf ("/\\")
        && ! name.startsWithChar ('.')   // ".", "..", and hidden names (".x" would become ".xml")
        && ! name.startsWithChar ('~')
        && ! juce::File::isAbsolutePath (name);
}

juce::File patchFileFor (const juce::File& folder, const juce::String& name)
{
    // An empty name would make the folder itself the file, and ".xml" would land beside
    // the folder instead of inside it.
    if (name.isEmpty() || ! isSafeFileName (name) || folder.getFullPathName().isEmpty())
        return {};

    // The whole name, then the extension: cutting at the name's last dot would store
    // "Pad 1.5" as "Pad 1.xml", over the patch called "Pad 1".
    return folder.getChildFile (name + "." + patchFileExtension);
}

juce::File fileFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool isSamePath (const juce::String& a, const juce::String& b)
{
    // Only the text is compared, so "/a/../b" and "/b" differ. Where file names ignore case,
    // "Pad.xml" equals "pad.xml".
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
}
}
