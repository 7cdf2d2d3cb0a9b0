#pragma once

// The settings dialog's content: the maker's logo, the product's name, format and
// version, a "Manual" button, and the settings rows (with the standalone program's
// device page above them, in a scrolling view that reaches every row whatever the page's
// height). There is no OK or Cancel: every change is stored at once. Message thread only.
//
// "Manual" opens the manual installed with the factory data (the README in the product's
// common data folder) in the desktop's viewer; when it is missing, or no viewer starts,
// or the viewer's opener gives up later, an alert in the dialog says so and where the
// file is. The dialog may be closed before the opener ends: the late answer is dropped.

#include "editor/settings/PluginSettingsWindow.h"
#include "gui/alerts/AlertManager.h"
#include "gui/lookandfeel/GlobalLookAndFeel.h"

namespace tessel::gui
{
class PluginSettingsDialogue : public juce::Component
{
public:
    PluginSettingsDialogue (std::shared_ptr<juce::ValueTree> userSettings,
                            const std::vector<PluginSettingsComponent::Setting>& rows,
                            juce::AudioProcessor::WrapperType wrapperType);
    ~PluginSettingsDialogue() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // "Zentrova3 (VST3) - v1.0.2"
    static juce::String makeTitle (juce::AudioProcessor::WrapperType);
    // The manual the install step copies next to the factory data.
    static juce::File getManualFile();

    class DialogLF : public GlobalLookAndFeel
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int) override;
        juce::Font getLabelFont (juce::Label&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::Font getPopupMenuFont() override;
    };

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextButton& getManualButton() noexcept { return manualButton; }
    PluginSettingsWindow& getSettingsWindow() noexcept { return settingsWindow; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    bool isStandalone() const noexcept { return standalone; }

    // Starts the desktop's viewer on the manual; false when none could be started.
    // Once the viewer's opener has ended it calls `whenEnded` on the message thread, with
    // whether it succeeded.
    using ManualOpener = std::function<bool (const juce::File& manual, std::function<void (bool opened)> whenEnded)>;
    ManualOpener openManual;
    // The alerts shown over the dialog (null until the first).
    AlertManager* getAlerts() const noexcept { return alerts.get(); }

private:
    DialogLF lookAndFeel;
    std::unique_ptr<juce::Drawable> logo;
    juce::Label titleLabel;
    juce::TextButton manualButton { "Manual" };
    PluginSettingsWindow settingsWindow;
    juce::Viewport viewport { "viewport" };
    bool standalone;
    std::shared_ptr<AlertManager> alerts;

    void showManual();
    void showManualProblem (const juce::String& problem);
    void layOutStandaloneContent();

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsDialogue)
};
}
