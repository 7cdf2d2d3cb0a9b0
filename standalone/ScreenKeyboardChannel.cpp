/*
 * Walks the editor's component tree for on-screen keyboards and sets their channel, once at
 * construction and again whenever the one setting it listens for changes.
 */
#include "standalone/ScreenKeyboardChannel.h"

#include "gui/keyboard/MidiKeyboardComponent.h"
#include "model/settings/SettingsIds.h"

namespace tessel
{
ScreenKeyboardChannel::ScreenKeyboardChannel (juce::Component& editorToFollow, juce::ValueTree settings)
    : editor (editorToFollow), userSettings (std::move (settings))
{
    userSettings.addListener (this);
    apply();
}

ScreenKeyboardChannel::~ScreenKeyboardChannel() { userSettings.removeListener (this); }

// An empty value converts to 0 and gives channel 1, as 0 and 17 do, while 16 stays 16.
int ScreenKeyboardChannel::channelFor (const juce::var& activeMidiChannel)
{
    const auto channel = (int) activeMidiChannel;
    return channel >= 1 && channel <= 16 ? channel : 1;
}

void ScreenKeyboardChannel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == userSettings && property == settings::ids::activeMidiChannel)
        apply();
}

// The tree is searched afresh on each call, so no pointer is kept to a keyboard that the editor
// may delete.
void ScreenKeyboardChannel::apply()
{
    const auto channel = channelFor (userSettings[settings::ids::activeMidiChannel]);
    const std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
    {
        if (auto* keyboard = dynamic_cast<gui::MidiKeyboardComponent*> (&component))
            keyboard->setMidiChannel (channel);
        for (auto* child : component.getChildren())
            visit (*child);
    };
    visit (editor);
}
}
