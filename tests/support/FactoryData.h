#pragma once

// The factory data a fresh install puts into the isolated home: the initial patch and the
// factory patches of resources/, in the factory patch folder of the common data folder.

#include "platform/Folders.h"

#include <juce_core/juce_core.h>

namespace tessel::test
{
    inline juce::File shippedFactoryPatchFolder()
    {
        return juce::File (ZEN_SOURCE_DIR).getChildFile ("resources/patches");
    }

    // Copies them as scripts/install does and returns the factory patch folder.
    inline juce::File installFactoryPatches()
    {
        const auto folder = tessel::platform::productCommonDataFolder().getChildFile ("Patches");
        folder.createDirectory();
        juce::File (ZEN_SOURCE_DIR).getChildFile ("resources/Init.xml").copyFileTo (folder.getChildFile ("Init.xml"));
        for (const auto& patch : shippedFactoryPatchFolder().findChildFiles (juce::File::findFiles, false, "*.xml"))
            patch.copyFileTo (folder.getChildFile (patch.getFileName()));
        return folder;
    }
}
