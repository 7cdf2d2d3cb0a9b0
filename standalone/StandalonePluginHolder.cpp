#include "standalone/StandalonePluginHolder.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/jack/JackDevice.h"
#include "standalone/jack/JackDeviceType.h"

#include <algorithm>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace tessel
{
StandalonePluginHolder::StandalonePluginHolder (juce::PropertySet* settingsToUse,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::Array<PluginInOuts>& channels,
                                                const DeviceTypesHook& addDeviceTypes)
    : settings (settingsToUse), channelConfiguration (channels)
{
    if (addDeviceTypes)
        addDeviceTypes (deviceManager);

    shouldMuteInput.addListener (this);
    shouldMuteInput = true;

    createProcessor();

    const auto inputChannels = channelConfiguration.isEmpty() ? processor->getMainBusNumInputChannels()
                                                              : (int) channelConfiguration.getReference (0).numIns;
    startAudio (inputChannels > 0, preferredDefaultDeviceName);
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    // The device's threads let go of the player first (a device that stops on its own
    // thread reaches the processor through it), then the processor goes.
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (&maxSizeEnforcer);
    destroyProcessor();
    storeDeviceState();
}

void StandalonePluginHolder::DeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add (alsa);
    types.add (new jack::JackDeviceType());
}

void StandalonePluginHolder::createProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    detachFromPlayer();
    processor.reset (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100.0, 512);
    processorHasPotentialFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0;
}

void StandalonePluginHolder::destroyProcessor()
{
    detachFromPlayer();
    processor = nullptr;
}

int StandalonePluginHolder::getNumInputChannels() const
{
    if (processor == nullptr)
        return 0;
    return channelConfiguration.isEmpty() ? processor->getMainBusNumInputChannels()
                                          : (int) channelConfiguration.getReference (0).numIns;
}

int StandalonePluginHolder::getNumOutputChannels() const
{
    if (processor == nullptr)
        return 0;
    return channelConfiguration.isEmpty() ? processor->getMainBusNumOutputChannels()
                                          : (int) channelConfiguration.getReference (0).numOuts;
}

void StandalonePluginHolder::attachToPlayer() { player.setProcessor (processor.get()); }
void StandalonePluginHolder::detachFromPlayer() { player.setProcessor (nullptr); }

void StandalonePluginHolder::valueChanged (juce::Value& value) { muteInput = (bool) value.getValue(); }

void StandalonePluginHolder::startAudio (bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    deviceManager.addAudioCallback (&maxSizeEnforcer);
    deviceManager.addMidiInputDeviceCallback ({}, &player);

    // Making the types sends the JACK type to look at the graph; its devices are known
    // once the look is back, a moment later (or never, from a server that does not answer).
    auto savedState = readSavedDeviceState();
    jack::JackDeviceType* jackType = nullptr;
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (auto* candidate = dynamic_cast<jack::JackDeviceType*> (type); candidate != nullptr && ! candidate->hasScanned())
            jackType = candidate;

    if (jackType != nullptr)
    {
        // The saved JACK type is the current one from the start, so the settings page
        // shows it (with the devices the start tries to open) and a choice made there
        // applies to it. It lists nothing yet, so nothing opens here.
        if (savedState != nullptr && savedState->getStringAttribute ("deviceType") == jackType->getTypeName())
            deviceManager.setCurrentAudioDeviceType (jackType->getTypeName(), false);
        deferredStart = std::make_unique<DeferredStart> (*this, *jackType, enableAudioInput, preferredDefaultDeviceName,
                                                         std::move (savedState));
    }
    else
        openStartDevices (enableAudioInput, preferredDefaultDeviceName, savedState.get());

    restoreProcessorState();
    attachToPlayer();
}

