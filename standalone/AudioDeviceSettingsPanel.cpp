/*
 * Edits a device manager's setup through boxes, channel lists and buttons, and shows what the
 * manager then really has open. A choice copies the current setup, changes the fields it concerns
 * and hands the copy back; the manager's change message leads to refreshControls, which creates,
 * refills or drops controls to suit the open device. Because display and choice share the same
 * boxes, filling a box must not notify, or showing a device would reopen it. The layout needs an
 * AudioDeviceSelectorComponent above the panel for its row height, and the panel sets its own
 * height from its contents. The input level meter runs apart from this, polling on a timer.
 */
#include "standalone/AudioDeviceSettingsPanel.h"

#include "standalone/AudioMidiSettingsWindow.h"
#include "standalone/TickRows.h"

#include <cmath>

namespace tessel::gui
{
//==============================================================================
SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& m)
    : inputLevelGetter (m.getInputLevelGetter())
{
    // Polls 20 times a second. The member keeps the getter for the meter's lifetime, since the
    // manager measures the input only while someone else holds a reference to it.
    startTimer (50);
}

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    if (! isShowing())
    {
        // A hidden meter falls back to zero, so once it shows again any level above the threshold
        // below counts as a change and is drawn.
        level = 0.0f;
        return;
    }

    const auto newLevel = (float) inputLevelGetter->getCurrentLevel();
    // The comparison is with the level last drawn, not the last one polled, so a slow drift still
    // adds up to a repaint: from 0.100, a reading of 0.104 is skipped and 0.106 is drawn.
    if (std::abs (level - newLevel) > 0.005f)
    {
        level = newLevel;
        repaint();
    }
}

void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    // A third of the logarithm gives the cube root: 0.125 draws as 0.5 and 0.001 as 0.1. At level
    // 0 the logarithm is minus infinity and the exponential brings it back to 0.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), (float) std::exp (std::log (level) / 3.0));
}

//==============================================================================
juce::String AudioDeviceSettingsPanel::noDeviceText() { return "<< " + juce::String ("none") + " >>"; }

// In pair mode row r stands for channels 2r and 2r + 1, which isRowTicked and flipEnablement rely
// on, so a row may not be left out or moved. An odd last channel gets a row under its own name.
juce::StringArray AudioDeviceSettingsPanel::channelRowNames (const juce::StringArray& names, bool useStereoPairs)
{
    if (! useStereoPairs)
        return names;

    juce::StringArray rows;
    for (int i = 0; i < names.size(); i += 2)
    {
        const auto& first = names[i];
        if (i + 1 >= names.size())
        {
            rows.add (first.trim());
            continue;
        }

        // The longest common beginning, cut back to a space, so "Input 11" and "Input 12"
        // give "Input 11 + 12" and never "Input 11 + 2".
        const auto& second = names[i + 1];
        // Beginnings are compared without regard to case, and the empty one at j = 0 fits any two
        // names. Where no space remains to cut back to, the second name stays whole: "Out1" and
        // "Out2" share "Out", which is cut to nothing, and the row reads "Out1 + Out2".
        juce::String common;
        for (int j = 0; j < first.length(); ++j)
            if (first.substring (0, j).equalsIgnoreCase (second.substring (0, j)))
                common = first.substring (0, j);
        while (common.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (common.getLastCharacter()))
            common = common.dropLastCharacters (1);

        rows.add (first.trim() + " + " + second.substring (common.length()).trim());
    }
    return rows;
}

// Works on channels or on pairs alike; the caller gives the limits in the same unit as the bits.
void AudioDeviceSettingsPanel::flipBit (juce::BigInteger& bits, int index, int minimum, int maximum)
{
    const auto numActive = bits.countNumberOfSetBits();

    if (bits[index])
    {
        // At the minimum a request to switch off is ignored and the set stays as it was.
        if (numActive > minimum)
            bits.setBit (index, false);
        return;
    }

    if (numActive >= maximum)
    {
        // A full set gives up one bit for the new one: its lowest if that lies below the index,
        // otherwise its highest. With a maximum of 2, switching on 5 in {0, 1} drops 0 and leaves
        // {1, 5}; switching on 0 in {4, 5} drops 5 and leaves {0, 4}.
        const auto lowest = bits.findNextSetBit (0);
        bits.clearBit (lowest >= 0 && lowest < index ? lowest : bits.getHighestBit());
    }
    bits.setBit (index, true);
}

