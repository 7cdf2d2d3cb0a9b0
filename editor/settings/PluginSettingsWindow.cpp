#include "editor/settings/PluginSettingsWindow.h"

#include "processor/model/settings/SettingsIds.h"

namespace tessel::gui
{
PluginSettingsWindow::PluginSettingsWindow (std::shared_ptr<juce::ValueTree> settings,
                                            const std::vector<PluginSettingsComponent::Setting>& rows,
                                            juce::AudioProcessor* p, juce::AudioProcessor::WrapperType wrapperType)
    : processor (p), settingsComponent (settings, rows), userSettings (std::move (settings))
{
    addAndMakeVisible (settingsComponent);

    if (wrapperType != juce::AudioProcessor::wrapperType_Standalone || processor == nullptr)
        return;
    auto* shell = findStandaloneShell();
    if (shell == nullptr)
        return;
    audioMidiSettings = shell->createAudioSettingsPage (*processor);
    if (audioMidiSettings == nullptr)
        return;

    userSettings->addListener (audioMidiSettings.get());
    const auto& channelKey = settings::ids::activeMidiChannel;
    if (userSettings->hasProperty (channelKey))
    {
        midiChannelBox = audioMidiSettings->getMidiChannelBox();
        if (midiChannelBox != nullptr)
        {
            midiChannelBox->setSelectedItemIndex ((int) (*userSettings)[channelKey], juce::sendNotificationAsync);
            auto* page = audioMidiSettings.get();
            auto tree = userSettings;
            std::weak_ptr<juce::ComboBox> box = midiChannelBox;
            midiChannelBox->onChange = [tree, page, box, channelKey] {
                if (auto b = box.lock())
                    tree->setPropertyExcludingListener (page, channelKey, b->getSelectedItemIndex(), nullptr);
            };
        }
    }
    else
    {
        audioMidiSettings->removeMidiChannelBox();
    }
    addAndMakeVisible (*audioMidiSettings);
}

PluginSettingsWindow::~PluginSettingsWindow()
{
    if (midiChannelBox != nullptr)
        midiChannelBox->onChange = nullptr;
    if (audioMidiSettings != nullptr)
        userSettings->removeListener (audioMidiSettings.get());
}

StandaloneShell* PluginSettingsWindow::findStandaloneShell()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* shell = dynamic_cast<StandaloneShell*> (desktop.getComponent (i)))
            return shell;
    return nullptr;
}

void PluginSettingsWindow::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (audioMidiSettings != nullptr)
    {
        audioMidiSettings->setBounds (0, 0, w, 50);
        audioMidiSettings->setSize (w, audioMidiSettings->getPreferredHeight());
        settingsComponent.setBounds (0, audioMidiSettings->getBottom() + 24, w, h);
    }
    else
    {
        settingsComponent.setBounds (0, 0, w, h);
    }
}

void PluginSettingsWindow::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr && child == audioMidiSettings.get())
        settingsComponent.setBounds (0, child->getBottom() + 24, getWidth(), getHeight());
}
}