std::unique_ptr<juce::XmlElement> StandalonePluginHolder::readSavedDeviceState()
{
    std::unique_ptr<juce::XmlElement> savedState;
    if (settings != nullptr)
    {
        savedState = parseSettingsValueXml (settings->getValue (standalonekeys::audioSetup));
        shouldMuteInput.setValue (settings->getBoolValue (standalonekeys::shouldMuteInput, true));
    }

    // Only a device setup is a device setup: any other element opens the default devices.
    if (savedState != nullptr && ! savedState->hasTagName ("DEVICESETUP"))
        savedState = nullptr;
    return savedState;
}

void StandalonePluginHolder::openStartDevices (bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
                                               const juce::XmlElement* savedState)
{
    const auto inputChannels = getNumInputChannels();
    auto outputChannels = getNumOutputChannels();
    if (inputChannels == 0 && outputChannels == 0 && processor->isMidiEffect())
        outputChannels = 1;

    // A failure leaves no device open: the program runs silently and the settings page
    // shows why, so the error text is kept for it rather than shown here.
    const auto inputsToOpen = enableAudioInput ? inputChannels : 0;
    auto& problem = deviceWatch.problem;
    problem = { deviceManager.initialise (inputsToOpen, outputChannels, savedState, true,
                                          preferredDefaultDeviceName) };

    if (savedState != nullptr && deviceManager.getCurrentAudioDevice() == nullptr)
        if (const auto error = openDefaultDevicesOfSavedType (inputsToOpen, outputChannels, *savedState); error.isNotEmpty())
            problem.text = error;

    if (deviceManager.getCurrentAudioDevice() != nullptr)
        problem = {};

    // The stored choice as the start found it: only later choices are the musician's new ones.
    const auto choice = deviceManager.createStateXml();
    if (choice != nullptr)
        choice->removeAttribute (standalonekeys::noOutputDeviceChosen);
    lastChoiceText = choice != nullptr ? choice->toString() : juce::String();
    noOutputChosen = savedState != nullptr && savedState->getBoolAttribute (standalonekeys::noOutputDeviceChosen)
                  && savedState->getStringAttribute ("audioOutputDeviceName").isEmpty();
}

juce::String StandalonePluginHolder::defaultDeviceName (const juce::AudioIODeviceType& type, bool isInput)
{
    const auto names = type.getDeviceNames (isInput);
    return names[juce::jlimit (0, juce::jmax (0, names.size() - 1), type.getDefaultDeviceIndex (isInput))];
}

juce::String StandalonePluginHolder::openDefaultDevicesOfSavedType (int inputChannels, int outputChannels,
                                                            const juce::XmlElement& savedState)
{
    // A type chosen while it listed no device (a sound server that was not running yet) is
    // stored without device names, and the device manager opens nothing for such a setup
    // and reports no error. The type's default devices play instead, as choosing the type
    // again would open them; the stored choice itself is left as the user made it. A setup
    // in which the musician chose no output device stays without one.
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    if (type == nullptr || savedState.getBoolAttribute (standalonekeys::noOutputDeviceChosen))
        return {};

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    if (outputChannels > 0)
        setup.outputDeviceName = defaultDeviceName (*type, false);
    if (inputChannels > 0)
        setup.inputDeviceName = type->hasSeparateInputsAndOutputs() ? defaultDeviceName (*type, true)
                                                                    : setup.outputDeviceName;
    if (setup.outputDeviceName.isEmpty() && setup.inputDeviceName.isEmpty())
        return {};

    setup.sampleRate = savedState.getDoubleAttribute ("audioDeviceRate");
    setup.bufferSize = savedState.getIntAttribute ("audioDeviceBufferSize");
    return deviceManager.setAudioDeviceSetup (setup, false);
}