//==============================================================================
AudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (const AudioDeviceSetupDetails& details,
                                                                          BoxType boxType,
                                                                          const juce::String& noItemsText)
    : juce::ListBox ({}, nullptr), setup (details), type (boxType), noItemsMessage (noItemsText)
{
    // The rows are read before the list becomes its own model, so the first row count the list box
    // asks for is already the right one.
    refresh();
    setModel (this);
    setOutlineThickness (1);
}

// Reads the channel names afresh from the open device; with none open the list is empty and
// paintOverChildren writes the message instead. Ticks are not stored here: isRowTicked asks the
// manager at each paint.
void AudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    items.clear();
    if (auto* device = setup.manager->getCurrentAudioDevice())
        items = channelRowNames (type == audioInputType ? device->getInputChannelNames()
                                                        : device->getOutputChannelNames(),
                                 setup.useStereoPairs);
    updateContent();
    repaint();
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows() { return items.size(); }

// Shows as many whole rows as fit into maxHeight, but at least two, so that an empty list has room
// for its message. With rows of 22, an outline of 1 and a maxHeight of 100, eight items get 100 /
// 22 = 4 rows and a height of 90; one item gets two rows and 46.
int AudioDeviceSettingsPanel::ChannelSelectorListBox::getBestHeight (int maxHeight)
{
    const auto rowHeight = getRowHeight();
    const auto rows = items.size() >= 2 ? juce::jmin (items.size(), juce::jmax (2, maxHeight / rowHeight)) : 2;
    return rowHeight * rows + getOutlineThickness() * 2;
}

bool AudioDeviceSettingsPanel::ChannelSelectorListBox::isRowTicked (int row) const
{
    const auto config = setup.manager->getAudioDeviceSetup();
    const auto& bits = type == audioInputType ? config.inputChannels : config.outputChannels;
    // A pair counts as ticked when either of its channels is active: row 1 looks at channels 2 and
    // 3.
    return setup.useStereoPairs ? (bits[row * 2] || bits[row * 2 + 1]) : bits[row];
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                                         int height, bool)
{
    // A list box may ask for a row past the last item, to paint the empty space below.
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    g.fillAll (findColour (juce::ListBox::backgroundColourId));
    paintTickRow (g, *this, items[row], isRowTicked (row), width, height);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintOverChildren (juce::Graphics& g)
{
    // Over the list's viewport, which fills its own background.
    juce::ListBox::paintOverChildren (g);
    if (items.isEmpty())
        paintEmptyListText (g, *this, noItemsMessage);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);
    // Only a click in the square at the row's left end, as wide as the row is high, switches the
    // channel; further right it just selects the row.
    if (e.x < getRowHeight())
        flipEnablement (row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::returnKeyPressed (int row) { flipEnablement (row); }

// Clicks, double clicks and the return key all end here. The change is made in a copy of the
// manager's setup, and nothing takes effect until setAudioDeviceSetup at the end.
void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    // The copy's channel bits are edited below through a reference. The default-channels flag has
    // to be cleared with them, or the manager would pick the channels itself and overrule the
    // bits.
    auto config = setup.manager->getAudioDeviceSetup();
    const auto isInput = type == audioInputType;
    auto& channels = isInput ? config.inputChannels : config.outputChannels;
    (isInput ? config.useDefaultInputChannels : config.useDefaultOutputChannels) = false;
    const auto minimum = isInput ? setup.minNumInputChannels : setup.minNumOutputChannels;
    const auto maximum = isInput ? setup.maxNumInputChannels : setup.maxNumOutputChannels;

    if (setup.useStereoPairs)
    {
        // Folds the channels into one bit per pair, so that flipBit counts in pairs and the limits
        // are halved. With a maximum of 2 channels, one pair may be on: ticking row 1 while row 0
        // is on drops pair 0 and leaves channels 2 and 3.
        juce::BigInteger pairs;
        for (int i = 0; i < 256; i += 2)
            pairs.setBit (i / 2, channels[i] || channels[i + 1]);
        flipBit (pairs, row, minimum / 2, maximum / 2);
        // Every pair is written back whole, so a pair with one active channel gets both, even when
        // another row was clicked: with channel 0 alone active and room for 4, ticking row 1 gives
        // channels 0 to 3.
        for (int i = 0; i < 256; ++i)
            channels.setBit (i, pairs[i / 2]);
    }
    else
    {
        flipBit (channels, row, minimum, maximum);
    }

    if (auto* selector = findParentComponentOfClass<AudioDeviceSelectorComponent>())
        selector->musicianChoosing (false);
    // Passing true makes this the setup the manager remembers as the user's choice.
    setup.manager->setAudioDeviceSetup (config, true);
}

//==============================================================================
AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& deviceType,
                                                    const AudioDeviceSetupDetails& details, bool)
    : type (deviceType), setup (details)
{
    // A device type has to be scanned before it can be asked for names or indexes. No control is
    // made yet; they come with the first call of refreshControls.
    type.scanForDevices();
    setup.manager->addChangeListener (this);
}

