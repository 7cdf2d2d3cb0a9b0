#pragma once

// The part of the device page that edits the audio devices of one device type: output and
// input device, test tone, active channels, sample rate, buffer size, and for devices with
// a control panel of their own the buttons to open it and to reset the device. It works on
// the device manager directly; every choice is applied at once.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessel::gui
{
struct AudioDeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0, maxNumInputChannels = 0;
    int minNumOutputChannels = 0, maxNumOutputChannels = 0;
    bool useStereoPairs = true;
};

// Devices that something other than the device manager's current device is opening (the
// program's start, asking a server again), by type and name; an empty type: none.
struct DevicesBeingOpened
{
    juce::String typeName, outputDeviceName, inputDeviceName;

    bool operator== (const DevicesBeingOpened& other) const
    {
        return typeName == other.typeName && outputDeviceName == other.outputDeviceName
            && inputDeviceName == other.inputDeviceName;
    }
    bool operator!= (const DevicesBeingOpened& other) const { return ! operator== (other); }
};

// Shows the device manager's input level, lifted towards its cube root so quiet input shows.
class SimpleDeviceManagerInputLevelMeter : public juce::Component,
                                           private juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager&);
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    juce::AudioDeviceManager::LevelMeter::Ptr inputLevelGetter;
    float level = 0.0f;
};

class AudioDeviceSettingsPanel : public juce::Component,
                                 private juce::ChangeListener
{
public:
    static constexpr int smallestBufferSize = 64;

    AudioDeviceSettingsPanel (juce::AudioIODeviceType&, const AudioDeviceSetupDetails&,
                              bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSettingsPanel() override;

    void resized() override;
    void refreshControls();

    // The text that stands for "no device" in the device boxes.
    static juce::String noDeviceText();

    // A channel list's rows: the channel names, joined in twos in pair mode
    // (Output 1 and Output 2 give "Output 1 + 2").
    static juce::StringArray channelRowNames (const juce::StringArray& channelNames, bool useStereoPairs);

    // Switches bit `index` of the set within [minimum, maximum] active bits (see the .cpp).
    static void flipBit (juce::BigInteger& bits, int index, int minimum, int maximum);

    class ChannelSelectorListBox : public juce::ListBox,
                                   private juce::ListBoxModel
    {
    public:
        enum BoxType { audioInputType, audioOutputType };

        ChannelSelectorListBox (const AudioDeviceSetupDetails&, BoxType, const juce::String& noItemsText);

        void refresh();
        int getBestHeight (int maxHeight);
        void paintOverChildren (juce::Graphics&) override;
        const juce::StringArray& getItems() const noexcept { return items; }

        // Switches the row's channel (or pair) in the device manager, as a click on its box does.
        void flipEnablement (int row);
        bool isRowTicked (int row) const;

    private:
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void returnKeyPressed (int row) override;

        AudioDeviceSetupDetails setup;
        BoxType type;
        juce::String noItemsMessage;
        juce::StringArray items;
    };

    // The controls, for the settings page's tests and pictures; each may be null.
    juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceDropDown.get(); }
    juce::ComboBox* getInputDeviceBox() const noexcept { return inputDeviceDropDown.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateDropDown.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeDropDown.get(); }
    juce::TextButton* getTestButton() const noexcept { return testButton.get(); }
    juce::TextButton* getControlPanelButton() const noexcept { return showUIButton.get(); }
    juce::TextButton* getResetButton() const noexcept { return resetDeviceButton.get(); }
    ChannelSelectorListBox* getOutputChannelList() const noexcept { return outputChanList.get(); }
    ChannelSelectorListBox* getInputChannelList() const noexcept { return inputChanList.get(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateControlPanelButton();
    void updateResetButton();
    void updateSampleRateComboBox (juce::AudioIODevice*);
    void updateBufferSizeComboBox (juce::AudioIODevice*);
    void applyConfig (bool outputChanged, bool inputChanged, bool sampleRateChanged, bool bufferSizeChanged);
    void showCorrectDeviceName (juce::ComboBox*, bool isInput);
    bool showDeviceBeingOpened (juce::ComboBox&, bool isInput);
    void addNamesToDeviceBox (juce::ComboBox&, bool isInputs);
    int findSelectedDeviceIndex (bool isInput) const;
    void showDeviceUIPanel();
    void resetDevice();

    juce::AudioIODeviceType& type;
    AudioDeviceSetupDetails setup;

    std::unique_ptr<juce::ComboBox> outputDeviceDropDown, inputDeviceDropDown, sampleRateDropDown, bufferSizeDropDown;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel,
        inputChanLabel, outputChanLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<juce::Component> inputLevelMeter;
    std::unique_ptr<juce::TextButton> showUIButton, resetDeviceButton;
    std::unique_ptr<ChannelSelectorListBox> inputChanList, outputChanList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};
}
