/*
 * Builds the page where a musician picks audio devices, MIDI inputs and a MIDI channel, and keeps
 * it in step with the device manager. The manager holds the truth: the page's controls write to
 * it, and a refresh, run after change messages and on a timer, reads it back and lays the page out
 * again. While no device is open, the timer also makes the shown type look for devices, and a
 * single line of text gives the reason, chosen from several sources by rank. Heights travel
 * upwards, since the selector sizes itself to its rows and the window then follows. The callbacks
 * to the holder are set only after the selector is constructed, so it has to work without them.
 */
#include "standalone/AudioMidiSettingsWindow.h"

#include "model/settings/SettingsIds.h"
#include "standalone/StandalonePluginHolder.h"
#include "standalone/TickRows.h"
#include "standalone/jack/JackDevice.h"
#include "standalone/jack/JackDeviceType.h"
#include "standalone/jack/JackThread.h"

namespace tessel::gui
{
//==============================================================================
AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::MidiInputSelectorComponentListBox (
    juce::AudioDeviceManager& manager, const juce::String& noItemsText)
    : juce::ListBox ({}, nullptr), deviceManager (manager), noItemsMessage (noItemsText)
{
    // The devices are read before the model is set, because setting it makes the list ask for its
    // number of rows.
    updateDevices();
    setModel (this);
    setOutlineThickness (1);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::updateDevices()
{
    items = juce::MidiInput::getAvailableDevices();
}

int AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getNumRows() { return items.size(); }

// Room for all rows, but never less than two, so the text for an empty list has a place, and
// otherwise no more than the preferred height. With rows of 22, an outline of 1 and a preferred
// height of 192, no inputs give 46, five give 112 and twenty give 192.
int AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getBestHeight (int preferredHeight)
{
    const auto extra = getOutlineThickness() * 2;
    return juce::jmax (getRowHeight() * 2 + extra, juce::jmin (getRowHeight() * getNumRows() + extra, preferredHeight));
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::paintListBoxItem (int row, juce::Graphics& g,
                                                                                         int width, int height,
                                                                                         bool rowIsSelected)
{
    // A ListBox may ask its model to paint a row past the last item, so the index is checked
    // before the array is read.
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
    // The square at the left of the row, as wide as the row is high, acts as the tick box. With
    // rows of 22 a click at x = 21 switches the input, while one at x = 22 only selects the row.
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

// The list keeps no enabled state of its own. It asks the manager for the present state, sets the
// opposite, and the repaint asks again through paintListBoxItem, so the tick shows what the
// manager reports rather than what was requested. A row outside the list does nothing.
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
    // Attached on the left, the label follows its owner when that moves, so resized only has to
    // place the controls and leaves the left half of the page to their labels.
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
        // Item ids are the type's index plus one, as a ComboBox keeps 0 for "nothing selected". A
        // type without a name is skipped but still uses up its number: with the second of three
        // unnamed, the ids are 1 and 3. The selected id minus one therefore indexes the manager's
        // list, which deviceTypeChanged and refreshControls depend on.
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

    // "ALL" sits at index 0 and channel n at index n, with the id one higher.
    // AudioMidiSettingsWindow::valueTreePropertyChanged selects by that index, so inserting an
    // item before the channels would shift them.
    midiChannelBox->addItem ("ALL", 1);
    for (int channel = 1; channel <= 16; ++channel)
        midiChannelBox->addItem (juce::String (channel), channel + 1);
    addAndMakeVisible (midiChannelBox.get());
    midiChannelBox->setSelectedId (1, juce::dontSendNotification);
    midiChannelLabel = labelFor (*midiChannelBox, "Active MIDI channel", juce::Justification::centredRight);

    deviceProblem.setJustificationType (juce::Justification::topLeft);
    deviceProblem.setMinimumHorizontalScale (1.0f);   // wrapped into lines, never squeezed
    deviceProblem.setColour (juce::Label::textColourId, juce::Colour (0xfffe5000));
    // Added without being made visible: setDeviceProblem shows the label once it has text.
    addChildComponent (deviceProblem);

    deviceManager.addChangeListener (this);
    // Counting starts now, so the first timed look for devices comes about a second after the page
    // is built, not on the first quicker tick.
    lastLookMs = juce::Time::getMillisecondCounter();
    startTimer (refreshMs);
    refreshControls();
}

AudioDeviceSelectorComponent::~AudioDeviceSelectorComponent()
{
    // Passing null ends the listening to a JACK type's news, which would otherwise keep a pointer
    // to this destroyed component.
    watchScansOf (nullptr);
    deviceManager.removeChangeListener (this);
    // The channel box is shared and can outlive this component, so its label lets go of it and it
    // leaves the child list before the members are destroyed.
    if (midiChannelLabel != nullptr)
        midiChannelLabel->attachToComponent (nullptr, false);
    removeChildComponent (midiChannelBox.get());
}

// Takes the box off this page without destroying it for others who hold the shared pointer. The
// layout that follows closes the gap, since resized places the box only while it is visible and a
// child of this component.
void AudioDeviceSelectorComponent::removeMidiChannelBox()
{
    midiChannelLabel = nullptr;
    midiChannelBox->setVisible (false);
    removeChildComponent (midiChannelBox.get());
    resized();
}

// Flattens a type's devices into one string that can be compared: outputs, a tab, then inputs.
// Outputs A and B with input C give "A\nB\tC", and a type without devices gives exactly "\t", the
// value the callers test for.
static juce::String namesOf (const juce::AudioIODeviceType& type)
{
    return type.getDeviceNames (false).joinIntoString ("\n") + "\t" + type.getDeviceNames (true).joinIntoString ("\n");
}

void AudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Two kinds of sender arrive here. News from the watched JACK type updates the remembered
    // names and the panel first; anything else, such as the device manager, needs just the refresh
    // at the end.
    if (source != nullptr && source == watchedScans)
    {
        // A look at the JACK graph came back.
        const auto before = watchedNames;
        if (auto* type = getShownType())
            watchedNames = namesOf (*type);
        if (audioDeviceSettingsComp != nullptr)
            audioDeviceSettingsComp->refreshControls();
        if (deviceManager.getCurrentAudioDevice() == nullptr)
        {
            // Explains again in two cases: the look found nothing, where explainMissingDevice only
            // words the reason, or devices appeared where there were none, where it may try to
            // open one. A device that stopped by itself blocks that second case, so the page does
            // not reopen it unasked.
            if (watchedNames == "\t" || (before == "\t" && stoppedDeviceText().isEmpty()))
                explainMissingDevice();
        }
        refreshControls();
        return;
    }
    refreshControls();
}

void AudioDeviceSelectorComponent::timerCallback()
{
    // Every second; more often while the page says what it waits for, so the line follows
    // the wait closely, but the type is still asked for its devices once a second.
    const auto now = juce::Time::getMillisecondCounter();
    // The threshold is 875 ms, half a short tick under a second, so a tick that comes slightly
    // early still counts. With ticks of 250 ms the fourth one looks, even at 990 ms. The unsigned
    // subtraction also stays right when the millisecond counter wraps round.
    if (now - lastLookMs >= (juce::uint32) refreshMs - waitRefreshMs / 2)
    {
        lastLookMs = now;
        lookForDevicesWhileNoneIsOpen();
    }
    refreshControls();
}

// Keeps at most one registration, moving it when the shown type changes and dropping it for null
// or a type other than JACK. Calling it again for the same type returns early and leaves
// watchedNames alone, so the next news is still compared with the list the page last saw.
void AudioDeviceSelectorComponent::watchScansOf (juce::AudioIODeviceType* type)
{
    auto* jackType = dynamic_cast<jack::JackDeviceType*> (type);
    auto* news = jackType != nullptr ? &jackType->getScanNews() : nullptr;
    if (news == watchedScans)
        return;
    if (watchedScans != nullptr)
        watchedScans->removeChangeListener (this);
    watchedScans = news;
    if (watchedScans != nullptr)
    {
        watchedScans->addChangeListener (this);
        watchedNames = namesOf (*type);
    }
}

void AudioDeviceSelectorComponent::lookForDevicesWhileNoneIsOpen()
{
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return;
    auto* type = getShownType();
    if (type == nullptr)
        return;

    // A type that looks on a thread of its own answers through its news.
    watchScansOf (type);
    // The names are taken before the scan, because a type that scans directly has replaced its
    // list by the time the call returns. For JACK the comparison is left to
    // changeListenerCallback, as its list may change only later.
    const auto before = namesOf (*type);
    type->scanForDevices();
    if (dynamic_cast<jack::JackDeviceType*> (type) == nullptr)
        devicesListed (before, namesOf (*type));

    // The page names a JACK server that turned the program away while another type shows;
    // asked again, so the line goes once the server lets the program in.
    if (auto* jackType = getHiddenJackType(); jackType != nullptr && jackType->lastLookTurnedAway())
        jackType->scanForDevices();
}

// An unchanged list costs nothing. A change refreshes the panel, but only a list that was empty
// leads to a new explanation, and with it perhaps an attempt to open: "\t" becoming "Speakers\t"
// does, a second output joining the first does not.
void AudioDeviceSelectorComponent::devicesListed (const juce::String& before, const juce::String& after)
{
    if (after == before)
        return;

    if (audioDeviceSettingsComp != nullptr)
        audioDeviceSettingsComp->refreshControls();
    if (before == "\t" && stoppedDeviceText().isEmpty())
        explainMissingDevice();
}

// The checks run from the widest cause to the narrowest: a blocked JACK thread, then a device
// still connecting, then a first look not yet finished. A block is named only from 1000 ms on and
// in whole seconds, so 2500 ms reads as 2 s. With a type other than JACK shown the result is
// empty.
juce::String AudioDeviceSelectorComponent::describeWait()
{
    auto* jackType = dynamic_cast<jack::JackDeviceType*> (getShownType());
    if (jackType == nullptr)
        return {};

    // A server that keeps the JACK thread waiting holds every look and every opening.
    if (const auto waited = jack::thread::busyForMs(); waited >= 1000)
        return "Waiting for the JACK server to answer: it has not answered for " + juce::String (waited / 1000)
               + " s. Choose another device type to play without it.";
    if (auto* device = dynamic_cast<jack::JackDevice*> (deviceManager.getCurrentAudioDevice());
        device != nullptr && device->isConnecting())
        return "Connecting to \"" + device->getName() + "\" on the JACK server...";
    if (! jackType->hasScanned())
        return "Looking for JACK devices...";
    return {};
}

jack::JackDeviceType* AudioDeviceSelectorComponent::getHiddenJackType()
{
    auto* shown = getShownType();
    for (auto* candidate : deviceManager.getAvailableDeviceTypes())
        if (auto* jackType = dynamic_cast<jack::JackDeviceType*> (candidate); jackType != nullptr && candidate != shown)
            return jackType;
    return nullptr;
}

juce::String AudioDeviceSelectorComponent::jackNote()
{
    // Another type is shown, and found nothing: a musician who expects JACK learns why it
    // offers nothing either.
    auto* jackType = getHiddenJackType();
    if (jackType == nullptr)
        return {};
    if (jackType->lastLookTurnedAway())
        return "The JACK server turned the program away: choose JACK to ask it again.";
    if (const auto waited = jack::thread::busyForMs(); waited >= 1000)
        return "The JACK server has not answered for " + juce::String (waited / 1000) + " s.";
    return {};
}

juce::AudioIODeviceType* AudioDeviceSelectorComponent::getShownType()
{
    const auto typeName = getShownTypeName();
    for (auto* candidate : deviceManager.getAvailableDeviceTypes())
        if (candidate->getTypeName() == typeName)
            return candidate;
    return nullptr;
}

juce::String AudioDeviceSelectorComponent::stoppedDeviceText()
{
    // The callback is still unset when the constructor runs its first refresh, hence the null
    // check. An open device also gives an empty text, so an old stop is not mentioned while
    // something plays.
    if (stoppedDevice == nullptr || deviceManager.getCurrentAudioDevice() != nullptr)
        return {};
    return stoppedDevice (getShownTypeName());
}

DevicesBeingOpened AudioDeviceSelectorComponent::getDevicesBeingOpened() const
{
    return devicesBeingOpened != nullptr ? devicesBeingOpened() : DevicesBeingOpened();
}

void AudioDeviceSelectorComponent::musicianChoosing (bool noOutputDevice)
{
    // What the page said of the last attempt goes: the choice's own outcome follows.
    explanation.clear();
    if (choosing != nullptr)
        choosing (noOutputDevice);
}

// Speaks only if no device is open and the attempt is for the type on show. The output's name is
// preferred, then the input's, and with neither it says "the default device".
juce::String AudioDeviceSelectorComponent::beingOpenedNote()
{
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return {};
    const auto opening = getDevicesBeingOpened();
    if (opening.typeName.isEmpty() || opening.typeName != getShownTypeName())
        return {};
    const auto name = opening.outputDeviceName.isNotEmpty() ? opening.outputDeviceName : opening.inputDeviceName;
    return "Trying again to open " + (name.isNotEmpty() ? "\"" + name + "\"" : juce::String ("the default device")) + "...";
}

void AudioDeviceSelectorComponent::deviceTypeChanged()
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    // With nothing selected the id is 0 and the index -1, for which JUCE's array returns null, so
    // nothing changes.
    if (auto* type = types[deviceTypeDropDown->getSelectedId() - 1])
    {
        // The order matters: the holder hears of the choice before the manager acts on it, and the
        // old type's panel is gone before the manager switches. refreshControls then builds the
        // new panel, and explainMissingDevice finds the reason if nothing opened, as the switch
        // itself returns no error.
        musicianChoosing (false);
        audioDeviceSettingsComp = nullptr;
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        refreshControls();
        explainMissingDevice();
    }
}

juce::String AudioDeviceSelectorComponent::getShownTypeName()
{
    // Before any type had a device the manager names none, though it would use the first.
    const auto current = deviceManager.getCurrentAudioDeviceType();
    if (current.isNotEmpty())
        return current;
    const auto& types = deviceManager.getAvailableDeviceTypes();
    return types.isEmpty() ? juce::String() : types.getFirst()->getTypeName();
}

// Driver messages may span lines or carry padding. Splitting at white space and dropping the empty
// pieces turns "busy\n  retry" into "busy retry".
static juce::String oneLine (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text, " \t\r\n", {});
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}