void StandalonePluginHolder::restoreProcessorState()
{
    if (settings == nullptr)
        return;

    juce::MemoryBlock data;
    if (data.fromBase64Encoding (settings->getValue (standalonekeys::filterState)) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

void StandalonePluginHolder::storeProcessorState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    settings->setValue (standalonekeys::filterState, data.toBase64Encoding());
}

std::unique_ptr<juce::XmlElement> StandalonePluginHolder::deviceStateToStore()
{
    auto xml = deviceManager.createStateXml();
    if (xml == nullptr)
        return nullptr;

    // A choice the holder has not seen before: without an output device while its type
    // listed some, it is the musician's "<< none >>" (a type chosen while it listed none
    // is stored with the names of its default devices, or without names when it has none).
    xml->removeAttribute (standalonekeys::noOutputDeviceChosen);
    if (const auto text = xml->toString(); text != lastChoiceText)
    {
        lastChoiceText = text;
        const auto* type = [this, &xml]() -> const juce::AudioIODeviceType*
        {
            for (auto* candidate : deviceManager.getAvailableDeviceTypes())
                if (candidate->getTypeName() == xml->getStringAttribute ("deviceType"))
                    return candidate;
            return nullptr;
        }();
        noOutputChosen = xml->getStringAttribute ("audioOutputDeviceName").isEmpty()
                      && (noOutputChosenOnPage || (type != nullptr && ! type->getDeviceNames (false).isEmpty()));
    }
    if (noOutputChosen)
        xml->setAttribute (standalonekeys::noOutputDeviceChosen, true);
    return xml;
}

void StandalonePluginHolder::storeDeviceState()
{
    if (settings == nullptr)
        return;

    if (auto xml = deviceStateToStore())
        settings->setValue (standalonekeys::audioSetup, xml.get());
    else
        settings->setValue (standalonekeys::audioSetup, juce::var());
    settings->setValue (standalonekeys::shouldMuteInput, (bool) shouldMuteInput.getValue());
}

void StandalonePluginHolder::storeChosenDevices()
{
    // The devices the user chose, as the file keeps them at exit, kept at once: the file is
    // written a moment later, and a write that fails says so while the program runs.
    if (settings == nullptr)
        return;
    if (const auto xml = deviceStateToStore())
        if (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
            != settings->getValue (standalonekeys::audioSetup))
            settings->setValue (standalonekeys::audioSetup, xml.get());
}

std::optional<StandalonePluginHolder::StartAttempt> StandalonePluginHolder::getStartAttempt()
{
    return deferredStart != nullptr ? deferredStart->attempt() : std::nullopt;
}

void StandalonePluginHolder::devicesChosenOnPage (bool noOutputDevice)
{
    if (deferredStart != nullptr)
        deferredStart->giveUp();
    deviceWatch.problem = {};
    noOutputChosenOnPage = noOutputDevice;
    // A choice that leaves the device manager's setup as it was sends no change message:
    // the settings keep it all the same.
    deviceWatch.lookSoon();
}

//==============================================================================
StandalonePluginHolder::DeviceWatch::DeviceWatch (StandalonePluginHolder& owner) : holder (owner)
{
    holder.deviceManager.addChangeListener (this);
}

StandalonePluginHolder::DeviceWatch::~DeviceWatch()
{
    holder.deviceManager.removeChangeListener (this);
    cancelPendingUpdate();
}

void StandalonePluginHolder::DeviceWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* device = holder.deviceManager.getCurrentAudioDevice(); device != nullptr && device->isPlaying())
        problem = {};
    holder.storeChosenDevices();
}

