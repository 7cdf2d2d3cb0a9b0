#pragma once

// A patch as the library benchmarks make them: the metadata a library entry keeps (name,
// author, collection, category, types, timbres) and the given number of parameters.

#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"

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
}
