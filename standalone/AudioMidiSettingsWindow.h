#pragma once

// The audio and MIDI page of the settings dialog in the standalone program: the device
// selector (device type, the device panel of that type, the MIDI inputs and the MIDI
// channel the instrument listens to) and, for a processor that could feed its output back
// into its input, the switch that mutes the audio input. Every change goes to the holder's
// device manager at once; the holder writes the device state when the program exits.
//
// The page is as tall as its rows need, whatever height it was last given: the selector
// sizes itself to its content and the page follows it, so a parent that lays out around
// the page asks `getPreferredHeight` and hears the page grow in `childBoundsChanged`.
// When no device is open the selector says which device could not be opened and why, in a
// line under the device type: the holder keeps the reason its start-up attempt gave, and
// after a type change that opened nothing the page tries the device once more to learn it.
// A device that stopped by itself (its sound server shut down) is named with the reason
// the holder found, until a device plays again. While no device is open the page looks
// for the type's devices every second, so a server that starts or stops shows at once;
// when devices appear where there were none, the page says again why none plays, trying
// the chosen device once, as opening the page does.
//
// The JACK type looks at its server on a thread of its own (a server may not answer): its
// devices come a moment after the page asks, and the page says what it waits for while
// the server keeps it waiting (looking for devices, connecting the chosen one, or how long
// the server has not answered). While another type is shown and offers no device, the
// line also says when the JACK server turned the program away or keeps it waiting. The
// page itself never waits.
//
// While the program's start still tries to open its devices (it asks a JACK server that
// turned it away again), the device boxes show those devices as chosen, listed or not,
// and the line says it asks again; any choice the musician makes on the page ends that,
// and is theirs.

#include "editor/settings/StandaloneShell.h"
#include "standalone/AudioDeviceSettingsPanel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tessel
{
class StandalonePluginHolder;
namespace jack
{
    class JackDeviceType;
}
}

