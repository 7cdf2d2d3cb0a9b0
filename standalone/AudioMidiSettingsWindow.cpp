#include "standalone/AudioMidiSettingsWindow.h"

#include "processor/model/settings/SettingsIds.h"
#include "standalone/StandalonePluginHolder.h"
#include "standalone/TickRows.h"

namespace tessel::gui
{
//==============================================================================
AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::MidiInputSelectorComponentListBox (
    juce::AudioDeviceManager& manager, const juce::String& noItemsText)
    : juce::ListBox ({}, nullptr), deviceManager (manager), noItemsMessage (noItemsText)
{
    updateDevices();
    setModel (this);
    setOutlineThickness (1);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::updateDevices()
{
    items = juce::MidiInput::getAvailableDevices();
}

int AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getNumRows() { return items.size(); }

int AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getBestHeight (int preferredHeight)
{
    const auto extra = getOutlineThickness() * 2;
    return juce::jmax (getRowHeight() * 2 + extra, juce::jmin (getRowHeight() * getNumRows() + extra, preferredHeight));
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::paintListBoxItem (int row, juce::Graphics& g,
                                                                                         int width, int height,
                                                                                         bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    if (rowIsSelected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId).withMultipliedAlpha (0.3f));

    const auto& item = items.getReference (row);
    paintTickRow (g, *this, item.name, deviceManager.isMidiInputDeviceEnabled (item.identifier), width, height);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::paintOverChildren (juce::Graphics& g)
{
    // Over the list's viewport, which fills its own background.
    juce::ListBox::paintOverChildren (g);
    if (items.isEmpty())
        paintEmptyListText (g, *this, noItemsMessage);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::listBoxItemClicked (int row,
                                                                                           const juce::MouseEvent& e)
{
    selectRow (row);
    if (e.x < getRowHeight())
        flipEnablement (row);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::listBoxItemDoubleClicked (int row,
                                                                                                 const juce::MouseEvent&)
{
    flipEnablement (row);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::returnKeyPressed (int row)
{
    flipEnablement (row);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::flipEnablement (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    const auto identifier = items.getReference (row).identifier;
    deviceManager.setMidiInputDeviceEnabled (identifier, ! deviceManager.isMidiInputDeviceEnabled (identifier));
    repaint();
}

//==============================================================================
static std::unique_ptr<juce::Label> labelFor (juce::Component& owner, const juce::String& text,
                                              juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setJustificationType (justification);
    label->attachToComponent (&owner, true);
    return label;
}

AudioDeviceSelectorComponent::AudioDeviceSelectorComponent (juce::AudioDeviceManager& manager, int minInputs,
                                                            int maxInputs, int minOutputs, int maxOutputs,
                                                            bool, bool, bool stereoPairs, bool hideAdvanced)
    : deviceManager (manager),
      midiChannelBox (std::make_shared<juce::ComboBox>()),
      minOutputChannels (minOutputs), maxOutputChannels (maxOutputs),
      minInputChannels (minInputs), maxInputChannels (maxInputs),
      showChannelsAsStereoPairs (stereoPairs), hideAdvancedOptionsWithButton (hideAdvanced)
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<juce::ComboBox>();
        for (int i = 0; i < types.size(); ++i)
            if (types.getUnchecked (i)->getTypeName().isNotEmpty())
                deviceTypeDropDown->addItem (types.getUnchecked (i)->getTypeName(), i + 1);
        addAndMakeVisible (deviceTypeDropDown.get());
        deviceTypeDropDown->onChange = [this] { deviceTypeChanged(); };
        deviceTypeDropDownLabel = labelFor (*deviceTypeDropDown, "Audio device type:",
                                            juce::Justification::centredRight);
    }

    midiInputsList = std::make_unique<MidiInputSelectorComponentListBox> (
        deviceManager, "(" + juce::String ("No MIDI inputs available") + ")");
    addAndMakeVisible (midiInputsList.get());
    midiInputsLabel = labelFor (*midiInputsList, "Active MIDI inputs:", juce::Justification::topRight);

    midiChannelBox->addItem ("ALL", 1);
    for (int channel = 1; channel <= 16; ++channel)
        midiChannelBox->addItem (juce::String (channel), channel + 1);
    addAndMakeVisible (midiChannelBox.get());
    midiChannelBox->setSelectedId (1, juce::dontSendNotification);
    midiChannelLabel = labelFor (*midiChannelBox, "Active MIDI channel", juce::Justification::centredRight);

    deviceManager.addChangeListener (this);
    refreshControls();
    startTimer (1000);
}

AudioDeviceSelectorComponent::~AudioDeviceSelectorComponent()
{
    deviceManager.removeChangeListener (this);
    if (midiChannelLabel != nullptr)
        midiChannelLabel->attachToComponent (nullptr, false);
    removeChildComponent (midiChannelBox.get());
}

void AudioDeviceSelectorComponent::removeMidiChannelBox()
{
    midiChannelLabel = nullptr;
    midiChannelBox->setVisible (false);
    removeChildComponent (midiChannelBox.get());
    resized();
}

void AudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*) { refreshControls(); }

void AudioDeviceSelectorComponent::timerCallback() { refreshControls(); }

void AudioDeviceSelectorComponent::deviceTypeChanged()
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    if (auto* type = types[deviceTypeDropDown->getSelectedId() - 1])
    {
        audioDeviceSettingsComp = nullptr;
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        refreshControls();
    }
}

void AudioDeviceSelectorComponent::refreshControls()
{
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (deviceManager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != deviceManager.getCurrentAudioDeviceType())
    {
        audioDeviceSettingsCompType = deviceManager.getCurrentAudioDeviceType();
        audioDeviceSettingsComp = nullptr;

        const auto& types = deviceManager.getAvailableDeviceTypes();
        const auto index = deviceTypeDropDown != nullptr ? deviceTypeDropDown->getSelectedId() - 1 : 0;
        if (auto* type = types[index])
        {
            AudioDeviceSetupDetails details;
            details.manager = &deviceManager;
            details.minNumInputChannels = minInputChannels;
            details.maxNumInputChannels = maxInputChannels;
            details.minNumOutputChannels = minOutputChannels;
            details.maxNumOutputChannels = maxOutputChannels;
            details.useStereoPairs = showChannelsAsStereoPairs;

            audioDeviceSettingsComp = std::make_unique<AudioDeviceSettingsPanel> (*type, details,
                                                                                  hideAdvancedOptionsWithButton);
            addAndMakeVisible (audioDeviceSettingsComp.get());
            audioDeviceSettingsComp->setSize (getWidth(), 0);
            audioDeviceSettingsComp->refreshControls();
        }
    }

    midiInputsList->updateDevices();
    midiInputsList->updateContent();
    midiInputsList->repaint();

    resized();
}

void AudioDeviceSelectorComponent::resized()
{
    const int h = itemHeight;
    const int space = h / 4;
    juce::Rectangle<int> r (juce::roundToInt (getWidth() * 0.5), 15, juce::roundToInt (getWidth() * 0.45), 3000);

    if (deviceTypeDropDown != nullptr)
    {
        deviceTypeDropDown->setBounds (r.removeFromTop (h));
        r.removeFromTop (space * 3);
    }

    if (audioDeviceSettingsComp != nullptr)
    {
        audioDeviceSettingsComp->setBounds (0, r.getY(), getWidth(), audioDeviceSettingsComp->getHeight());
        audioDeviceSettingsComp->resized();
        audioDeviceSettingsComp->setBounds (0, r.getY(), getWidth(), audioDeviceSettingsComp->getHeight());
        r.removeFromTop (audioDeviceSettingsComp->getHeight() + space);
    }

    midiInputsList->setRowHeight (juce::jmin (22, h));
    const auto wanted = juce::jmin (h * 8, getHeight() - r.getY() - space - h);
    midiInputsList->setBounds (r.removeFromTop (midiInputsList->getBestHeight (wanted)));
    r.removeFromTop (space);

    if (midiChannelBox->isVisible() && midiChannelBox->getParentComponent() == this)
        midiChannelBox->setBounds (r.removeFromTop (h));

    setSize (getWidth(), r.getY() + h);
}

//==============================================================================
AudioMidiSettingsWindow::AudioMidiSettingsWindow (StandalonePluginHolder& holder, juce::AudioDeviceManager& manager,
                                                  int maxAudioInputChannels, int maxAudioOutputChannels)
    : deviceSelector (manager, 0, maxAudioInputChannels, 0, maxAudioOutputChannels, true, false, true, false),
      owner (holder),
      shouldMuteLabel ("Feedback Loop:", "Feedback Loop:"),
      shouldMuteButton ("Mute audio input")
{
    shouldMuteButton.setClickingTogglesState (true);
    shouldMuteButton.getToggleStateValue().referTo (owner.getMuteInputValue());

    setOpaque (true);
    addAndMakeVisible (deviceSelector);

    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        addAndMakeVisible (shouldMuteButton);
        addAndMakeVisible (shouldMuteLabel);
        shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
    }

    // The size the selector asks for at this width.
    setSize (500, 550);
    setSize (getWidth(), deviceSelector.getHeight() + extraHeight());
}

int AudioMidiSettingsWindow::extraHeight() const
{
    if (! owner.getProcessorHasPotentialFeedbackLoop())
        return 0;
    const auto itemHeight = deviceSelector.getItemHeight();
    return itemHeight + itemHeight / 2;
}

void AudioMidiSettingsWindow::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != settings::ids::activeMidiChannel)
        return;

