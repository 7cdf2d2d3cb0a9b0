/*
 * Builds one labelled dropdown per setting and ties it to a property of the shared user settings
 * tree, which stores the zero-based index of the choice. A choice is written to the tree, whose
 * notification returns to this component and keeps the two modifier settings from being equal.
 */
#include "editor/settings/PluginSettingsComponent.h"

#include "model/settings/SettingsIds.h"

namespace tessel::gui
{
namespace ids = settings::ids;

std::vector<PluginSettingsComponent::Setting> makePluginSettings()
{
    // The stored value is a position in these lists, so reordering the choices changes what saved
    // settings mean.
    const juce::StringArray modifiers { "Ctrl", "Right-click", "Alt" };
    return {
        { { "Off", "On" }, "Allow tail-off on host transport stop", ids::allowTailOffOnTransportStop },
        { { "100%", "110%", "120%", "130%", "140%", "150%" }, "Patch browser font scale", ids::upbFontSize },
        { { "1", "2", "3", "4", "5" }, "Tooltip timeout length (seconds)", ids::timeoutLength },
        { modifiers, "Macro amount adjustment modifier", ids::macroAmountAdjustmentModifier },
        { modifiers, "Stepped VCO2 detune adjustment modifier", ids::steppedVcoTuneModifier },
    };
}

void PluginSettingsComponent::DropdownOption::init (PluginSettingsComponent& owner, const juce::StringArray& choices,
                                                    const juce::String& labelText, const juce::Identifier& k)
{
    key = k;
    owner.addAndMakeVisible (this);
    // Item IDs start at 1 because a ComboBox uses 0 for no selection; the tree still stores
    // indexes from 0.
    addItemList (choices, 1);
    setJustificationType (juce::Justification::centredLeft);

    label.setText (labelText + ":", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    label.attachToComponent (this, true);

    auto& tree = *owner.userSettings;
    const auto index = tree.hasProperty (key) ? (int) tree[key] : 0;
    lastIndex = index;
    setSelectedItemIndex (index, juce::dontSendNotification);   // out of range: nothing selected

    onChange = [this, &tree] {
        const auto chosen = getSelectedItemIndex();
        // The write notifies synchronously, and keepModifiersApart needs this row's previous
        // index, so lastIndex is updated only afterwards.
        tree.setProperty (key, chosen, nullptr);
        lastIndex = chosen;
    };
}

PluginSettingsComponent::PluginSettingsComponent (std::shared_ptr<juce::ValueTree> settings, const std::vector<Setting>& settingRows)
    : userSettings (std::move (settings))
{
    for (const auto& setting : settingRows)
        rows.add (new DropdownOption())->init (*this, setting.choices, setting.label, setting.key);
    userSettings->addListener (this);
}

PluginSettingsComponent::~PluginSettingsComponent()
{
    userSettings->removeListener (this);
    // Cleared so that no row can write to the tree while it is being torn down.
    for (auto* row : rows)
        row->onChange = nullptr;
}

PluginSettingsComponent::DropdownOption* PluginSettingsComponent::findRow (const juce::Identifier& key) const
{
    for (auto* row : rows)
        if (row->key == key)
            return row;
    return nullptr;
}

void PluginSettingsComponent::resized()
{
    const auto w = getWidth();
    int y = 0, remaining = getHeight();
    for (auto* row : rows)
    {
        // Height is handed out until it runs out. With a rowHeight of 24 and 30 pixels in total,
        // the first row gets 24, its gap the last 6, and later rows 0.
        const auto height = juce::jmin (remaining, rowHeight);
        row->setBounds (juce::roundToInt (0.5 * w), y, juce::roundToInt (0.45 * w), height);
        const auto step = height + juce::jmin (remaining - height, rowHeight / 2);
        y += step;
        remaining -= step;
    }
}

void PluginSettingsComponent::keepModifiersApart (const juce::Identifier& changed, const juce::Identifier& other, int newValue)
{
    auto* changedRow = findRow (changed);
    auto* otherRow = findRow (other);
    // On a clash the other row takes the changed row's old choice, so the two swap. With macro at
    // 0 and VCO2 at 1, choosing 1 for macro moves VCO2 to 0. The asynchronous notification stores
    // that later, when macro's lastIndex is already 1, so no second swap follows.
    if (changedRow != nullptr && otherRow != nullptr && newValue == otherRow->lastIndex)
        otherRow->setSelectedItemIndex (changedRow->lastIndex, juce::sendNotificationAsync);
}

void PluginSettingsComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == ids::macroAmountAdjustmentModifier)
        keepModifiersApart (property, ids::steppedVcoTuneModifier, (int) tree[property]);
    else if (property == ids::steppedVcoTuneModifier)
        keepModifiersApart (property, ids::macroAmountAdjustmentModifier, (int) tree[property]);
}
}