// The manager is not owned here and may live on, so it must forget this listener.
AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel() { setup.manager->removeChangeListener (this); }

void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*) { refreshControls(); }

// A negative index means that the open device is none of this type's; showCorrectDeviceName then
// looks for a device being opened, or shows "none".
int AudioDeviceSettingsPanel::findSelectedDeviceIndex (bool isInput) const
{
    return type.getIndexOfDevice (setup.manager->getCurrentAudioDevice(), isInput);
}

// An item's id is the device's index in the type's list plus one, since a combo box keeps 0 for
// "nothing selected". A nameless device is left out but still uses up its number: "A", "", "C" get
// ids 1 and 3, so index 2 still finds "C" by id 3. The "none" entry has -1, which applyConfig
// recognises by its sign.
void AudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& box, bool isInputs)
{
    const auto names = type.getDeviceNames (isInputs);
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            box.addItem (names[i], i + 1);
    box.addItem (noDeviceText(), -1);
    box.setSelectedId (-1, juce::dontSendNotification);
}

// Returns true when it has set the box itself, and false to leave the selection to
// showCorrectDeviceName.
bool AudioDeviceSettingsPanel::showDeviceBeingOpened (juce::ComboBox& box, bool isInput)
{
    // While no device of this type is open, the devices the program's start tries to open
    // on it show as chosen, listed by the type or not (a server that turned the program
    // away lists nothing): picking anything else is then a choice.
    auto* selector = findParentComponentOfClass<AudioDeviceSelectorComponent>();
    if (selector == nullptr)
        return false;
    const auto opening = selector->getDevicesBeingOpened();
    if (opening.typeName.isEmpty() || opening.typeName != type.getTypeName())
        return false;
    // An open device of this type takes precedence over one still being opened.
    if (auto* device = setup.manager->getCurrentAudioDevice(); device != nullptr && device->getTypeName() == type.getTypeName())
        return false;

    const auto name = isInput ? opening.inputDeviceName : opening.outputDeviceName;
    if (name.isEmpty())
    {
        // The type's default device, which it does not list yet.
        if (isInput || opening.inputDeviceName.isNotEmpty())
            return false;
        box.setTextWhenNothingSelected ("(" + juce::String ("default device") + ")");
        // Id 0 clears the selection, which is what lets the text set above appear. Only the output
        // box shows it, and only when neither an output nor an input is named.
        box.setSelectedId (0, juce::dontSendNotification);
        return true;
    }

    // Looks the name up by text, as its place in the type's list is not known.
    int id = 0, highestId = 0;
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        highestId = juce::jmax (highestId, box.getItemId (i));
        if (box.getItemText (i) == name)
            id = box.getItemId (i);
    }
    if (id == 0)
    {
        // An unlisted name gets the next free id, so it cannot clash with a listed device: after
        // ids 1, 3 and -1 it is 4, and in a box with only "none" it is 1. The entry lasts until
        // addNamesToDeviceBox next clears the box.
        id = highestId + 1;
        box.addItem (name, id);
    }
    box.setSelectedId (id, juce::dontSendNotification);
    return true;
}

