#include "editor/container/Zentrova3AudioProcessorEditor.h"

#include "editor/header/CurrentPatch.h"
#include "model/settings/SettingsIds.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"

namespace ids = tessel::settings::ids;

Zentrova3AudioProcessorEditor::Zentrova3AudioProcessorEditor (Zentrova3AudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      context (p.makeInstrumentContext()),
      container (std::make_unique<Zen_PluginGUIContainer> (context))
{
    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    setSize ((int) designWidth, (int) designHeight);
    addAndMakeVisible (*container);
    container->setBounds (0, 0, (int) designWidth, (int) designHeight);

    juce::Rectangle<int> userArea { 1920, 1080 };
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    setResizeLimits ((int) (designWidth * 0.2f), (int) (designHeight * 0.2f), (int) (0.97 * userArea.getWidth()),
                     (int) (0.97 * userArea.getHeight()));

    userSettings = context.userSettings;
    userSettings->addListener (this);

    auto w = (int) (*userSettings)[ids::pluginWidth];
    auto h = (int) (*userSettings)[ids::pluginHeight];
    if (w == -1 || h == -1)
    {
        w = startWidth;
        h = startHeight;
    }
    setSize (w, h);

    context.perInstanceSettings.sendPropertyChangeMessage (ids::isBrowserVisible);
    for (int i = 0; i < userSettings->getNumProperties(); ++i)
        userSettings->sendPropertyChangeMessage (userSettings->getPropertyName (i));

    if (context.wrapperType == juce::AudioProcessor::wrapperType_AAX
        && ! tessel::gui::currentPatchTree (context.patchManager).isValid())
        context.patchManager.loadFirstAlphaPatch();

    constructed = true;
}

Zentrova3AudioProcessorEditor::~Zentrova3AudioProcessorEditor()
{
    userSettings->removeListener (this);
    userSettings.reset();
    container.reset();
}

void Zentrova3AudioProcessorEditor::resized()
{
    if (container == nullptr)
        return;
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
