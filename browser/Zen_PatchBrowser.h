#pragma once

// The product's patch browser: the browser template over this product's panes, with its
// own layout (logo, macro strip and patch details along the top, the library below, the
// bottom bar at the foot; the save dialog and the folder manager over the library) and
// its frame. The editor's container builds one over the instance's context and shows it
// while "isBrowserVisible" is on; the header calls the operations below. Message thread.

#include "browser/PatchBrowser.h"
#include "browser/directories/DirectoryMenu.h"
#include "browser/panels/BottomBar.h"
#include "browser/panels/MetadataDisplay.h"
#include "browser/savemenu/SaveMenu.h"
#include "processor/plugin/InstrumentContext.h"

class Zen_PatchBrowser : public tessel::upb::PatchBrowser<tessel::upb::PatchLibrary, tessel::upb::BottomBar,
                                                          tessel::upb::MetadataDisplay, tessel::upb::DirectoryMenu,
                                                          tessel::upb::SaveMenu>
{
public:
    // Without the program-change button in the VST3 plug-in.
    explicit Zen_PatchBrowser (tessel::InstrumentContext& context);
    ~Zen_PatchBrowser() override;

    float getFontScale() const noexcept { return lookAndFeel.fontScale; }
    void setBrowserFont (const juce::AffineTransform& transform) { PatchBrowserBase::setBrowserFont (transform); }

    // The library view's previous and next patch in its current list.
    void loadPreviousPatch() { patchLibrary.loadPreviousPatch(); }
    void loadNextPatch() { patchLibrary.loadNextPatch(); }

    // What the bottom bar's "Close" and "Init Patch" buttons do (set by the editor's header).
    void setBottomBarActions (std::function<void()> onClose, std::function<void()> onInitPatch);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    JUCE_DECLARE_NON_COPYABLE (Zen_PatchBrowser)
};