// Selects the open device, else the one being opened, else "none". The box may be null, because a
// type with one device for both directions has no input box.
void AudioDeviceSettingsPanel::showCorrectDeviceName (juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;

    const auto index = findSelectedDeviceIndex (isInput);
    if (index >= 0 || ! showDeviceBeingOpened (*box, isInput))
        box->setSelectedId (index < 0 ? -1 : index + 1, juce::dontSendNotification);

    // The test tone needs an open output device of this type; one still being opened does not
    // enable the button.
    if (testButton != nullptr && ! isInput)
        testButton->setEnabled (index >= 0);
}

static std::unique_ptr<juce::Label> makeLabel (const juce::String& text, juce::Component& attachTo)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setJustificationType (juce::Justification::centredRight);
    // An attached label sits to the left of its component and follows it when it moves, which is
    // why resized never places these labels.
    label->attachToComponent (&attachTo, true);
    return label;
}

// Makes the box once and refills it on each refresh. A type whose devices serve both directions
// gets this one box, labelled "Device:", even if no outputs are wanted; the test button then stays
// away.
void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = std::make_unique<juce::ComboBox>();
            outputDeviceDropDown->onChange = [this] { applyConfig (true, false, false, false); };
            addAndMakeVisible (outputDeviceDropDown.get());
            outputDeviceLabel = makeLabel (type.hasSeparateInputsAndOutputs() ? "Output:" : "Device:",
                                           *outputDeviceDropDown);

            if (setup.maxNumOutputChannels > 0)
            {
                testButton = std::make_unique<juce::TextButton> ("Test", "Plays a test tone");
                addAndMakeVisible (testButton.get());
                testButton->onClick = [this] { setup.manager->playTestSound(); };
            }
        }
        addNamesToDeviceBox (*outputDeviceDropDown, false);
    }

    showCorrectDeviceName (outputDeviceDropDown.get(), false);
}

// Box, label and meter are made together, and resized counts on the meter being there whenever the
// box is.
void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown == nullptr)
        {
            inputDeviceDropDown = std::make_unique<juce::ComboBox>();
            inputDeviceDropDown->onChange = [this] { applyConfig (false, true, false, false); };
            addAndMakeVisible (inputDeviceDropDown.get());
            inputDeviceLabel = makeLabel ("Input:", *inputDeviceDropDown);
            inputLevelMeter = std::make_unique<SimpleDeviceManagerInputLevelMeter> (*setup.manager);
            addAndMakeVisible (inputLevelMeter.get());
        }
        addNamesToDeviceBox (*inputDeviceDropDown, true);
    }

    showCorrectDeviceName (inputDeviceDropDown.get(), true);
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    // Made anew each time, so the button is gone as soon as the open device has no panel; the
    // layout below has to run in either case.
    showUIButton = nullptr;

    if (auto* device = setup.manager->getCurrentAudioDevice(); device != nullptr && device->hasControlPanel())
    {
        showUIButton = std::make_unique<juce::TextButton> ("Control Panel", "Opens the device's own control panel");
        addAndMakeVisible (showUIButton.get());
        showUIButton->onClick = [this] { showDeviceUIPanel(); };
    }

    resized();
}

// Unlike the control panel button, this one is kept from refresh to refresh while the device has a
// panel, and the layout runs only when it is new.
void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr || ! device->hasControlPanel())
    {
        resetDeviceButton = nullptr;
        return;
    }

    if (resetDeviceButton == nullptr)
    {
        resetDeviceButton = std::make_unique<juce::TextButton> (
            "Reset Device",
            "Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel");
        addAndMakeVisible (resetDeviceButton.get());
        resetDeviceButton->onClick = [this] { resetDevice(); };
        resized();
    }
}