void StandalonePluginHolder::DeviceWatch::lookAtDevice()
{
    // Only a device that the manager still holds, with channels to play, and that no longer
    // plays has stopped by itself: every stop of the manager's own ends with the device
    // playing again, closed, or without channels. A JACK device that gave up on its server
    // has stopped by itself whatever its channels: it plays without any until the server
    // shows it its wiring, and a server that stops first never does.
    auto& manager = holder.deviceManager;
    auto* device = manager.getCurrentAudioDevice();
    const auto setup = manager.getAudioDeviceSetup();
    auto* jackDevice = dynamic_cast<jack::JackDevice*> (device);
    const bool gaveUp = jackDevice != nullptr && jackDevice->hasGivenUp();
    if (device == nullptr || device->isPlaying() || (! gaveUp && setup.inputChannels.isZero() && setup.outputChannels.isZero()))
    {
        looks = 0;
        stopTimer();
        return;
    }

    // The device's own thread may still be closing it: wait for that (a little) before the
    // device is deleted.
    if (device->isOpen() && ++looks < 50)
    {
        startTimer (20);
        return;
    }
    looks = 0;
    stopTimer();

    // A JACK device gives up on a server that never ran its client (it did not answer, had
    // gone, or turned the client away): that device could not be opened. A start turned
    // away asks again for a while. Any other device played, and stopped.
    const auto why = device->getLastError().isNotEmpty() ? device->getLastError() : juce::String ("the device stopped working");
    if (jackDevice != nullptr && jackDevice->wasTurnedAway())
    {
        const bool asksAgain = holder.deferredStart != nullptr && holder.deferredStart->askAgainWhenTurnedAway();
        problem = { "Could not open \"" + device->getName() + "\": " + why + "."
                        + (asksAgain ? " Asking the server again..." : " Choose the device again to ask the server again."),
                    true, device->getTypeName() };
    }
    else if (jackDevice != nullptr && ! jackDevice->hasConnected())
        problem = { "Could not open \"" + device->getName() + "\": " + why + ". Choose the device again once the server answers.",
                    true, device->getTypeName() };
    else
        problem = { "\"" + device->getName() + "\" stopped: " + why + ". Choose the device again to play on it.", true,
                    device->getTypeName() };

    // Without names the manager lets the dead device go (not as the user's choice: the
    // stored setup still names it), so choosing it again builds it anew.
    auto none = setup;
    none.inputDeviceName = {};
    none.outputDeviceName = {};
    manager.setAudioDeviceSetup (none, false);
}

//==============================================================================
StandalonePluginHolder::DeferredStart::DeferredStart (StandalonePluginHolder& owner, jack::JackDeviceType& type,
                                                      bool enableInput, const juce::String& preferredName,
                                                      std::unique_ptr<juce::XmlElement> saved)
    : holder (owner), jackType (type), enableAudioInput (enableInput), preferredDefaultDeviceName (preferredName),
      savedState (std::move (saved)), startedMs (juce::Time::getMillisecondCounter())
{
    patience.callback = [this] { patienceSpent(); };
    askAgain.callback = [this] { jackType.scanForDevices(); };
    openAgain.callback = [this] { lookAgainToOpen(); };
    jackType.getFirstScanNews().addChangeListener (this);
    patience.startTimer (startPatienceMs);
}

StandalonePluginHolder::DeferredStart::~DeferredStart()
{
    stopListening();
    openAgain.stopTimer();
}

void StandalonePluginHolder::DeferredStart::stopListening()
{
    patience.stopTimer();
    askAgain.stopTimer();
    if (std::exchange (listening, false))
        jackType.getFirstScanNews().removeChangeListener (this);
}

void StandalonePluginHolder::DeferredStart::patienceSpent()
{
    // The server keeps the look waiting, or turns every look away: start on what the other
    // types offer, and listen on.
    if (runs == 0 && ! givenUp)
        run();
}

void StandalonePluginHolder::DeferredStart::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (jackType.lastLookFailed())
        return lookFailed();

    failedLooks = 0;
    if (runs == 0)
    {
        run();
        stopListening();
        return;
    }

    // A look that came back after the start ran without it.
    const bool again = mayStartAgain();
    stopListening();
    if (again)
        run();
}

void StandalonePluginHolder::DeferredStart::lookFailed()
{
    // One look the server turned away says nothing about the graph: it is asked again, a
    // little later each time, while the start may still want what it finds.
    const auto elapsed = juce::Time::getMillisecondCounter() - startedMs;
    if ((runs > 0 && ! mayStartAgain()) || elapsed >= (juce::uint32) startRetryMs)
    {
        if (runs > 0)
            stopListening();
        return;
    }
    const auto delay = std::min (2000, 250 << std::min (failedLooks++, 3));
    askAgain.startTimer (delay);
}

