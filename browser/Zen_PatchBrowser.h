#pragma once

// The patch browser as the editor sees it: the panel shown over the front panel while
// "isBrowserVisible" is on, and the few operations the editor's header calls.
//
// This is a stand-in, an empty panel: the library view, the save dialog and the bottom
// bar arrive with the browser itself, behind these same operations. Message thread only.

#include "processor/plugin/InstrumentContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Zen_PatchBrowser : public juce::Component
{
public:
    explicit Zen_PatchBrowser (tessel::InstrumentContext& context);
    ~Zen_PatchBrowser() override;

    void paint (juce::Graphics&) override;

    // The editor's scaling transform (kept for the browser's popups).
    void setBrowserFont (const juce::AffineTransform& transform);
    // 1.0 to 1.5: the size of the browser's texts.
    void setFontScale (float scale);
    float getFontScale() const noexcept { return fontScale; }

    // Save: overwrite the current patch's file, or open the save form.
    void doQuickSave();
    void showSaveMenu();
    void hideSaveMenu();
    bool isSaveMenuVisible() const noexcept { return saveMenuVisible; }

    // Loads the factory folder's Init patch; false (and nothing loaded) when it is missing.
    bool loadInitPatch();
    // The library view's previous and next patch in its current list.
    void loadPreviousPatch();
    void loadNextPatch();

    // Writes the favourite flag into the patch's file and the library entry (an invalid
    // entry changes nothing).
    void setPatchFavState (bool favourite, juce::ValueTree entry);

    // What the bottom bar's "Close" and "Init Patch" buttons do (set by the editor's header).
    void setBottomBarActions (std::function<void()> onClose, std::function<void()> onInitPatch);

private:
    tessel::InstrumentContext& context;
    juce::AffineTransform transform;
    float fontScale = 1.0f;
    bool saveMenuVisible = false;
    std::function<void()> closeAction, initPatchAction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zen_PatchBrowser)
};