void AudioDeviceSettingsPanel::showDeviceUIPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr)
        return;

    // A modal component without size or content blocks input to the program's own windows while
    // the device's panel is open. It ends its modal state when it goes out of scope.
    juce::Component modalWindow;
    modalWindow.setOpaque (true);
    modalWindow.addToDesktop (0);
    modalWindow.enterModalState();

    if (device->showControlPanel())
    {
        // True from showControlPanel means that settings may have changed and the device must be
        // reopened. Closing it deletes the device object, so the pointer may not be used after
        // this call.
        resetDevice();
        if (auto* top = getTopLevelComponent())
            top->toFront (true);
    }
}

// The close has to come first: the manager restarts its last device only while none is open.
void AudioDeviceSettingsPanel::resetDevice()
{
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

// Item ids are the rates themselves, in whole hertz, so applyConfig can take the selected id as
// the new rate.
void AudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice* device)
{
    if (sampleRateDropDown == nullptr)
    {
        sampleRateDropDown = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (sampleRateDropDown.get());
        sampleRateLabel = makeLabel ("Sample rate:", *sampleRateDropDown);
    }
    else
    {
        sampleRateDropDown->clear (juce::dontSendNotification);
        // The handler is taken off while the list is refilled and set again at the end, so that
        // only the user's own choice reaches applyConfig.
        sampleRateDropDown->onChange = nullptr;
    }

    for (const auto rate : device->getAvailableSampleRates())
    {
        const auto intRate = juce::roundToInt (rate);
        // Id 0 is not allowed in a combo box and each id may occur once, so rates that round to
        // the same number share one entry.
        if (intRate > 0 && sampleRateDropDown->indexOfItemId (intRate) < 0)
            sampleRateDropDown->addItem (juce::String (intRate) + " Hz", intRate);
    }

    sampleRateDropDown->setSelectedId (juce::roundToInt (device->getCurrentSampleRate()), juce::dontSendNotification);
    sampleRateDropDown->onChange = [this] { applyConfig (false, false, true, false); };
}