void AudioDeviceSelectorComponent::setDeviceProblem (const juce::String& text)
{
    // Timer ticks come through here again and again, so the same text returns at once. With a new
    // text the visibility is set before the layout, because resized reserves space for the label
    // only while it is visible.
    if (text == deviceProblem.getText())
        return;
    deviceProblem.setText (text, juce::dontSendNotification);
    deviceProblem.setVisible (text.isNotEmpty());
    resized();
}

// Stores the reason and lets updateDeviceProblem decide whether it shows, since a stopped device
// or a wait ranks higher and an open device erases it. An empty error leaves the earlier
// explanation in place.
void AudioDeviceSelectorComponent::showDeviceProblem (const juce::String& deviceName, const juce::String& error)
{
    if (error.isEmpty())
        return;
    const auto device = deviceName.isNotEmpty() ? "\"" + deviceName + "\"" : juce::String ("the audio device");
    explanation = "Could not open " + device + ": " + oneLine (error);
    updateDeviceProblem();
}

void AudioDeviceSelectorComponent::explainMissingDevice (const juce::String& knownError)
{
    // Without the error of the last attempt (a type change tells nobody why it failed) the
    // page asks for the same device once more and keeps the answer. Not as the user's
    // choice: the stored device setup stays as it was.
    const auto explain = [this] (const juce::String& text)
    {
        explanation = text;
        updateDeviceProblem();
    };
    if (deviceManager.getCurrentAudioDevice() != nullptr)
    {
        explain ({});
        return;
    }
    // The stopped device has its own sentence, so the explanation is emptied and the method
    // returns before it could reach the attempt to open further down.
    if (stoppedDeviceText().isNotEmpty())
    {
        explain ({});
        return;
    }

    const auto typeName = getShownTypeName();
    auto* type = getShownType();
    if (type == nullptr)
    {
        explain ("No audio device can be opened: this system offers no kind of audio device.");
        return;
    }

    const auto outputs = type->getDeviceNames (false), inputs = type->getDeviceNames (true);
    if (outputs.isEmpty() && inputs.isEmpty())
    {
        // The JACK type's first look may still be on its way: the page says so meanwhile.
        auto* jackType = dynamic_cast<jack::JackDeviceType*> (type);
        if (jackType != nullptr && ! jackType->hasScanned())
            explain ({});
        else if (jackType != nullptr && jackType->lastLookTurnedAway())
            explain ("No JACK device was found: " + juce::String (jack::JackDevice::turnedAwayText) + ".");
        else
            explain (typeName == "JACK" ? "No JACK device was found: the JACK server is not running or cannot be started."
                                        : "No " + typeName + " device was found.");
        return;
    }

    // The device asked for: the one last chosen for this type, else the type's default.
    auto setup = deviceManager.getAudioDeviceSetup();
    // JUCE hands back the last setup that was explicitly chosen, or null if there was none. It
    // counts only when it belongs to the shown type, as device names mean nothing to another type.
    const auto state = deviceManager.createStateXml();
    if (state != nullptr && state->getStringAttribute ("deviceType") == typeName)
    {
        // One shared name takes precedence over the separate output and input names, which is also
        // how the device manager reads this state.
        const auto both = state->getStringAttribute ("audioDeviceName");
        setup.outputDeviceName = both.isNotEmpty() ? both : state->getStringAttribute ("audioOutputDeviceName");
        setup.inputDeviceName = both.isNotEmpty() ? both : state->getStringAttribute ("audioInputDeviceName");
    }
    else
    {
        // A type with a single device list gets its default output even if no outputs are wanted,
        // because that name is copied to the input below. With separate lists a default is filled
        // in only for a direction in use: two outputs and no inputs set the output name alone.
        if (maxOutputChannels > 0 || ! type->hasSeparateInputsAndOutputs())
            setup.outputDeviceName = StandalonePluginHolder::defaultDeviceName (*type, false);
        if (maxInputChannels > 0 && type->hasSeparateInputsAndOutputs())
            setup.inputDeviceName = StandalonePluginHolder::defaultDeviceName (*type, true);
        if (! type->hasSeparateInputsAndOutputs())
            setup.inputDeviceName = setup.outputDeviceName;
    }

    if (setup.outputDeviceName.isEmpty() && setup.inputDeviceName.isEmpty())
    {
        explain ({});   // the user chose no device
        return;
    }

    // A known error is used as it stands and the device is not tried again. Otherwise the attempt
    // is made here, and an empty result means that it worked.
    const auto error = knownError.isNotEmpty() ? knownError : deviceManager.setAudioDeviceSetup (setup, false);
    if (error.isNotEmpty())
        showDeviceProblem (setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName : setup.inputDeviceName, error);
    else
        explain ({});
    refreshControls();
}

