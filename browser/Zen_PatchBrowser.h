#pragma once

// The product's patch browser: the browser template over this product's panes, with its
// own layout (logo, macro strip and patch details along the top, the library below, the
// bottom bar at the foot; the save dialog and the folder manager over the library) and
// its frame. Built and destroyed by the editor's container. Message thread.

#include "browser/PatchBrowser.h"
#include "browser/directories/DirectoryMenu.h"
#include "browser/panels/BottomBar.h"
#include "browser/panels/MetadataDisplay.h"
#include "browser/savemenu/SaveMenu.h"

namespace tessel::upb
{
class Zen_PatchBrowser : public PatchBrowser<PatchLibrary, BottomBar, MetadataDisplay, DirectoryMenu, SaveMenu>
{
public:
    // Without the program-change button in the VST3 plug-in.
    explicit Zen_PatchBrowser (PatchManager& patchManager,
                               juce::AudioProcessor::WrapperType wrapperType = juce::AudioProcessor::wrapperType_Undefined);

    void loadPreviousPatch() { patchLibrary.loadPreviousPatch(); }
    void loadNextPatch() { patchLibrary.loadNextPatch(); }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
};
}
