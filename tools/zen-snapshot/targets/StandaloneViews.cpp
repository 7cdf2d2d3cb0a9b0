// The standalone program's views: "standalone", its main window with the editor, and
// "audio-settings", the audio and MIDI page of its settings dialog. Both run on a stand-in
// sound card (two device types, a stereo output), so the pictures show what a musician
// sees on a machine with one, whatever this machine has.

#include "standalone/AudioMidiSettingsWindow.h"
#include "standalone/StandaloneFilterWindow.h"
#include "testkit/FakeAudioDevice.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
namespace
{
StandalonePluginHolder::DeviceTypesHook standInSoundCard()
{
    return [] (juce::AudioDeviceManager& manager)
    {
        zen::test::FakeDeviceOptions alsa;
        alsa.typeName = "ALSA";
        alsa.outputNames = { "HDA Intel PCH; Front output / input", "USB Audio Interface; Main Out" };
        alsa.inputNames = alsa.outputNames;
        alsa.sampleRates = { 44100.0, 48000.0, 88200.0, 96000.0 };
        alsa.bufferSizes = { 32, 64, 128, 256, 512, 1024, 2048 };
        alsa.defaultBufferSize = 256;
        alsa.outputChannelNames = { "Output 1", "Output 2", "Output 3", "Output 4" };
        manager.addAudioDeviceType (std::make_unique<zen::test::FakeAudioIODeviceType> (alsa));

        zen::test::FakeDeviceOptions jack;
        jack.typeName = "JACK";
        jack.outputNames = { "system" };
        jack.inputNames = { "system" };
        manager.addAudioDeviceType (std::make_unique<zen::test::FakeAudioIODeviceType> (jack));
    };
}

juce::Image drawStandaloneWindow (Session& session)
{
    StandaloneFilterWindow window ("Zentrova3",
                                   juce::LookAndFeel::getDefaultLookAndFeel().findColour (
                                       juce::ResizableWindow::backgroundColourId),
                                   nullptr, {}, {}, standInSoundCard());
    window.onQuit = [] {};
    window.setVisible (true);
    Session::pump (300);
    return drawComponent (window, session.getRequest());
}

juce::Image drawAudioSettings (Session& session)
{
    StandalonePluginHolder holder (nullptr, {}, {}, standInSoundCard());
    gui::AudioMidiSettingsWindow page (holder, holder.getDeviceManager(), 0, 2);
    page.setSize (600, 550);
    Session::pump (200);
    page.setSize (600, page.getDeviceSelector().getHeight());   // the height the page asks for
    return drawComponent (page, session.getRequest());
}

const SnapshotTarget::Registration standalone ({ "standalone", "the standalone program's main window with the editor",
                                                 drawStandaloneWindow });
const SnapshotTarget::Registration audioSettings ({ "audio-settings",
                                                    "the standalone program's audio and MIDI settings page",
                                                    drawAudioSettings });
}
}
