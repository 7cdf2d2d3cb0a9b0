#pragma once

// Keeps the on-screen keyboard on the MIDI channel the program listens to: the user
// settings' "activeMidiChannel" (1 to 16), or channel 1 when the program listens to every
// channel. The setting thus chooses which outside keyboard is heard and never silences the
// keyboard on the screen. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel
{
class ScreenKeyboardChannel : private juce::ValueTree::Listener
{
public:
    // Sets the channel of every on-screen keyboard inside `editor` now and whenever the
    // setting changes. The editor must outlive this object.
    ScreenKeyboardChannel (juce::Component& editor, juce::ValueTree userSettings);
    ~ScreenKeyboardChannel() override;

    // The channel the keys play on for a stored "activeMidiChannel" (0 is every channel).
    static int channelFor (const juce::var& activeMidiChannel);

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void apply();

    juce::Component& editor;
    juce::ValueTree userSettings;
};
}