// Picks the one line to show and sets the timer's pace to match. The JACK note is added only to an
// existing explanation, so a musician who chose no device is not told about JACK. The note on a
// running attempt comes after it and can stand alone.
void AudioDeviceSelectorComponent::updateDeviceProblem()
{
    // While a device is open only a wait is worth a line; without one, a device that
    // stopped by itself comes first, then what the page waits for, then why none opened.
    if (deviceManager.getCurrentAudioDevice() != nullptr)
    {
        // Forgotten while a device plays, so an outdated reason cannot return when that device
        // later closes.
        explanation.clear();
        setDeviceProblem (describeWait());
    }
    else if (const auto stopped = stoppedDeviceText(); stopped.isNotEmpty())
        setDeviceProblem (stopped);
    else if (const auto wait = describeWait(); wait.isNotEmpty())
        setDeviceProblem (wait);
    else if (const auto note = jackNote(); note.isNotEmpty() && explanation.isNotEmpty())
        setDeviceProblem (explanation + " " + note);
    else if (const auto trying = beingOpenedNote(); trying.isNotEmpty())
        setDeviceProblem (explanation.isNotEmpty() ? explanation + " " + trying : trying);
    else
        setDeviceProblem (explanation);

    // The timer restarts only when the interval changes. Starting it on each refresh would reset
    // its countdown, and frequent refreshes could keep postponing the tick.
    const auto interval = describeWait().isNotEmpty() ? waitRefreshMs : refreshMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

// Brings the whole page in line with the manager and can be called at any time. The device panel
// is rebuilt only if there is none or the type changed; otherwise it stays, and is refreshed here
// only when the devices being opened changed.
void AudioDeviceSelectorComponent::refreshControls()
{
    const auto shownType = getShownTypeName();
    // Setting the text also selects the matching item, and the index for a new panel is taken from
    // that selection below. No notification is sent, or this refresh would count as a choice and
    // run deviceTypeChanged.
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (shownType, juce::dontSendNotification);

    updateDeviceProblem();

    // The start's attempt can end (or begin) without any news of the device manager's.
    const auto beingOpened = getDevicesBeingOpened();
    if (audioDeviceSettingsComp != nullptr && audioDeviceSettingsCompType == shownType && beingOpened != shownBeingOpened)
        audioDeviceSettingsComp->refreshControls();
    shownBeingOpened = beingOpened;

    if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != shownType)
    {
        audioDeviceSettingsCompType = shownType;
        audioDeviceSettingsComp = nullptr;

        const auto& types = deviceManager.getAvailableDeviceTypes();
        // There is no drop-down with one type or none, so index 0 gives the only type or null.
        // With null no panel is made, and the next refresh tries again.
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

            watchScansOf (type);
            audioDeviceSettingsComp = std::make_unique<AudioDeviceSettingsPanel> (*type, details,
                                                                                  hideAdvancedOptionsWithButton);
            addAndMakeVisible (audioDeviceSettingsComp.get());
            // The panel gets its width and no height; resized reads its height after the panel's
            // own layout.
            audioDeviceSettingsComp->setSize (getWidth(), 0);
            audioDeviceSettingsComp->refreshControls();
        }
    }

    midiInputsList->updateDevices();
    // updateContent takes over the new number of rows, and the repaint covers ticks or names that
    // changed while the number stayed the same.
    midiInputsList->updateContent();
    midiInputsList->repaint();

    resized();
}