namespace tessel::gui
{
class AudioDeviceSelectorComponent : public juce::Component,
                                     private juce::ChangeListener,
                                     private juce::Timer
{
public:
    AudioDeviceSelectorComponent (juce::AudioDeviceManager&, int minInputChannels, int maxInputChannels,
                                  int minOutputChannels, int maxOutputChannels, bool showMidiInputOptions,
                                  bool showMidiOutputSelector, bool showChannelsAsStereoPairs,
                                  bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSelectorComponent() override;

    int getItemHeight() const noexcept { return itemHeight; }
    void refreshControls();
    void resized() override;
    // The reason's lines depend on the font of the look-and-feel the page ends up under.
    void lookAndFeelChanged() override { resized(); }
    void parentHierarchyChanged() override { resized(); }

    // Why no device is open, as the page shows it (empty while a device is open, or when
    // the user chose no device).
    juce::String getDeviceProblem() const { return deviceProblem.getText(); }
    // The device panel reports a device it could not open with the chosen setup.
    void showDeviceProblem (const juce::String& deviceName, const juce::String& error);
    // Says why no device is open: `knownError` is what the last attempt to open it reported
    // (the holder's start-up one); without it the device is asked for once more.
    void explainMissingDevice (const juce::String& knownError = {});

    // The sentence that names a device of the given type that stopped by itself, or empty.
    std::function<juce::String (const juce::String& typeName)> stoppedDevice;

    // The devices the program's start still tries to open (empty type: none).
    std::function<DevicesBeingOpened()> devicesBeingOpened;
    DevicesBeingOpened getDevicesBeingOpened() const;
    // Told before the page applies a choice of the musician's (a type, a device, channels,
    // a rate or a size); `noOutputDevice` when they chose no output device.
    std::function<void (bool noOutputDevice)> choosing;
    void musicianChoosing (bool noOutputDevice);

    // What the page waits for on the shown type, as it says it (empty: nothing).
    juce::String describeWait();

    std::shared_ptr<juce::ComboBox> getMidiChannelBox() const noexcept { return midiChannelBox; }
    void removeMidiChannelBox();

    class MidiInputSelectorComponentListBox : public juce::ListBox,
                                              private juce::ListBoxModel
    {
    public:
        MidiInputSelectorComponentListBox (juce::AudioDeviceManager&, const juce::String& noItemsText);

        void updateDevices();
        int getBestHeight (int preferredHeight);
        void paintOverChildren (juce::Graphics&) override;
        const juce::Array<juce::MidiDeviceInfo>& getItems() const noexcept { return items; }
        void flipEnablement (int row);

    private:
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void returnKeyPressed (int row) override;

        juce::AudioDeviceManager& deviceManager;
        juce::String noItemsMessage;
        juce::Array<juce::MidiDeviceInfo> items;
    };

    // The pieces, for the page's tests and pictures; each may be null.
    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeDropDown.get(); }
    AudioDeviceSettingsPanel* getDevicePanel() const noexcept { return audioDeviceSettingsComp.get(); }
    MidiInputSelectorComponentListBox* getMidiInputsList() const noexcept { return midiInputsList.get(); }
    juce::Label* getMidiChannelLabel() const noexcept { return midiChannelLabel.get(); }
    juce::Label& getDeviceProblemLabel() noexcept { return deviceProblem; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void deviceTypeChanged();
    void lookForDevicesWhileNoneIsOpen();
    void devicesListed (const juce::String& before, const juce::String& after);
    void watchScansOf (juce::AudioIODeviceType*);
    void updateDeviceProblem();
    juce::String getShownTypeName();
    juce::AudioIODeviceType* getShownType();
    jack::JackDeviceType* getHiddenJackType();
    juce::String jackNote();
    juce::String beingOpenedNote();
    juce::String stoppedDeviceText();
    void setDeviceProblem (const juce::String& text);

    juce::AudioDeviceManager& deviceManager;
    std::shared_ptr<juce::ComboBox> midiChannelBox;
    std::unique_ptr<juce::Label> midiChannelLabel;
    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    const int itemHeight = 24;
    const int minOutputChannels, maxOutputChannels, minInputChannels, maxInputChannels;
    const bool showChannelsAsStereoPairs;
    const bool hideAdvancedOptionsWithButton;
    std::unique_ptr<MidiInputSelectorComponentListBox> midiInputsList;
    std::unique_ptr<juce::Label> midiInputsLabel;
    juce::Label deviceProblem;
    juce::String explanation;   // why no device is open, as explainMissingDevice found it

    // The device type whose looks at its devices come back later (JACK), and its devices
    // as the page last saw them.
    juce::ChangeBroadcaster* watchedScans = nullptr;
    juce::String watchedNames;

    // The devices being opened as the device panel last showed them.
    DevicesBeingOpened shownBeingOpened;

    static constexpr int refreshMs = 1000, waitRefreshMs = 250;
    juce::uint32 lastLookMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSelectorComponent)
};

class AudioMidiSettingsWindow : public AudioSettingsPage
{
public:
    AudioMidiSettingsWindow (StandalonePluginHolder&, juce::AudioDeviceManager&, int maxAudioInputChannels,
                             int maxAudioOutputChannels);

    std::shared_ptr<juce::ComboBox> getMidiChannelBox() override { return deviceSelector.getMidiChannelBox(); }
    void removeMidiChannelBox() override { deviceSelector.removeMidiChannelBox(); }
    int getPreferredHeight() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    AudioDeviceSelectorComponent& getDeviceSelector() noexcept { return deviceSelector; }
    juce::ToggleButton& getMuteSwitch() noexcept { return shouldMuteButton; }

private:
    int extraHeight() const;

    AudioDeviceSelectorComponent deviceSelector;
    StandalonePluginHolder& owner;
    juce::Label shouldMuteLabel;
    juce::ToggleButton shouldMuteButton;
    bool isResizing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMidiSettingsWindow)
};
}
