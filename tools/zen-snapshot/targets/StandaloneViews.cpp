// The standalone program's views: "standalone", its main window with the editor,
// "audio-settings", the audio and MIDI page of its settings dialog, and the whole settings
// dialog the program's Settings button opens: "standalone-settings" (a working sound card),
// "standalone-settings-no-device" (its device will not open and no JACK server runs) and
// "standalone-settings-type-changed" (JACK chosen in the type box). The dialog's pictures
// show it as it opens and, beside that, scrolled to its end. All run on a stand-in sound
// card (two device types, a stereo output), so the pictures show what a musician sees on a
// machine with one, whatever this machine has.

#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "editor/header/Zen_PluginHeaderComponent.h"
#include "editor/settings/PluginSettingsDialogue.h"
#include "model/settings/SettingsIds.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "standalone/AudioMidiSettingsWindow.h"
#include "standalone/StandaloneFilterWindow.h"
#include "testkit/FakeAudioDevice.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
namespace
{
StandalonePluginHolder::DeviceTypesHook standInSoundCard (bool working = true)
{
    return [working] (juce::AudioDeviceManager& manager)
    {
        tessel::test::FakeDeviceOptions alsa;
        if (! working)
            alsa.openError = "Error opening PCM device 'hw:0,0': Device or resource busy";
        alsa.typeName = "ALSA";
        alsa.outputNames = { "HDA Intel PCH; Front output / input", "USB Audio Interface; Main Out" };
        alsa.inputNames = alsa.outputNames;
        alsa.sampleRates = { 44100.0, 48000.0, 88200.0, 96000.0 };
        alsa.bufferSizes = { 32, 64, 128, 256, 512, 1024, 2048 };
        alsa.defaultBufferSize = 256;
        alsa.outputChannelNames = { "Output 1", "Output 2", "Output 3", "Output 4" };
        manager.addAudioDeviceType (std::make_unique<tessel::test::FakeAudioIODeviceType> (alsa));

        tessel::test::FakeDeviceOptions jack;
        jack.typeName = "JACK";
        jack.outputNames = working ? juce::StringArray { "system" } : juce::StringArray();
        jack.inputNames = jack.outputNames;
        manager.addAudioDeviceType (std::make_unique<tessel::test::FakeAudioIODeviceType> (jack));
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

// The settings dialog as the program's Settings button opens it, drawn as it opens and,
// to its right, scrolled to its end.
juce::Image drawProgramSettings (Session& session, bool working, const juce::String& chooseType)
{
    StandaloneFilterWindow window ("Zentrova3",
                                   juce::LookAndFeel::getDefaultLookAndFeel().findColour (
                                       juce::ResizableWindow::backgroundColourId),
                                   nullptr, {}, {}, standInSoundCard (working));
    window.onQuit = [] {};
    window.setVisible (true);
    auto* editor = dynamic_cast<Zentrova3AudioProcessorEditor*> (window.getMainContentComponent()->getEditor());
    if (editor == nullptr)
        return {};
    auto& header = editor->getContainer().getHeader();
    header.showSettingsDialogue();
    Session::pump (200);
    auto* dialogue = dynamic_cast<gui::PluginSettingsDialogue*> (header.getSettingsWindow()->getContentComponent());
    auto* page = dynamic_cast<gui::AudioMidiSettingsWindow*> (dialogue->getSettingsWindow().getAudioSettingsPage());
    if (page != nullptr && chooseType.isNotEmpty())
        if (auto* typeBox = page->getDeviceSelector().getDeviceTypeBox())
            for (int i = 0; i < typeBox->getNumItems(); ++i)
                if (typeBox->getItemText (i) == chooseType)
                    typeBox->setSelectedItemIndex (i, juce::sendNotificationSync);
    Session::pump (200);

    auto& view = dialogue->getViewport();
    view.setViewPosition (0, 0);
    const auto top = drawComponent (*dialogue, session.getRequest(), juce::Colours::transparentBlack);
    view.setViewPosition (0, view.getViewedComponent()->getHeight());
    const auto end = drawComponent (*dialogue, session.getRequest(), juce::Colours::transparentBlack);
    header.getSettingsWindow()->setVisible (false);

    const auto gap = 16;
    juce::Image both (juce::Image::ARGB, top.getWidth() * 2 + gap, top.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (both);
    g.drawImageAt (top, 0, 0);
    g.drawImageAt (end, top.getWidth() + gap, 0);
    return both;
}

const SnapshotTarget::Registration programSettings (
    { "standalone-settings", "the standalone program's settings dialog with a working sound card, as it opens and scrolled to its end",
      [] (Session& session) { return drawProgramSettings (session, true, {}); } });
const SnapshotTarget::Registration programSettingsNoDevice (
    { "standalone-settings-no-device",
      "the standalone program's settings dialog when its device will not open and no JACK server runs",
      [] (Session& session) { return drawProgramSettings (session, false, {}); } });
const SnapshotTarget::Registration programSettingsTypeChanged (
    { "standalone-settings-type-changed", "the standalone program's settings dialog after JACK is chosen as the device type",
      [] (Session& session) { return drawProgramSettings (session, true, "JACK"); } });

const SnapshotTarget::Registration standalone ({ "standalone", "the standalone program's main window with the editor",
                                                 drawStandaloneWindow });
const SnapshotTarget::Registration audioSettings ({ "audio-settings",
                                                    "the standalone program's audio and MIDI settings page",
                                                    drawAudioSettings });
}
}
