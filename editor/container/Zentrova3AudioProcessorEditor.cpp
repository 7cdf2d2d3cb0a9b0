/*
 * Hosts the container in a resizable window and scales its fixed design layout to the window's
 * size. The constructor lays the container out at design size, sets the limits, picks an opening
 * size from the stored one and then re-sends the settings so that listeners take up their current
 * values. From then on each resize updates the container's transform and stores the new size.
 */
#include "editor/container/Zentrova3AudioProcessorEditor.h"

#include "editor/header/CurrentPatch.h"
#include "model/settings/SettingsIds.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"

#include <cmath>

namespace ids = tessel::settings::ids;

namespace
{
// The free area the editor opens in: that of the display under the pointer (hosts open
// their plug-in windows there, or centre them on it), and no larger than the main
// display's, whose area sets the maximum size.
juce::Rectangle<int> freeAreaToOpenIn()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* main = displays.getPrimaryDisplay();
    const auto* under = displays.getDisplayForPoint (juce::Desktop::getMousePosition());
    if (main == nullptr)
        return under != nullptr ? under->userArea : juce::Rectangle<int> { 1920, 1080 };
    if (under == nullptr)
        return main->userArea;
    // The position comes from the display under the pointer, the size from the smaller of the two
    // in each direction: 2560 x 1400 there and 1920 x 1040 on the main display give 1920 x 1040.
    return under->userArea.withSize (juce::jmin (under->userArea.getWidth(), main->userArea.getWidth()),
                                     juce::jmin (under->userArea.getHeight(), main->userArea.getHeight()));
}
}

juce::Point<int> Zentrova3AudioProcessorEditor::openingSize (int width, int height, juce::Rectangle<int> freeArea)
{
    // One missing value replaces both, so a stored width is not paired with a default height.
    if (width == -1 || height == -1)
    {
        width = startWidth;
        height = startHeight;
    }

    const int maxWidth = juce::jmax (minimumWidth, (int) (0.97 * freeArea.getWidth()));
    const int maxHeight = juce::jmax (minimumHeight, juce::jmin ((int) (0.97 * freeArea.getHeight()),
                                                                 freeArea.getHeight() - roomForHostBars));
    // A stored size within the limits is returned unchanged, without correcting its aspect ratio.
    if (width >= minimumWidth && width <= maxWidth && height >= minimumHeight && height <= maxHeight)
        return { width, height };

    const double aspectRatio = 2600.0 / 1313.0;
    // The width is also limited by what the height allows. With maxWidth 1862, maxHeight 1000 and
    // a stored width of 2600, the height allows 1980, so the result is 1862 wide and 940 high.
    const int widest = juce::jmax (minimumWidth, juce::jmin (maxWidth, (int) (maxHeight * aspectRatio)));
    const int fitted = juce::jlimit (minimumWidth, widest, width);
    return { fitted, juce::jmax (minimumHeight, (int) std::lround (fitted / aspectRatio)) };
}

Zentrova3AudioProcessorEditor::Zentrova3AudioProcessorEditor (Zentrova3AudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      context (p.makeInstrumentContext()),
      container (std::make_unique<Zen_PluginGUIContainer> (context))
{
    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    // This runs resized() with the container present but userSettings not yet assigned; the
    // constructed flag keeps it from writing there.
    setSize ((int) designWidth, (int) designHeight);
    addAndMakeVisible (*container);
    container->setBounds (0, 0, (int) designWidth, (int) designHeight);

    juce::Rectangle<int> userArea { 1920, 1080 };
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    setResizeLimits (minimumWidth, minimumHeight, (int) (0.97 * userArea.getWidth()), (int) (0.97 * userArea.getHeight()));

    userSettings = context.userSettings;
    userSettings->addListener (this);

    const auto opening = openingSize ((int) (*userSettings)[ids::pluginWidth], (int) (*userSettings)[ids::pluginHeight],
                                      freeAreaToOpenIn());
    setSize (opening.x, opening.y);

    // Nothing has changed, but the message makes the container apply the stored visibility to its
    // new browser and overlay.
    context.perInstanceSettings.sendPropertyChangeMessage (ids::isBrowserVisible);
    for (int i = 0; i < userSettings->getNumProperties(); ++i)
        userSettings->sendPropertyChangeMessage (userSettings->getPropertyName (i));

    // Under AAX a patch is loaded when none is current; an existing one is kept.
    if (context.wrapperType == juce::AudioProcessor::wrapperType_AAX
        && ! tessel::gui::currentPatchTree (context.patchManager).isValid())
        context.patchManager.loadFirstAlphaPatch();

    if (context.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        embeddedFocus = std::make_unique<tessel::gui::EmbeddedWindowFocus> (*this);

    // Set last, so the sizes passed through during construction neither overwrite the stored size
    // before it is read nor save a fitted opening size as the user's choice.
    constructed = true;
}

Zentrova3AudioProcessorEditor::~Zentrova3AudioProcessorEditor()
{
    // The focus helper refers to this editor and goes first. The container goes while context,
    // which it holds by reference, still exists.
    embeddedFocus.reset();
    userSettings->removeListener (this);
    userSettings.reset();
    container.reset();
}

void Zentrova3AudioProcessorEditor::resized()
{
    if (container == nullptr)
        return;
    // Width alone sets the scale, as the constrainer fixes the aspect ratio: 1300 against a design
    // width of 2600 gives 0.5. The corner's width is divided by it below to get design units, so
    // 18 pixels become 36.
    const auto scale = (float) getWidth() / designWidth;
    container->setTransform (juce::AffineTransform::scale (scale, scale));
    container->onTransformChanged();

    // The resize corner lies over the footer's right end; at small sizes it is wider than
    // the footer's own margin there, and undo and redo move out from under it.
    if (resizableCorner != nullptr)
        container->getFooter().setCornerWidth ((int) std::ceil ((float) resizableCorner->getWidth() / scale));

    if (constructed)
    {
        userSettings->setProperty (ids::pluginWidth, getWidth(), nullptr);
        userSettings->setProperty (ids::pluginHeight, getHeight(), nullptr);
    }
}
