#pragma once

// The settings dialog's content below its title: the settings rows and, in the
// standalone program only, the program's audio and MIDI device page above them. The
// page comes from the program's main window (a `StandaloneShell` among the desktop's
// top-level windows) and edits "activeMidiChannel" of the user settings when that
// setting exists. Message thread only.
//
// With a page the window is as tall as the page's preferred height, a gap and the rows:
// the page grows and shrinks with its device (a type change, a device that opens or
// fails), and the window follows it in `childBoundsChanged`, so the scrolling view that
// shows the window always reaches the last row.

#include "editor/settings/PluginSettingsComponent.h"
#include "editor/settings/StandaloneShell.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessel::gui
{
class PluginSettingsWindow : public juce::Component
{
public:
    PluginSettingsWindow (std::shared_ptr<juce::ValueTree> userSettings,
                          const std::vector<PluginSettingsComponent::Setting>& rows,
                          juce::AudioProcessor::WrapperType wrapperType);
    ~PluginSettingsWindow() override;

    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    // The height that shows the page (when there is one) and every row in full.
    int getPreferredHeight();

    PluginSettingsComponent& getSettingsComponent() noexcept { return settingsComponent; }
    AudioSettingsPage* getAudioSettingsPage() const noexcept { return audioMidiSettings.get(); }

    // The first top-level window of the desktop that is a standalone program's shell.
    static StandaloneShell* findStandaloneShell();

private:
    PluginSettingsComponent settingsComponent;
    std::unique_ptr<AudioSettingsPage> audioMidiSettings;
    std::shared_ptr<juce::ComboBox> midiChannelBox;
    std::shared_ptr<juce::ValueTree> userSettings;
    bool isLayingOut = false;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsWindow)
};
}
