/*
 * Builds a new settings dialog for each opening and hands it to a window the header owns. A second
 * click hides that window, and the hidden one is replaced at the next opening.
 */
#include "editor/header/Zen_PluginHeaderComponent.h"

#include "editor/settings/PluginSettingsDialogue.h"

Zen_PluginHeaderComponent::Zen_PluginHeaderComponent (tessel::InstrumentContext& c)
    : PluginHeaderComponent (c), context (c)
{
    settingsButton->onClick = [this] { showSettingsDialogue(); };
}

Zen_PluginHeaderComponent::~Zen_PluginHeaderComponent() = default;

std::unique_ptr<tessel::gui::PluginSettingsDialogue> Zen_PluginHeaderComponent::makeSettingsDialogue()
{
    using namespace tessel::gui;
    const auto rows = makePluginSettings();
    auto dialogue = std::make_unique<PluginSettingsDialogue> (context.userSettings, rows, context.wrapperType);
    dialogue->setSize (600, 700);
    auto& window = dialogue->getSettingsWindow();
    const auto rowHeight = 24;
    const auto pageHeight = window.getAudioSettingsPage() != nullptr ? window.getAudioSettingsPage()->getHeight() : 0;
    // Children are halved because each dropdown brings an attached label. Ten children without an
    // audio page give 36 * 5 + 24 = 204, and the dialog outside standalone becomes 204 + 134 = 338
    // high.
    window.setSize (window.getWidth(),
                    (rowHeight + rowHeight / 2) * (window.getSettingsComponent().getNumChildComponents() / 2) + pageHeight + 24);
    if (! dialogue->isStandalone())
        dialogue->setSize (600, window.getHeight() + 134);

    return dialogue;
}

void Zen_PluginHeaderComponent::showSettingsDialogue()
{
    using namespace tessel::gui;
    if (settingsWindow != nullptr && settingsWindow->isVisible())
    {
        settingsWindow->setVisible (false);
        return;
    }

    auto dialogue = makeSettingsDialogue();
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Settings";
    options.dialogBackgroundColour = dialogue->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // The window's content takes ownership here; dialogue is null afterwards, so the background
    // colour is read before this.
    options.content.setOwned (dialogue.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = nullptr;

    // The watcher must let go of the old window before reset destroys it.
    settingsWindowPeer.watch (nullptr);
    settingsWindow.reset (options.create());
    settingsWindowPeer.watch (settingsWindow.get());
    settingsWindow->setVisible (true);
}
