#pragma once

// The object that turns the instrument's processor into a running program: it creates and
// owns the processor, the device manager and the player that feeds the processor from the
// audio device, mutes the audio input when asked, and keeps the processor's state and the
// device state in the program's settings file.
//
// The device calls the maximum-size enforcer, which hands the holder blocks no longer
// than the buffer size the device announced when it started (a device may deliver longer
// blocks than it announced); the holder silences the inputs while muted and calls the
// player, which calls the processor. Nothing on that chain allocates, waits on a lock or
// logs, and a quiet block costs little beyond the processor's own work.
//
// Keys in the settings file: "audioSetup" (written when the user chooses a device and when
// the holder is destroyed), "shouldMuteInput" (written when the holder is destroyed),
// "filterState" (written by storeProcessorState). A choice of no output device is kept as
// such ("<< none >>" stays none at the next start); a type chosen while it listed no device
// opens its default device once it lists one.
//
// The device types are ALSA and the program's own JACK type, which never frees a device
// that libjack may still call and never lets a server that stopped answering hold the
// program (see standalone/jack/JackDevice.h). The JACK type learns its devices from a look
// at the graph that comes back a moment after the type is made; the devices to start on
// (the saved ones, or the defaults, which may be JACK's) are chosen once it has, or once
// the server has kept it waiting for `startPatienceMs`, then again when a late look brings
// devices while the musician has chosen none and none plays (or the one that plays is not
// of the saved type, JACK). A look that could not reach the server (a busy server turns a
// client away now and then) decides nothing: it is asked again, sooner at first, for
// `startRetryMs` from the start, while the musician has chosen none and no device the
// start wants plays; so one failed look never leaves the program on another type, and a
// machine without a JACK server stops asking soon. A JACK device of the start's whose
// client the server turns away is opened again in the same way, within the same time.
// While it waits and asks, the saved JACK type is the device manager's current one and
// the settings page shows the devices the start tries to open (`getStartAttempt`: the
// saved ones, or on a first start the default devices of the type the start opens, JACK's
// while no type lists any); any choice the musician makes on the page ends the start's
// asking (`devicesChosenOnPage`), and the choice stands as theirs, at the next start too.
//
// A device can stop by itself (a JACK server that shuts down takes the program's client
// with it). The device manager does not notice: it keeps the dead device, and choosing the
// same device again changes nothing. The holder hears the stop (the device's thread calls
// audioDeviceStopped, which only posts a message), lets the device manager forget the dead
// device without touching the stored choice, and keeps why it stopped for the settings
// page, where choosing the device again opens it anew.

