#include "browser/Zen_PatchBrowser.h"

#include "patches/manager/Zen_PatchManager.h"

Zen_PatchBrowser::Zen_PatchBrowser (tessel::InstrumentContext& c) : context (c)
{
    setComponentID ("patchBrowser");
}

Zen_PatchBrowser::~Zen_PatchBrowser() = default;

void Zen_PatchBrowser::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff1f201f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 33.0f);
}

void Zen_PatchBrowser::setBrowserFont (const juce::AffineTransform& t) { transform = t; }

void Zen_PatchBrowser::setFontScale (float scale)
{
    fontScale = scale;
    repaint();
}

void Zen_PatchBrowser::doQuickSave() {}

void Zen_PatchBrowser::showSaveMenu() { saveMenuVisible = true; }

void Zen_PatchBrowser::hideSaveMenu() { saveMenuVisible = false; }

bool Zen_PatchBrowser::loadInitPatch()
{
    const juce::File init (context.patchManager.getInitPatchFile());
    if (! init.existsAsFile())
        return false;
    context.patchManager.loadPatch (init);
    return true;
}

void Zen_PatchBrowser::loadPreviousPatch() {}

void Zen_PatchBrowser::loadNextPatch() {}

void Zen_PatchBrowser::setPatchFavState (bool, juce::ValueTree) {}

void Zen_PatchBrowser::setBottomBarActions (std::function<void()> onClose, std::function<void()> onInitPatch)
{
    closeAction = std::move (onClose);
    initPatchAction = std::move (onInitPatch);
}