// Works like the sample rate box, with the size in samples as the id.
void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice* device)
{
    if (bufferSizeDropDown == nullptr)
    {
        bufferSizeDropDown = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (bufferSizeDropDown.get());
        bufferSizeLabel = makeLabel ("Audio buffer size:", *bufferSizeDropDown);
    }
    else
    {
        bufferSizeDropDown->clear (juce::dontSendNotification);
        bufferSizeDropDown->onChange = nullptr;
    }

    auto rate = device->getCurrentSampleRate();
    // A device may report no rate; 48000 then stands in to avoid dividing by zero in the labels. A
    // size of 512 reads "512 samples (10.7 ms)", from 512 * 1000 / 48000.
    if (rate == 0.0)
        rate = 48000.0;

    // Sizes below smallestBufferSize are not offered, so a device running at 32 samples has no
    // matching entry to select.
    for (const auto size : device->getAvailableBufferSizes())
        if (size >= smallestBufferSize && bufferSizeDropDown->indexOfItemId (size) < 0)
            bufferSizeDropDown->addItem (juce::String (size) + " samples (" + juce::String (size * 1000.0 / rate, 1)
                                             + " ms)",
                                         size);

    bufferSizeDropDown->setSelectedId (device->getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->onChange = [this] { applyConfig (false, false, false, true); };
}

// One flag is set per call, by the box that changed. Everything else stays as in the manager's
// current setup.
void AudioDeviceSettingsPanel::applyConfig (bool outputChanged, bool inputChanged, bool sampleRateChanged,
                                            bool bufferSizeChanged)
{
    auto config = setup.manager->getAudioDeviceSetup();
    juce::String error;
    auto* selector = findParentComponentOfClass<AudioDeviceSelectorComponent>();

    if (outputChanged || inputChanged)
    {
        // Both names are read from their boxes whichever one changed. A negative id is the "none"
        // entry and becomes an empty name, which tells the manager to open no device on that side.
        if (outputDeviceDropDown != nullptr)
            config.outputDeviceName = outputDeviceDropDown->getSelectedId() < 0 ? juce::String()
                                                                                : outputDeviceDropDown->getText();
        if (inputDeviceDropDown != nullptr)
            config.inputDeviceName = inputDeviceDropDown->getSelectedId() < 0 ? juce::String()
                                                                              : inputDeviceDropDown->getText();
        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // Channel bits chosen for the former device need not suit the new one, so the changed side
        // goes back to its default channels.
        if (inputChanged)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        if (selector != nullptr)
            selector->musicianChoosing (config.outputDeviceName.isEmpty());
        error = setup.manager->setAudioDeviceSetup (config, true);

        // The manager may have failed to open the choice or settled on another device, so the
        // boxes are set again from what is open now rather than from what was picked.
        showCorrectDeviceName (inputDeviceDropDown.get(), true);
        showCorrectDeviceName (outputDeviceDropDown.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (sampleRateChanged && sampleRateDropDown != nullptr && sampleRateDropDown->getSelectedId() > 0)
    {
        // The guard above lets through only a real entry, as 0 means that nothing is selected.
        config.sampleRate = sampleRateDropDown->getSelectedId();
        if (selector != nullptr)
            selector->musicianChoosing (false);
        error = setup.manager->setAudioDeviceSetup (config, true);
    }
    else if (bufferSizeChanged && bufferSizeDropDown != nullptr && bufferSizeDropDown->getSelectedId() > 0)
    {
        config.bufferSize = bufferSizeDropDown->getSelectedId();
        if (selector != nullptr)
            selector->musicianChoosing (false);
        error = setup.manager->setAudioDeviceSetup (config, true);
    }

    if (error.isEmpty())
        return;

    // The message box does not wait for an answer, so the code below runs while the warning is
    // still showing.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            "Error when trying to open audio device!", error);

    // The page keeps saying why there is no device after the warning has gone.
    if (setup.manager->getCurrentAudioDevice() == nullptr && selector != nullptr)
        selector->showDeviceProblem (config.outputDeviceName.isNotEmpty() ? config.outputDeviceName
                                                                          : config.inputDeviceName,
                                     error);
}

// Brings all controls in line with the manager; called on each of its change messages. Channel,
// rate and buffer controls exist only while a device is open, so the code that uses them has to
// check for null.
void AudioDeviceSettingsPanel::refreshControls()
{
    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        // Makes, refreshes or removes one channel list with its label. An existing list is
        // refreshed because the open device may have other channels than before. This label is not
        // attached to the list; placeList centres it by hand.
        const auto updateList = [this] (std::unique_ptr<ChannelSelectorListBox>& list,
                                        std::unique_ptr<juce::Label>& label, bool due,
                                        ChannelSelectorListBox::BoxType kind, const juce::String& labelText,
                                        const juce::String& emptyText)
        {
            if (! due)
            {
                label = nullptr;
                list = nullptr;
                return;
            }
            if (list == nullptr)
            {
                list = std::make_unique<ChannelSelectorListBox> (setup, kind, emptyText);
                addAndMakeVisible (list.get());
                label = std::make_unique<juce::Label> (juce::String(), labelText);
                label->setJustificationType (juce::Justification::centredRight);
                addAndMakeVisible (label.get());
            }
            else
            {
                list->refresh();
            }
        };

        // A list is offered only where there is something to choose: if at least 2 outputs are
        // required, a device with 2 gets no list, while one with 8 does.
        updateList (outputChanList, outputChanLabel,
                    setup.maxNumOutputChannels > 0
                        && setup.minNumOutputChannels < device->getOutputChannelNames().size(),
                    ChannelSelectorListBox::audioOutputType, "Active output channels:",
                    "(no audio output channels found)");
        updateList (inputChanList, inputChanLabel,
                    setup.maxNumInputChannels > 0 && setup.minNumInputChannels < device->getInputChannelNames().size(),
                    ChannelSelectorListBox::audioInputType, "Active input channels:",
                    "(no audio input channels found)");

        updateSampleRateComboBox (device);
        updateBufferSizeComboBox (device);
    }
    else
    {
        // Labels go before the boxes, since an attached label still listens to its box.
        inputChanLabel = nullptr;
        outputChanLabel = nullptr;
        sampleRateLabel = nullptr;
        bufferSizeLabel = nullptr;
        inputChanList = nullptr;
        outputChanList = nullptr;
        sampleRateDropDown = nullptr;
        bufferSizeDropDown = nullptr;

        showCorrectDeviceName (outputDeviceDropDown.get(), false);
        showCorrectDeviceName (inputDeviceDropDown.get(), true);
    }

    sendLookAndFeelChange();
    resized();

    int lowest = 0;
    for (auto* child : getChildren())
        lowest = juce::jmax (lowest, child->getBottom());
    setSize (getWidth(), lowest + 4);
}

// Lays the controls out from top to bottom by cutting rows off one tall strip. What is left of the
// strip's top edge at the end is the height used.
void AudioDeviceSettingsPanel::resized()
{
    auto* parent = findParentComponentOfClass<AudioDeviceSelectorComponent>();
    if (parent == nullptr)
        return;

    const int h = parent->getItemHeight();
    const int space = h / 4;
    // The controls take 45% of the width from the middle on, and the left half is kept for labels:
    // a width of 500 gives x 250 and width 225. The 3000 is just more height than the rows are
    // meant to need.
    juce::Rectangle<int> r (juce::roundToInt (getWidth() * 0.5), 0, juce::roundToInt (getWidth() * 0.45), 3000);

    if (outputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop (h);
        if (testButton != nullptr)
        {
            testButton->changeWidthToFitText (h);
            // The button keeps its fitted width unless the row is narrower; the box gets what
            // remains.
            testButton->setBounds (row.removeFromRight (juce::jmin (testButton->getWidth(), row.getWidth())));
            row.removeFromRight (space);
        }
        outputDeviceDropDown->setBounds (row);
        r.removeFromTop (space);
    }

    if (inputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop (h);
        // The meter takes the test button's width, so the input and output boxes end at the same
        // edge. Without that button it is a sixth of the row.
        const auto meterWidth = testButton != nullptr ? testButton->getWidth() : row.getWidth() / 6;
        inputLevelMeter->setBounds (row.removeFromRight (meterWidth));
        row.removeFromRight (space);
        inputDeviceDropDown->setBounds (row);
        r.removeFromTop (space);
    }

    const auto placeList = [&] (ChannelSelectorListBox* list, juce::Label* label)
    {
        if (list == nullptr)
            return;
        // The row height must be set before getBestHeight, which calculates with it.
        list->setRowHeight (juce::jmin (22, h));
        list->setBounds (r.removeFromTop (list->getBestHeight (100)));
        if (label != nullptr)
            label->setBounds (0, list->getBounds().getCentreY() - h / 2, r.getX(), h);
        r.removeFromTop (space);
    };
    placeList (outputChanList.get(), outputChanLabel.get());
    placeList (inputChanList.get(), inputChanLabel.get());

    r.removeFromTop (space * 2);

    for (auto* box : { sampleRateDropDown.get(), bufferSizeDropDown.get() })
    {
        if (box == nullptr)
            continue;
        box->setBounds (r.removeFromTop (h));
        box->setVisible (true);
        r.removeFromTop (space);
    }

    r.removeFromTop (space);

    if (showUIButton != nullptr || resetDeviceButton != nullptr)
    {
        auto row = r.removeFromTop (h);
        // The buttons are packed from the left, and a missing one leaves no gap.
        for (auto* button : { showUIButton.get(), resetDeviceButton.get() })
        {
            if (button == nullptr)
                continue;
            button->setVisible (true);
            button->changeWidthToFitText (h);
            button->setBounds (row.removeFromLeft (juce::jmin (button->getWidth(), row.getWidth())));
            row.removeFromLeft (space);
        }
        r.removeFromTop (space);
    }

    // A changed height calls resized once more. As no position above depends on the height, the
    // second pass arrives at the same value and the recursion ends there.
    setSize (getWidth(), r.getY());
}
}