void StandalonePluginHolder::DeferredStart::giveUp()
{
    givenUp = true;
    stopListening();
    openAgain.stopTimer();
}

bool StandalonePluginHolder::DeferredStart::isAsking()
{
    if (givenUp)
        return false;
    if (runs == 0)
        return true;
    const bool pending = listening || askAgain.isTimerRunning() || openAgain.isTimerRunning();
    return pending && mayStartAgain();
}

const juce::AudioIODeviceType* StandalonePluginHolder::DeferredStart::typeOpenedWithoutSettings()
{
    // As the device manager picks it for the default devices: the current type while it
    // lists devices, else the first type that does. While none does, the start asks the
    // JACK server again, and opens its default device once it lists one.
    auto& manager = holder.deviceManager;
    const auto hasDevices = [] (const juce::AudioIODeviceType& type)
    {
        return ! type.getDeviceNames (false).isEmpty() || ! type.getDeviceNames (true).isEmpty();
    };
    const auto& types = manager.getAvailableDeviceTypes();
    const auto currentName = manager.getCurrentAudioDeviceType();
    for (auto* type : types)
        if (type->getTypeName() == currentName && hasDevices (*type))
            return type;
    for (auto* type : types)
        if (hasDevices (*type))
            return type;
    return &jackType;
}

std::optional<StandalonePluginHolder::StartAttempt> StandalonePluginHolder::DeferredStart::attempt()
{
    if ((savedState != nullptr && savedState->getBoolAttribute (standalonekeys::noOutputDeviceChosen)) || ! isAsking())
        return std::nullopt;

    // The saved devices, or on a first start (no settings) the default ones.
    StartAttempt devices;
    const juce::AudioIODeviceType* type = nullptr;
    if (savedState == nullptr)
    {
        type = typeOpenedWithoutSettings();
        devices.typeName = type->getTypeName();
    }
    else
    {
        devices.typeName = savedState->getStringAttribute ("deviceType");
        for (auto* candidate : holder.deviceManager.getAvailableDeviceTypes())
            if (candidate->getTypeName() == devices.typeName)
                type = candidate;
        if (type == nullptr)
            return std::nullopt;

        const auto both = savedState->getStringAttribute ("audioDeviceName");
        devices.outputDeviceName = both.isNotEmpty() ? both : savedState->getStringAttribute ("audioOutputDeviceName");
        devices.inputDeviceName = both.isNotEmpty() ? both : savedState->getStringAttribute ("audioInputDeviceName");
    }

    // A type saved without devices, or none saved: its default ones, as soon as it lists some.
    if (devices.outputDeviceName.isEmpty() && devices.inputDeviceName.isEmpty())
    {
        if (holder.getNumOutputChannels() > 0)
            devices.outputDeviceName = defaultDeviceName (*type, false);
        if (enableAudioInput && holder.getNumInputChannels() > 0)
            devices.inputDeviceName = type->hasSeparateInputsAndOutputs() ? defaultDeviceName (*type, true)
                                                                          : devices.outputDeviceName;
    }
    return devices;
}

bool StandalonePluginHolder::DeferredStart::askAgainWhenTurnedAway()
{
    // The device the start opened was turned away by a busy server, as a look can be: the
    // start runs again, a little later each time, while the musician has chosen nothing
    // since. The device watch lets the dead device go first.
    const auto elapsed = juce::Time::getMillisecondCounter() - startedMs;
    if (runs == 0 || elapsed >= (juce::uint32) startRetryMs || ! mayStartAgain())
        return false;
    const auto delay = std::min (2000, 250 << std::min (turnedAwayOpens++, 3));
    openAgain.startTimer (delay);
    return true;
}