    auto box = deviceSelector.getMidiChannelBox();
    const auto index = (int) tree.getProperty (property, 0);
    if (juce::isPositiveAndBelow (index, box->getNumItems()))
        box->setSelectedItemIndex (index, juce::dontSendNotification);
    else
        box->setSelectedId (0, juce::dontSendNotification);
}

void AudioMidiSettingsWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1f201f));
    const auto bounds = deviceSelector.getBounds().toFloat();
    g.setColour (juce::Colour (0xff828382));
    g.drawLine (bounds.getX(), bounds.getBottom(), bounds.getRight(), bounds.getBottom(), 2.0f);
}

void AudioMidiSettingsWindow::resized()
{
    const juce::ScopedValueSetter<bool> resizing (isResizing, true);
    auto r = getLocalBounds();

    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        const auto itemHeight = deviceSelector.getItemHeight();
        shouldMuteButton.setBounds ((int) (getWidth() * 0.35), itemHeight / 2, (int) (getWidth() * 0.6), itemHeight);
        r.removeFromTop (itemHeight + itemHeight / 2);
    }

    deviceSelector.setBounds (r);
}

void AudioMidiSettingsWindow::childBoundsChanged (juce::Component* child)
{
    if (! isResizing && child == &deviceSelector)
        setSize (getWidth(), deviceSelector.getHeight() + extraHeight());
}
}