// Cuts rows from the top of a strip that covers the right part of the page, whose 3000 is only a
// height to cut from. At a width of 500 the strip starts at x = 250 and is 225 wide; the type box
// takes y = 15 to 39, and the next row starts at 57. The layout depends on the width, not on the
// current height.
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

    // Why there is no device, across the page (the labels' side too), in as many lines as
    // the text needs at the font the label will draw it with.
    if (deviceProblem.isVisible())
    {
        const auto border = deviceProblem.getBorderSize();
        const auto left = juce::roundToInt (getWidth() * 0.05);
        const auto width = juce::jmax (1, juce::roundToInt (getWidth() * 0.9));
        const auto font = getLookAndFeel().getLabelFont (deviceProblem);
        juce::AttributedString text;
        text.append (deviceProblem.getText(), font);
        juce::TextLayout layout;
        // The text is wrapped at the label's width less its border, so the line count matches the
        // space it is drawn in. Three lines in a font 15 high with 2 of border in total make a
        // height of 47.
        layout.createLayout (text, (float) juce::jmax (1, width - border.getLeftAndRight()));
        const auto lines = juce::jmax (1, layout.getNumLines());
        const auto height = (int) std::ceil ((float) lines * font.getHeight()) + border.getTopAndBottom();
        deviceProblem.setBounds (left, r.getY(), width, height);
        r.removeFromTop (height + space * 3);
    }

    if (audioDeviceSettingsComp != nullptr)
    {
        audioDeviceSettingsComp->setBounds (0, r.getY(), getWidth(), audioDeviceSettingsComp->getHeight());
        // Called directly because setBounds does not trigger a layout when the size stays the
        // same. The panel's height can change in this call, so it is read again for the second
        // setBounds and for the space taken from the strip.
        audioDeviceSettingsComp->resized();
        audioDeviceSettingsComp->setBounds (0, r.getY(), getWidth(), audioDeviceSettingsComp->getHeight());
        r.removeFromTop (audioDeviceSettingsComp->getHeight() + space);
    }

    midiInputsList->setRowHeight (juce::jmin (22, h));
    // Up to eight inputs show at once (the list scrolls beyond): the page grows to its
    // content rather than squeezing the rows below into the height it had before.
    const auto wanted = h * 8;
    midiInputsList->setBounds (r.removeFromTop (midiInputsList->getBestHeight (wanted)));
    r.removeFromTop (space);

    if (midiChannelBox->isVisible() && midiChannelBox->getParentComponent() == this)
        midiChannelBox->setBounds (r.removeFromTop (h));

    // A new height makes this method run once more from within setSize. That run works out the
    // same height from the same width, setSize then changes nothing, and the nesting ends. The
    // parent learns of the growth through childBoundsChanged.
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
    // The button shares the holder's Value, so a click changes the holder's mute setting and a
    // change made elsewhere moves the button, with no listener needed.
    shouldMuteButton.getToggleStateValue().referTo (owner.getMuteInputValue());

    setOpaque (true);
    addAndMakeVisible (deviceSelector);
    // The callbacks capture the holder by reference, so it must outlive this page.
    deviceSelector.stoppedDevice = [&holder] (const juce::String& typeName)
    {
        const auto& problem = holder.getDeviceProblem();
        return problem.stopped && problem.typeName == typeName ? problem.text : juce::String();
    };
    deviceSelector.devicesBeingOpened = [&holder]
    {
        const auto attempt = holder.getStartAttempt();
        return attempt.has_value() ? DevicesBeingOpened { attempt->typeName, attempt->outputDeviceName,
                                                          attempt->inputDeviceName }
                                   : DevicesBeingOpened();
    };
    deviceSelector.choosing = [&holder] (bool noOutputDevice) { holder.devicesChosenOnPage (noOutputDevice); };
    // Repeats the refresh the selector made in its constructor, now that the callbacks can answer.
    // The explanation comes after it and takes the error from the start, so the device is not
    // tried again; for a stopped device the error is left out, as the stoppedDevice callback
    // supplies that sentence.
    deviceSelector.refreshControls();
    deviceSelector.explainMissingDevice (owner.getDeviceProblem().stopped ? juce::String() : owner.getDeviceProblem().text);

    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        addAndMakeVisible (shouldMuteButton);
        addAndMakeVisible (shouldMuteLabel);
        shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
    }

    // The size the selector asks for at this width.
    setSize (500, 550);
    // The first setSize lays the selector out at a width of 500, during which childBoundsChanged
    // ignores the selector's new height. The window therefore takes that height over here.
    setSize (getWidth(), deviceSelector.getHeight() + extraHeight());
}

int AudioMidiSettingsWindow::getPreferredHeight()
{
    if (deviceSelector.getWidth() != getWidth())
        resized();   // the selector's height follows its content at the page's width
    return deviceSelector.getHeight() + extraHeight();
}

// The strip above the selector for the mute switch, one and a half items or 36 for an item height
// of 24. resized removes the same amount from the top, so the two have to change together.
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
    // The stored number is an item index: 0 selects "ALL" and 5 selects channel 5. With 17 items,
    // 17 or a negative number is out of range and clears the selection. No notification is sent,
    // so following the tree does not look like a choice in the box.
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
    // The selector changes its own height while it is being placed below. The flag keeps
    // childBoundsChanged from resizing the window in the middle of this layout, and it is restored
    // on leaving.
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
    // Reached when the selector grows or shrinks by itself, for example when a refresh adds a line
    // of text or a MIDI input. The window then takes on the new height at an unchanged width.
    if (! isResizing && child == &deviceSelector)
        setSize (getWidth(), deviceSelector.getHeight() + extraHeight());
}
}
