#pragma once

// Skin images by their archive entry names, such as "3D/knobs/knob_pointer.png".
//
// Each requested entry is extracted once to the private temporary folder, checked whole
// and decoded (SkinImageDecoder), and kept in the interface's image cache
// (DecodedImageCache), so a second request returns the cached image. Large images are
// handed out at once with their size and decoded on worker threads meanwhile
// (DeferredImage); their first use waits for them.
// Without a readable archive every image is the null image and the controls draw their
// stand-ins; a damaged archive is reported once on the standard error stream and treated
// the same way, and so is a damaged image, so the program goes on.
//
// Message thread only.

#include "patches/archive/CPTFile.h"

#include <juce_graphics/juce_graphics.h>

namespace tessel
{
    class ArchiveImageSource
    {
    public:
        explicit ArchiveImageSource (const juce::File& archive);
        ~ArchiveImageSource();

        // The program's one instance over defaultArchive(), opened on first use (never
        // during static initialisation, so loading the plug-in stays cheap).
        static ArchiveImageSource& shared();
        // Makes the program's instance read another archive from now on (tools that draw
        // with a given skin, tests that use the build's own). Images already handed out
        // stay as they are. Message thread.
        static void useArchive (const juce::File& archive);
        // The archive the program's instance reads (as given, readable or not).
        static juce::File currentArchive();

        // "data.cpt5" in the product folder under the common data folder; when that file
        // is missing and the code runs from the plug-in's bundle, the copy the bundle
        // carries in its resources (a plug-in copied without the data folder keeps its
        // face). An installed archive always wins.
        static juce::File defaultArchive();
        static juce::File findArchive (const juce::File& productDataFolder, const juce::File& bundleResources);

        juce::Image getImage (const juce::String& entryName) const;
        bool isAvailable() const noexcept { return ! unavailable; }

    private:
        juce::File archiveFile;
        bool unavailable = false;
        std::unique_ptr<tsl::CPTFile> archive;
        mutable juce::StringArray damagedEntries;   // reported once, then shown as missing

        JUCE_DECLARE_NON_COPYABLE (ArchiveImageSource)
    };
}
