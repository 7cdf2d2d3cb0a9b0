#pragma once

// What the instrument's settings dialog needs of the standalone program, and nothing more.
// The program's main window implements `StandaloneShell`; the dialog looks for it among the
// desktop's top-level windows and, when it finds one, asks it for the audio and MIDI page.
// The plug-in never implements it, so the shared editor compiles without the program's shell.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessel::gui
{
/** The audio and MIDI device page the standalone program builds for the settings dialog. */
class AudioSettingsPage : public juce::Component,
                          public juce::ValueTree::Listener
{
public:
    /** The box choosing the MIDI channel the instrument listens to: items "ALL", "1" … "16". */
    virtual std::shared_ptr<juce::ComboBox> getMidiChannelBox() = 0;

    /** Takes the MIDI channel box and its label off the page (no channel setting to edit). */
    virtual void removeMidiChannelBox() = 0;

    /** The height the page wants at its current width (the settings dialog lays the rows
        out below it). By default the page's own height, for a page that sizes itself. */
    virtual int getPreferredHeight() { return getHeight(); }
};

class StandaloneShell
{
public:
    virtual ~StandaloneShell() = default;

    /** Builds the device page for a settings dialog of the program's instrument. */
    virtual std::unique_ptr<AudioSettingsPage> createAudioSettingsPage() = 0;
};
}