void StandalonePluginHolder::DeferredStart::lookAgainToOpen()
{
    // From a fresh look, as a look that came back late runs the start again (and a look the
    // server turns away is asked again): the device is made from what the look finds.
    if (! mayStartAgain())
        return;
    if (! std::exchange (listening, true))
        jackType.getFirstScanNews().addChangeListener (this);
    jackType.scanForDevices();
}

bool StandalonePluginHolder::DeferredStart::mayStartAgain()
{
    // Only while the musician has chosen nothing since the start, and no device plays, or
    // the one that plays is not of the saved type (JACK, which the start could not see).
    if (givenUp)
        return false;
    auto& manager = holder.deviceManager;
    const auto choice = manager.createStateXml();
    if ((choice != nullptr ? choice->toString() : juce::String()) != choiceAfterStart)
        return false;
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr || ! device->isPlaying())
        return true;
    return savedState != nullptr && savedState->getStringAttribute ("deviceType") == jackType.getTypeName()
        && device->getTypeName() != jackType.getTypeName();
}

void StandalonePluginHolder::DeferredStart::run()
{
    ++runs;
    holder.openStartDevices (enableAudioInput, preferredDefaultDeviceName, savedState.get());
    const auto choice = holder.deviceManager.createStateXml();
    choiceAfterStart = choice != nullptr ? choice->toString() : juce::String();
}

void StandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                               float* const* outputChannelData, int numOutputChannels,
                                                               int numSamples,
                                                               const juce::AudioIODeviceCallbackContext& context)
{
    // The silent buffer was cleared when the device started and nothing writes to it.
    if (muteInput.load (std::memory_order_relaxed) && numInputChannels > 0)
    {
        numInputChannels = std::min (numInputChannels, emptyBuffer.getNumChannels());
        inputChannelData = emptyBuffer.getArrayOfReadPointers();
    }

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData,
                                             numOutputChannels, numSamples, context);
}

void StandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(), ProcessorPlayer::blockLengthFor (*device));
    emptyBuffer.clear();
    player.audioDeviceAboutToStart (device);
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void StandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
    emptyBuffer.setSize (0, 0);
    deviceWatch.deviceStopped();
}

void StandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // A device that reports no buffer size would otherwise make the loop below step by
    // nothing, for ever.
    maximumSize = ProcessorPlayer::blockLengthFor (*device);
    storedInputChannels.resize ((size_t) device->getActiveInputChannels().countNumberOfSetBits());
    storedOutputChannels.resize ((size_t) device->getActiveOutputChannels().countNumberOfSetBits());
    inner.audioDeviceAboutToStart (device);
}

void StandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceIOCallbackWithContext (
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
    int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // Never more channels than the device handed over, whatever it announced.
    const auto numIns = std::min ((size_t) std::max (0, numInputChannels), storedInputChannels.size());
    const auto numOuts = std::min ((size_t) std::max (0, numOutputChannels), storedOutputChannels.size());
    const auto step = std::max (1, maximumSize);

    if (numSamples <= 0)
        return;

    // The usual case: the block is no longer than announced and passes through as it is.
    if (numSamples <= step)
    {
        inner.audioDeviceIOCallbackWithContext (inputChannelData, (int) numIns, outputChannelData, (int) numOuts,
                                                numSamples, context);
        return;
    }

    for (int position = 0; position < numSamples; position += step)
    {
        const auto blockLength = std::min (step, numSamples - position);
        for (size_t i = 0; i < numIns; ++i)
            storedInputChannels[i] = inputChannelData[i] + position;
        for (size_t i = 0; i < numOuts; ++i)
            storedOutputChannels[i] = outputChannelData[i] + position;

        inner.audioDeviceIOCallbackWithContext (storedInputChannels.data(), (int) numIns,
                                                storedOutputChannels.data(), (int) numOuts, blockLength, context);
    }
}

void StandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceStopped() { inner.audioDeviceStopped(); }
}
