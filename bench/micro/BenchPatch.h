#pragma once

// A patch as the library benchmarks make them: the metadata a library entry keeps (name,
// author, collection, category, types, timbres) and the given number of parameters; and
// the text of such a patch written under many names, for the benchmarks of large folders.

#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"

#include <cstdio>

namespace tessel::bench
{
inline juce::ValueTree benchPatch (const juce::String& name, const juce::String& collection, int parameters)
{
    using namespace tessel::upb;
    auto patch = createEmptyPatch();
    patch.getChildWithName (ids::metadata)
         .setProperty (ids::name, name, nullptr)
         .setProperty (ids::author, "Bench", nullptr)
         .setProperty (ids::collection, collection, nullptr)
         .setProperty (ids::category, "Pad", nullptr)
         .setProperty (ids::types, "Poly,Chords,", nullptr)
         .setProperty (ids::timbres, "Warm,Wide,", nullptr);

    auto data = patch.getChildWithName (ids::parameterData);
    for (int p = 0; p < parameters; ++p)
        data.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "Param" + juce::String (p), nullptr)
                                                    .setProperty ("value", p * 0.37, nullptr),
                          nullptr);
    return patch;
}

// One patch's file text with the places of its name and collection marked, written many
// times (one tree made once, so a folder of 100,000 files costs little more than writing
// them).
class PatchText
{
public:
    explicit PatchText (int parameters)
        : tree (benchPatch (nameMark, collectionMark, parameters)), text (tree.createXml()->toString())
    {
    }

    // The patch a file written by `write` holds (the same tree each time: copy what you keep).
    const juce::ValueTree& patch (const juce::String& name, const juce::String& collection)
    {
        tree.getChildWithName (tessel::upb::ids::metadata)
            .setProperty (tessel::upb::ids::name, name, nullptr)
            .setProperty (tessel::upb::ids::collection, collection, nullptr);
        return tree;
    }

    bool write (const juce::String& name, const juce::String& collection, const juce::File& file) const
    {
        const auto content = text.replace (nameMark, name).replace (collectionMark, collection);
        auto* stream = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
        if (stream == nullptr)
            return false;
        const auto size = content.getNumBytesAsUTF8();
        const bool written = std::fwrite (content.toRawUTF8(), 1, size, stream) == size;
        return std::fclose (stream) == 0 && written;
    }

private:
    static constexpr const char* nameMark = "@NAME@";
    static constexpr const char* collectionMark = "@COLLECTION@";
    juce::ValueTree tree;
    juce::String text;
};
}