#include "standalone/ProcessorPlayer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessel
{
namespace jack
{
    class JackDeviceType;
}

class StandalonePluginHolder : public juce::AudioIODeviceCallback,
                               private juce::Value::Listener
{
public:
    struct PluginInOuts
    {
        short numIns = 0, numOuts = 0;
    };

    // Block length used when a device reports a buffer size below one sample.
    static constexpr int fallbackBlockLength = ProcessorPlayer::fallbackBlockLength;

    // How long the start waits for the JACK type's first look at the graph before it opens
    // what it can without it.
    static constexpr int startPatienceMs = 2000;
    // How long, from the start, a look that could not reach the JACK server is asked again.
    static constexpr int startRetryMs = 30000;

    // Adds device types to a fresh device manager before it opens a device; without one the
    // manager offers the platform's own (ALSA and JACK). Tests add a fake type here.
    using DeviceTypesHook = std::function<void (juce::AudioDeviceManager&)>;

    // The settings are not owned and may be null (then nothing is read or written).
    StandalonePluginHolder (juce::PropertySet* settings,
                            const juce::String& preferredDefaultDeviceName = {},
                            const juce::Array<PluginInOuts>& channels = {},
                            const DeviceTypesHook& addDeviceTypes = {});
    ~StandalonePluginHolder() override;

    virtual void createProcessor();
    virtual void destroyProcessor();

    void storeProcessorState();
    // Keeps the device choice and the input switch in the settings (the holder does so
    // when it goes, too).
    void storeDeviceState();
    void attachToPlayer();
    void detachFromPlayer();

    juce::PropertySet* getSettings() const noexcept { return settings; }
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    ProcessorPlayer& getPlayer() noexcept { return player; }
    juce::Value& getMuteInputValue() noexcept { return shouldMuteInput; }
    bool getProcessorHasPotentialFeedbackLoop() const noexcept { return processorHasPotentialFeedbackLoop; }
    const juce::Array<PluginInOuts>& getChannelConfiguration() const noexcept { return channelConfiguration; }
    int getNumInputChannels() const;
    int getNumOutputChannels() const;
    // Why no device plays, for the settings page: the error of the start-up attempt (empty
    // when it opened or none was asked for), or the sentence that says which device stopped
    // by itself and why. Forgotten once any device plays.
    struct DeviceProblem
    {
        juce::String text;
        bool stopped = false;
        juce::String typeName;   // of the device that stopped
    };
    const DeviceProblem& getDeviceProblem() const noexcept { return deviceWatch.problem; }
    // Whether the devices to start on are still to be chosen (the JACK type's first look
    // at the graph is not back yet, and the musician has chosen nothing meanwhile).
    bool isStartingDevices() const noexcept { return deferredStart != nullptr && deferredStart->isWaiting(); }

    // The devices the start is still trying to open: while it waits for the JACK type's
    // first look, or asks again a server that turned it away. A name is empty when the
    // start opens the type's default device there and the type lists none yet.
    struct StartAttempt
    {
        juce::String typeName, outputDeviceName, inputDeviceName;
    };
    std::optional<StartAttempt> getStartAttempt();

    // The musician makes a choice on the device page (a type, a device, channels, a rate, a
    // size), before it is applied: the start asks no more and opens nothing of its own, and
    // what the start could not open is no longer said. `noOutputDevice`: they chose no
    // output device, which the settings keep as such.
    void devicesChosenOnPage (bool noOutputDevice);

    // The device a type opens when none is named (empty when it lists none).
    static juce::String defaultDeviceName (const juce::AudioIODeviceType&, bool isInput);

    // The callback the device manager calls (the enforcer in front of this holder).
    juce::AudioIODeviceCallback& getDeviceCallback() noexcept { return maxSizeEnforcer; }

    // Device thread.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;

    // Splits the device's blocks into blocks no longer than the buffer size the device
    // announced when it started.
    class CallbackMaxSizeEnforcer : public juce::AudioIODeviceCallback
    {
    public:
        explicit CallbackMaxSizeEnforcer (juce::AudioIODeviceCallback& innerCallback) : inner (innerCallback) {}

        void audioDeviceAboutToStart (juce::AudioIODevice*) override;
        void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                               float* const* outputChannelData, int numOutputChannels,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override;
        void audioDeviceStopped() override;

        int getMaximumBlockLength() const noexcept { return maximumSize; }

    private:
        juce::AudioIODeviceCallback& inner;
        int maximumSize = 0;
        std::vector<const float*> storedInputChannels;
        std::vector<float*> storedOutputChannels;
    };

private:
    void valueChanged (juce::Value&) override;
    void startAudio (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);
    std::unique_ptr<juce::XmlElement> readSavedDeviceState();
    void openStartDevices (bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
                           const juce::XmlElement* savedState);
    juce::String openDefaultDevicesOfSavedType (int inputChannels, int outputChannels, const juce::XmlElement& savedState);
    void restoreProcessorState();
    void storeChosenDevices();
    std::unique_ptr<juce::XmlElement> deviceStateToStore();

    // The platform's ALSA type and the program's own JACK type.
    class DeviceManager : public juce::AudioDeviceManager
    {
    protected:
        void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override;
    };

    juce::PropertySet* settings = nullptr;
    std::unique_ptr<juce::AudioProcessor> processor;
    DeviceManager deviceManager;
    ProcessorPlayer player;
    juce::Array<PluginInOuts> channelConfiguration;
    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput { true };
    juce::Value shouldMuteInput;
    juce::AudioBuffer<float> emptyBuffer;
    CallbackMaxSizeEnforcer maxSizeEnforcer { *this };

    // The device manager's stored choice as the holder last saw it, and whether it is an
    // explicit choice of no output device ("<< none >>" on the settings page), which the
    // stored setup cannot tell from a type chosen while it listed no device.
    juce::String lastChoiceText;
    bool noOutputChosen = false;
    // The musician's last choice on the page was no output device: kept as such even while
    // the type listed none (a server that turned the program away).
    bool noOutputChosenOnPage = false;

    // Follows the device manager on the message thread: keeps the device choices in the
    // settings, forgets the problem once a device plays, and finds a device that stopped
    // by itself.
    class DeviceWatch : private juce::ChangeListener,
                        private juce::AsyncUpdater,
                        private juce::Timer
    {
    public:
        explicit DeviceWatch (StandalonePluginHolder&);
        ~DeviceWatch() override;

        // Any thread (the device's own when it stops by itself): posts a look at the device,
        // and at the choice the settings keep.
        void deviceStopped() { triggerAsyncUpdate(); }
        void lookSoon() { triggerAsyncUpdate(); }

        DeviceProblem problem;

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void handleAsyncUpdate() override
        {
            lookAtDevice();
            holder.storeChosenDevices();
        }
        void timerCallback() override { lookAtDevice(); }
        void lookAtDevice();

        StandalonePluginHolder& holder;
        int looks = 0;
    };
    DeviceWatch deviceWatch { *this };

    // Opens the devices to start on once the JACK type has looked at the graph (see the
    // note at the top).
    class DeferredStart : private juce::ChangeListener
    {
    public:
        DeferredStart (StandalonePluginHolder&, jack::JackDeviceType&, bool enableAudioInput,
                       const juce::String& preferredDefaultDeviceName, std::unique_ptr<juce::XmlElement> savedState);
        ~DeferredStart() override;

        // Whether the start still waits for the first look (and has not been given up).
        bool isWaiting() const noexcept { return runs == 0 && ! givenUp; }
        // Whether the start still waits or asks again (see getStartAttempt).
        bool isAsking();
        std::optional<StartAttempt> attempt();

        // The device the start opened gave up because the server turned its client away:
        // whether the start opens it again (it does for `startRetryMs` from the start).
        bool askAgainWhenTurnedAway();

        // The musician chose: nothing more is asked, run or opened.
        void giveUp();

    private:
        struct Alarm : juce::Timer
        {
            std::function<void()> callback;
            void timerCallback() override { stopTimer(); callback(); }
        };

        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void patienceSpent();
        void lookFailed();
        void lookAgainToOpen();
        bool mayStartAgain();
        const juce::AudioIODeviceType* typeOpenedWithoutSettings();
        void run();
        void stopListening();

        StandalonePluginHolder& holder;
        jack::JackDeviceType& jackType;
        const bool enableAudioInput;
        const juce::String preferredDefaultDeviceName;
        const std::unique_ptr<juce::XmlElement> savedState;
        const juce::uint32 startedMs;
        juce::String choiceAfterStart;   // the device manager's stored choice when the start had run
        int runs = 0;
        int failedLooks = 0;
        int turnedAwayOpens = 0;
        bool listening = true;
        bool givenUp = false;
        Alarm patience, askAgain, openAgain;
    };
    std::unique_ptr<DeferredStart> deferredStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginHolder)
};

// The keys of the program's settings file.
namespace standalonekeys
{
    inline constexpr const char* audioSetup = "audioSetup";
    inline constexpr const char* shouldMuteInput = "shouldMuteInput";
    inline constexpr const char* filterState = "filterState";
    inline constexpr const char* windowX = "windowX";
    inline constexpr const char* windowY = "windowY";

    // An attribute of the stored device setup (the framework's "DEVICESETUP", which passes
    // over attributes it does not know): the musician chose no output device. Without it, a
    // setup without device names is a type chosen while it listed none, whose default
    // device the start opens.
    inline constexpr const char* noOutputDeviceChosen = "noOutputDeviceChosen";
}
}
