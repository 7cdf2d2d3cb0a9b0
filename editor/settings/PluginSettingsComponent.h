#pragma once

// The rows of the settings dialog: one choice box per user setting, each storing the
// chosen item's 0-based index under its key in the user-settings tree at once. The two
// modifier rows never share a key: choosing the other row's key swaps them.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessel::gui
{
class PluginSettingsComponent : public juce::Component,
                                public juce::ValueTree::Listener
{
public:
    struct Setting
    {
        juce::StringArray choices;
        juce::String label;
        juce::Identifier key;
    };

    class DropdownOption : public juce::ComboBox
    {
    public:
        void init (PluginSettingsComponent& owner, const juce::StringArray& choices, const juce::String& labelText,
                   const juce::Identifier& key);

        int lastIndex = 0;
        juce::Label label;
        juce::Identifier key;
    };

    PluginSettingsComponent (std::shared_ptr<juce::ValueTree> userSettings, const std::vector<Setting>& rows);
    ~PluginSettingsComponent() override;

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    DropdownOption* findRow (const juce::Identifier& key) const;
    const juce::OwnedArray<DropdownOption>& getRows() const noexcept { return rows; }

private:
    void keepModifiersApart (const juce::Identifier& changed, const juce::Identifier& other, int newValue);

    std::shared_ptr<juce::ValueTree> userSettings;
    int rowHeight = 24;
    juce::OwnedArray<DropdownOption> rows;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsComponent)
};

// The five rows of the instrument's settings dialog, in order.
std::vector<PluginSettingsComponent::Setting> makePluginSettings();
}
