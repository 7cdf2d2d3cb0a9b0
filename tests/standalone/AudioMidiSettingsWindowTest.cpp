// The audio and MIDI page: what it shows for the instrument, how its lists and boxes
// edit the device manager, the MIDI channel box against "activeMidiChannel", what it says
// when no device opens, and every row reachable in the program's own settings dialog.

#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "editor/header/Zen_PluginHeaderComponent.h"
#include "editor/settings/PluginSettingsDialogue.h"
#include "model/settings/SettingsIds.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "standalone/AudioMidiSettingsWindow.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/StandalonePluginHolder.h"
#include "testkit/FakeAudioDevice.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using tessel::gui::AudioDeviceSettingsPanel;
using tessel::gui::AudioMidiSettingsWindow;
using tessel::test::FakeAudioIODeviceType;
using tessel::test::FakeDeviceOptions;

// The types are captured by value, so the hook outlives the caller's list and can be used for
// several holders, with new device types made for each manager.
tessel::StandalonePluginHolder::DeviceTypesHook settingsFakeDevices (std::vector<FakeDeviceOptions> types)
{
    return [types] (juce::AudioDeviceManager& manager)
    {
        for (const auto& options : types)
            manager.addAudioDeviceType (std::make_unique<FakeAudioIODeviceType> (options));
    };
}

juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}

struct Page
{
    // Without a list of types the page has one fake device that works. The null settings leave
    // nothing to restore; the 0 and 2 are the fewest and most output channels, which lets one
    // stereo pair be active or none.
    explicit Page (std::vector<FakeDeviceOptions> types = { FakeDeviceOptions() })
        : holder (nullptr, {}, {}, settingsFakeDevices (std::move (types))),
          window (holder, holder.getDeviceManager(), 0, 2)
    {
        window.setSize (600, 400);
    }

    AudioDeviceSettingsPanel& panel()
    {
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        auto* p = window.getDeviceSelector().getDevicePanel();
        EXPECT_NE (p, nullptr);
        return *p;
    }

    // Declared before the window, which refers to the holder and its device manager: members are
    // built in this order and destroyed in reverse.
    tessel::StandalonePluginHolder holder;
    AudioMidiSettingsWindow window;
};

TEST (AudioMidiSettingsWindow, ShowsTheInstrumentsControlsWithTheirTexts)
{
    Page page;
    auto& selector = page.window.getDeviceSelector();
    auto& panel = page.panel();

    EXPECT_EQ (selector.getDeviceTypeBox(), nullptr);   // one device type: no type box
    EXPECT_EQ (panel.getY(), 15);
    ASSERT_NE (panel.getOutputDeviceBox(), nullptr);
    EXPECT_EQ (panel.getOutputDeviceBox()->getText(), "Fake Output");
    EXPECT_EQ (itemTexts (*panel.getOutputDeviceBox()), juce::StringArray ({ "Fake Output", "<< none >>" }));
    ASSERT_NE (panel.getTestButton(), nullptr);
    EXPECT_EQ (panel.getTestButton()->getButtonText(), "Test");
    EXPECT_EQ (panel.getTestButton()->getTooltip(), "Plays a test tone");
    EXPECT_TRUE (panel.getTestButton()->isEnabled());

    // The instrument has no audio input: no input box, meter, channel list or mute switch.
    EXPECT_EQ (panel.getInputDeviceBox(), nullptr);
    EXPECT_EQ (panel.getInputChannelList(), nullptr);
    EXPECT_FALSE (page.window.getMuteSwitch().isShowing());
    EXPECT_EQ (page.window.getMuteSwitch().getParentComponent(), nullptr);

    ASSERT_NE (panel.getOutputChannelList(), nullptr);
    EXPECT_EQ (panel.getOutputChannelList()->getItems(), juce::StringArray ({ "Output 1 + 2" }));
    EXPECT_TRUE (panel.getOutputChannelList()->isRowTicked (0));

    EXPECT_EQ (itemTexts (*panel.getSampleRateBox()), juce::StringArray ({ "44100 Hz", "48000 Hz" }));
    EXPECT_EQ (panel.getControlPanelButton(), nullptr);
    EXPECT_EQ (panel.getResetButton(), nullptr);

    // Every label on the page, by its text.
    juce::StringArray labels;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        // isVisible looks at the label's own flag. The page is not on the desktop here, so
        // isShowing would be false for every label.
        if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->isVisible())
            labels.add (label->getText());
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (page.window);
    for (const auto* text : { "Output:", "Active output channels:", "Sample rate:", "Audio buffer size:",
                              "Active MIDI inputs:", "Active MIDI channel" })
        EXPECT_TRUE (labels.contains (text)) << text;

    // Laid out in one column, top to bottom, inside the page.
    auto* midiList = selector.getMidiInputsList();
    auto channelBox = selector.getMidiChannelBox();
    EXPECT_EQ (midiList->getX(), 300);
    EXPECT_EQ (midiList->getWidth(), 270);
    EXPECT_GE (midiList->getY(), panel.getBottom());
    EXPECT_GT (channelBox->getY(), midiList->getBottom());
    // The selector sizes itself to its last row plus one row height, so the check below tells
    // whether everything fits into the 400 pixels of the page.
    EXPECT_EQ (selector.getHeight(), channelBox->getBottom() + selector.getItemHeight());
    EXPECT_LE (selector.getBottom(), page.window.getHeight());
}

TEST (AudioMidiSettingsWindow, TwoDeviceTypesGetATypeBoxThatSwitchesTheType)
{
    FakeDeviceOptions second;
    second.typeName = "Other";
    second.outputNames = { "Other Output" };
    Page page ({ FakeDeviceOptions(), second });

    auto* typeBox = page.window.getDeviceSelector().getDeviceTypeBox();
    ASSERT_NE (typeBox, nullptr);
    EXPECT_EQ (itemTexts (*typeBox), juce::StringArray ({ "Fake", "Other" }));
    EXPECT_EQ (typeBox->getText(), "Fake");
    EXPECT_EQ (page.panel().getY(), 15 + 24 + 18);

    // Item ids start at 1, so 2 is the second type. The synchronous notification runs the box's
    // handler before the call returns, which is why the next lines need no message pumping.
    typeBox->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (page.holder.getDeviceManager().getCurrentAudioDeviceType(), "Other");
    EXPECT_EQ (page.panel().getOutputDeviceBox()->getText(), "Other Output");
}

// "<< none >>" chosen as the output stayed none only until the next start, which opened
// the type's default device for the stored setup without names. It stays none, start
// after start, until the musician picks a device; a type chosen while it listed no device
// still opens its default device once it lists one.
TEST (AudioMidiSettingsWindow, NoOutputChosenStaysNoneAtTheNextStarts)
{
    tessel::test::isolateHome();
    const auto devices = settingsFakeDevices ({ FakeDeviceOptions() });
    // Outlives the holders below: each holder stands for one program start, and this set carries
    // what one start stored to the next.
    juce::PropertySet settings;
    // A negative index stands for the last item, which is "<< none >>". Window and holder are
    // destroyed at the end of the call, as when the program ends.
    const auto chooseOutput = [&] (int index)
    {
        tessel::StandalonePluginHolder holder (&settings, {}, {}, devices);
        AudioMidiSettingsWindow window (holder, holder.getDeviceManager(), 0, 2);
        auto* box = window.getDeviceSelector().getDevicePanel()->getOutputDeviceBox();
        ASSERT_NE (box, nullptr);
        box->setSelectedItemIndex (index < 0 ? box->getNumItems() - 1 : index, juce::sendNotificationSync);
    };
    const auto deviceAtStart = [&]
    {
        tessel::StandalonePluginHolder holder (&settings, {}, {}, devices);
        auto* device = holder.getDeviceManager().getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String ("(none)");
    };

    chooseOutput (-1);   // << none >>
    EXPECT_EQ (deviceAtStart(), "(none)");
    // Asked twice, because the first start could itself rewrite the stored setup and so change
    // what the second one opens.
    EXPECT_EQ (deviceAtStart(), "(none)") << "the second start";

    chooseOutput (0);
    EXPECT_EQ (deviceAtStart(), "Fake Output");
}

TEST (AudioDeviceSettingsPanel, ListsBufferSizesFromSixtyFourSamplesWithTheirDurations)
{
    struct Case
    {
        double reportedRate;
        juce::StringArray expected;
    };
    // The duration is size / rate: 64 / 48000 = 1.33 ms and 128 / 48000 = 2.67 ms, against 1.45
    // and 2.90 ms at 44100 Hz, rounded to one decimal.
    const Case cases[] = {
        { 48000.0, { "64 samples (1.3 ms)", "128 samples (2.7 ms)" } },
        { 0.0, { "64 samples (1.3 ms)", "128 samples (2.7 ms)" } },   // no rate: counted at 48000 Hz
        { 44100.0, { "64 samples (1.5 ms)", "128 samples (2.9 ms)" } },
    };

    for (const auto& c : cases)
    {
        FakeDeviceOptions options;
        // 32 and 48 are offered by the device but lie below 64, so they must be missing from the
        // list.
        options.bufferSizes = { 32, 48, 64, 128 };
        options.defaultBufferSize = 128;
        options.reportedSampleRate = c.reportedRate;
        Page page ({ options });
        EXPECT_EQ (itemTexts (*page.panel().getBufferSizeBox()), c.expected) << c.reportedRate;
    }
}

TEST (AudioDeviceSettingsPanel, ChoosingARateOrSizeReopensTheDevice)
{
    Page page;
    auto& manager = page.holder.getDeviceManager();

    // The ids in the rate and size boxes are the values themselves, not positions in the list.
    page.panel().getSampleRateBox()->setSelectedId (48000, juce::sendNotificationSync);
    EXPECT_EQ (manager.getAudioDeviceSetup().sampleRate, 48000.0);

    page.panel().getBufferSizeBox()->setSelectedId (512, juce::sendNotificationSync);
    EXPECT_EQ (manager.getAudioDeviceSetup().bufferSize, 512);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);

    // Choosing no device closes it: the panel drops the device's controls.
    page.panel().getOutputDeviceBox()->setSelectedId (-1, juce::sendNotificationSync);
    // The device closes within the call, but the panel may follow later, hence the pumping on the
    // next line. The panel is asked for again at each try and not kept in a variable.
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return page.panel().getSampleRateBox() == nullptr; }));
    EXPECT_EQ (page.panel().getOutputChannelList(), nullptr);
    EXPECT_EQ (page.panel().getOutputDeviceBox()->getSelectedId(), -1);
}

TEST (AudioDeviceSettingsPanel, ASetupTheDeviceRefusesIsReportedInAWarning)
{
    FakeDeviceOptions options;
    options.openError = "The device cannot run at 48000 Hz";
    options.failingSampleRate = 48000.0;
    Page page ({ options });
    page.window.addToDesktop (0);

    page.panel().getSampleRateBox()->setSelectedId (48000, juce::sendNotificationSync);

    // The warning opens modally without blocking the test, so it has to be waited for; index 0 is
    // the front modal component.
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (tessel::test::pumpUntil ([&]
    {
        alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        return alert != nullptr;
    }));
    EXPECT_EQ (alert->getName(), "Error when trying to open audio device!");
    alert->exitModalState (0);
    EXPECT_TRUE (tessel::test::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

    // The page still says it after the warning has gone.
    EXPECT_EQ (page.window.getDeviceSelector().getDeviceProblem(),
               "Could not open \"Fake Output\": The device cannot run at 48000 Hz");
}

TEST (AudioMidiSettingsWindow, SaysWhichDeviceCouldNotBeOpenedAndWhy)
{
    FakeDeviceOptions busy;
    // The line breaks are there to be folded: the page's message must join this into a single line
    // with one space.
    busy.openError = "Device or resource busy.\n\nClose the other program.";
    FakeDeviceOptions noServer;
    noServer.typeName = "JACK";
    // No output names means a type that lists no device, which is a different case from a device
    // that fails to open.
    noServer.outputNames = {};
    FakeDeviceOptions noCard;
    noCard.outputNames = {};

    struct Case
    {
        const char* what;
        std::vector<FakeDeviceOptions> types;
        const char* expected;
    };
    // The message depends on the current type: the hint at the server appears for JACK and not for
    // Fake, and with two empty types it is the first, Fake, that gets named.
    const Case cases[] = {
        { "a device that fails to open", { busy }, "Could not open \"Fake Output\": Device or resource busy. Close the other program." },
        { "no server", { noServer }, "No JACK device was found: the JACK server is not running or cannot be started." },
        { "no device of any type", { noCard, noServer }, "No Fake device was found." },
        { "a working device", { FakeDeviceOptions() }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Page page (c.types);
        auto& selector = page.window.getDeviceSelector();
        EXPECT_EQ (selector.getDeviceProblem(), c.expected);
        auto& label = selector.getDeviceProblemLabel();
        EXPECT_EQ (label.isVisible(), juce::String (c.expected).isNotEmpty());
        if (! label.isVisible())
            continue;

        // In full on the page, between the type and the device, with the device's own
        // choices still there to pick another one.
        EXPECT_TRUE (selector.getLocalBounds().contains (label.getBounds())) << label.getBounds().toString();
        // Room for one line of text at least, so that a label squeezed flat does not pass for
        // visible.
        EXPECT_GE (label.getHeight(), (int) label.getFont().getHeight());
        if (auto* typeBox = selector.getDeviceTypeBox())
        {
            EXPECT_EQ (typeBox->getText(), "Fake");   // the type the page shows, never an empty box
            EXPECT_GE (label.getY(), typeBox->getBottom());
        }
        EXPECT_GE (page.panel().getY(), label.getBottom());
        EXPECT_EQ (page.panel().getOutputDeviceBox()->getText(), "<< none >>");
    }
}

TEST (AudioMidiSettingsWindow, OpeningThePageAfterAFailedStartDoesNotTryTheDeviceAgain)
{
    struct CountingType : FakeAudioIODeviceType
    {
        using FakeAudioIODeviceType::FakeAudioIODeviceType;
        // Counts before it delegates, so a device that later refuses to open is counted as an
        // attempt too.
        juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
        {
            ++created;
            return FakeAudioIODeviceType::createDevice (output, input);
        }
        int created = 0;
    };

    FakeDeviceOptions busy;
    busy.openError = "Device or resource busy.";
    // Set inside the hook before ownership moves to the device manager. The pointer stays valid as
    // long as the holder lives.
    CountingType* type = nullptr;
    tessel::StandalonePluginHolder holder (nullptr, {}, {}, [&] (juce::AudioDeviceManager& manager)
    {
        auto counting = std::make_unique<CountingType> (busy);
        type = counting.get();
        manager.addAudioDeviceType (std::move (counting));
    });
    ASSERT_EQ (holder.getDeviceManager().getCurrentAudioDevice(), nullptr);
    // The number of attempts at start does not matter; what counts is that building the page adds
    // none.
    const auto triedAtStart = type->created;

    AudioMidiSettingsWindow window (holder, holder.getDeviceManager(), 0, 2);
    EXPECT_EQ (window.getDeviceSelector().getDeviceProblem(), "Could not open \"Fake Output\": Device or resource busy.");
    EXPECT_EQ (type->created, triedAtStart);

    // Once a device has opened, the start-up reason is old news for the next page.
    type->options.openError = {};
    auto setup = holder.getDeviceManager().getAudioDeviceSetup();
    setup.outputDeviceName = "Fake Output";
    // setAudioDeviceSetup returns an error text, empty on success. The holder may clear its reason
    // after the call has returned, hence the pumping.
    ASSERT_EQ (holder.getDeviceManager().setAudioDeviceSetup (setup, true), "");
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return holder.getDeviceProblem().text.isEmpty(); }));
}

TEST (AudioDeviceSettingsPanel, ChannelPairsSwitchWithinTheLimits)
{
    const auto bits = [] (std::initializer_list<int> on)
    {
        juce::BigInteger b;
        for (auto i : on)
            b.setBit (i);
        return b;
    };
    struct Case
    {
        const char* what;
        juce::BigInteger start;
        int index, minimum, maximum;
        juce::BigInteger expected;
    };
    // With {2, 3} active, a maximum of 2 and bit 0 wanted, one bit has to go: 0 lies below the
    // lowest, 2, so the highest, 3, is dropped and {0, 2} remains. With {0} active, a maximum of 1
    // and bit 1 wanted, the lowest goes instead. Flipping an active bit clears it while more than
    // the minimum are set.
    const Case cases[] = {
        { "ticking a second pair at the maximum drops the first", bits ({ 0 }), 1, 0, 1, bits ({ 1 }) },
        { "below the lowest active bit drops the highest", bits ({ 2, 3 }), 0, 0, 2, bits ({ 0, 2 }) },
        { "a minimum of 0 lets the last pair go", bits ({ 0 }), 0, 0, 1, bits ({}) },
        { "the minimum holds the last one", bits ({ 0 }), 0, 1, 1, bits ({ 0 }) },
        { "room left: just adds", bits ({ 0 }), 3, 0, 4, bits ({ 0, 3 }) },
    };
    for (const auto& c : cases)
    {
        auto b = c.start;
        AudioDeviceSettingsPanel::flipBit (b, c.index, c.minimum, c.maximum);
        EXPECT_EQ (b, c.expected) << c.what;
    }

    // True asks for pairs: the second name gives just its number when the words before it match,
    // ignoring case ("Input 11" and "input 12"). A name left without a partner stands alone, with
    // its spaces trimmed.
    EXPECT_EQ (AudioDeviceSettingsPanel::channelRowNames ({ "Output 1", "Output 2", "Input 11", "input 12", " Odd " }, true),
               juce::StringArray ({ "Output 1 + 2", "Input 11 + 12", "Odd" }));

    // Through the list: a device with two pairs and room for one.
    FakeDeviceOptions options;
    options.outputChannelNames = { "Out 1", "Out 2", "Out 3", "Out 4" };
    Page page ({ options });
    auto& manager = page.holder.getDeviceManager();
    auto* list = page.panel().getOutputChannelList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getItems(), juce::StringArray ({ "Out 1 + 2", "Out 3 + 4" }));
    // Row 1 is channels 2 and 3. The limit of two active channels is already used up by the first
    // pair, so ticking this row has to drop channels 0 and 1.
    list->flipEnablement (1);
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels, bits ({ 2, 3 }));
    // The same row again unticks it, and the minimum of 0 allows a setup with no active channel.
    list->flipEnablement (1);
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels, juce::BigInteger());
}

TEST (AudioDeviceSettingsPanel, ADeviceWithAControlPanelGetsItsButtons)
{
    FakeDeviceOptions options;
    options.hasControlPanel = true;
    Page page ({ options });
    ASSERT_NE (page.panel().getControlPanelButton(), nullptr);
    ASSERT_NE (page.panel().getResetButton(), nullptr);
    EXPECT_EQ (page.panel().getControlPanelButton()->getButtonText(), "Control Panel");
    EXPECT_EQ (page.panel().getResetButton()->getButtonText(), "Reset Device");
    EXPECT_TRUE (page.panel().getResetButton()->isVisible());
}

TEST (AudioMidiSettingsWindow, MidiChannelBoxFollowsActiveMidiChannelWithoutWritingBack)
{
    Page page;
    // Held by a smart pointer, so the box can still be asked for its parent after
    // removeMidiChannelBox.
    auto box = page.window.getMidiChannelBox();
    // "ALL" plus 16 channels. The index equals the channel number and the id is one higher, so id
    // 1 is "ALL".
    ASSERT_EQ (box->getNumItems(), 17);
    EXPECT_EQ (box->getItemText (0), "ALL");
    EXPECT_EQ (box->getItemText (16), "16");
    EXPECT_EQ (box->getSelectedId(), 1);

    // Counts notifications. An update from the settings must not cause any, or the box would write
    // the value it was just given back to them.
    int changes = 0;
    box->onChange = [&] { ++changes; };

    juce::ValueTree settings ("settings");
    const auto& id = tessel::settings::ids::activeMidiChannel;
    struct Case
    {
        juce::var value;
        int expectedIndex;
    };
    // Channels 0 to 16 map to the same index; 17 and -1 are out of range and clear the selection.
    // The closing 3 shows that the box recovers, and the check after the loop relies on it.
    const Case cases[] = { { 5, 5 }, { 0, 0 }, { 16, 16 }, { 17, -1 }, { -1, -1 }, { 3, 3 } };
    for (const auto& c : cases)
    {
        settings.setProperty (id, c.value, nullptr);
        page.window.valueTreePropertyChanged (settings, id);
        EXPECT_EQ (box->getSelectedItemIndex(), c.expectedIndex) << c.value.toString();
    }

    // Another property is not the window's business; a missing one counts as 0.
    settings.setProperty ("somethingElse", 9, nullptr);
    page.window.valueTreePropertyChanged (settings, "somethingElse");
    EXPECT_EQ (box->getSelectedItemIndex(), 3);
    // A missing property reads as an empty var, which converts to 0 and so selects "ALL".
    settings.removeProperty (id, nullptr);
    page.window.valueTreePropertyChanged (settings, id);
    EXPECT_EQ (box->getSelectedItemIndex(), 0);

    // Gives notifications sent asynchronously the time to arrive; without it the count could be
    // read as 0 too early.
    tessel::test::pumpFor (20);
    EXPECT_EQ (changes, 0);

    page.window.removeMidiChannelBox();
    EXPECT_EQ (box->getParentComponent(), nullptr);
    EXPECT_EQ (page.window.getDeviceSelector().getMidiChannelLabel(), nullptr);
}

// The settings dialog the program's own window opens from the editor's Settings button,
// with the program's own device page in it.
struct ProgramSettingsDialog
{
    explicit ProgramSettingsDialog (std::vector<FakeDeviceOptions> types)
        : window ("Zentrova3", juce::Colours::black, nullptr, juce::String(),
                  juce::Array<tessel::StandaloneFilterWindow::PluginInOuts>(), settingsFakeDevices (std::move (types)))
    {
        // Replaces the quit action, so that closing the window cannot end the test program.
        window.onQuit = [] {};
        window.setVisible (true);
        auto& processor = dynamic_cast<Zentrova3AudioProcessor&> (*window.getStandaloneHolder()->getProcessor());
        processor.userSettings->setProperty (tessel::settings::ids::activeMidiChannel, 0, nullptr);
        auto* editor = dynamic_cast<Zentrova3AudioProcessorEditor*> (window.getMainContentComponent()->getEditor());
        EXPECT_NE (editor, nullptr);
        header = &editor->getContainer().getHeader();
        header->showSettingsDialogue();
        // Waits until the dialog is on screen, since the callers read its content and the bounds
        // of its rows right away.
        EXPECT_TRUE (tessel::test::pumpUntil ([this] { return header->getSettingsWindow() != nullptr && header->getSettingsWindow()->isShowing(); }));
    }

    ~ProgramSettingsDialog()
    {
        // Hidden before the members go, while the header and its window still exist; the dialog
        // may already be gone.
        if (auto* dialog = header->getSettingsWindow())
            dialog->setVisible (false);
    }

    tessel::gui::PluginSettingsDialogue& dialogue()
    {
        return *dynamic_cast<tessel::gui::PluginSettingsDialogue*> (header->getSettingsWindow()->getContentComponent());
    }

    AudioMidiSettingsWindow& page()
    {
        return *dynamic_cast<AudioMidiSettingsWindow*> (dialogue().getSettingsWindow().getAudioSettingsPage());
    }

    tessel::StandaloneFilterWindow window;
    Zen_PluginHeaderComponent* header = nullptr;
};

// Whether the user can scroll the dialog's view to the whole control: no component between
// it and the scrolled window cuts any of it off, and the view can show all of it.
::testing::AssertionResult reachable (tessel::gui::PluginSettingsDialogue& dialogue, juce::Component& control)
{
    auto& content = dialogue.getSettingsWindow();
    if (! control.isVisible())
        return ::testing::AssertionFailure() << "hidden";
    // Climbs from the control to the scrolled content. Bounds are relative to the parent, so each
    // step compares a component with its parent's local area. The content itself is left out,
    // since the viewport is meant to show just a part of it.
    for (auto* c = &control; c != &content; c = c->getParentComponent())
    {
        if (c == nullptr)
            return ::testing::AssertionFailure() << "not in the dialog";
        const auto* parent = c->getParentComponent();
        if (parent != nullptr && ! parent->getLocalBounds().contains (c->getBounds()))
            return ::testing::AssertionFailure() << "cut off: " << c->getBounds().toString() << " in "
                                                 << parent->getLocalBounds().toString();
    }

    auto& view = dialogue.getViewport();
    const auto area = content.getLocalArea (&control, control.getLocalBounds());
    // The viewport limits the position to the end of the content, so a control near the bottom
    // appears further down in the view. The check is therefore whether the area lies within the
    // view, not whether it is at the top.
    view.setViewPosition (0, area.getY());
    const auto shown = view.getViewArea();
    if (! shown.contains (area))
        return ::testing::AssertionFailure() << area.toString() << " never in view; at most " << shown.toString();
    return ::testing::AssertionSuccess();
}

// Every row of the dialog, top to bottom: the device page's, then the settings rows.
std::vector<std::pair<juce::String, juce::Component*>> dialogRows (ProgramSettingsDialog& program)
{
    std::vector<std::pair<juce::String, juce::Component*>> rows;
    auto& selector = program.page().getDeviceSelector();
    // Optional controls are added just when they exist, so the number of rows follows the state of
    // the page and can be compared with an expected count.
    if (auto* type = selector.getDeviceTypeBox())
        rows.emplace_back ("device type", type);
    if (selector.getDeviceProblemLabel().isVisible())
        rows.emplace_back ("why there is no device", &selector.getDeviceProblemLabel());
    if (auto* panel = selector.getDevicePanel())
    {
        rows.emplace_back ("output device", panel->getOutputDeviceBox());
        if (auto* channels = panel->getOutputChannelList())
            rows.emplace_back ("output channels", channels);
        if (auto* rate = panel->getSampleRateBox())
            rows.emplace_back ("sample rate", rate);
        if (auto* size = panel->getBufferSizeBox())
            rows.emplace_back ("buffer size", size);
    }
    rows.emplace_back ("MIDI inputs", selector.getMidiInputsList());
    rows.emplace_back ("MIDI channel", selector.getMidiChannelBox().get());
    for (auto* row : program.dialogue().getSettingsWindow().getSettingsComponent().getRows())
        rows.emplace_back (row->label.getText(), row);
    return rows;
}

TEST (AudioMidiSettingsWindow, EveryRowOfTheProgramsSettingsDialogIsReachable)
{
    FakeDeviceOptions failing;
    failing.openError = "Device or resource busy";
    FakeDeviceOptions other;
    other.typeName = "Other";
    other.outputNames = { "Other Output" };
    other.outputChannelNames = { "1", "2", "3", "4", "5", "6", "7", "8" };

    struct Case
    {
        const char* what;
        std::vector<FakeDeviceOptions> types;
        const char* switchToType;   // chosen in the type box once the dialog is open
        bool expectDevice;
    };
    // The last two cases change the type with the dialog open, once from a failing device to a
    // working one and once the other way, so rows have to appear and disappear in a page already
    // laid out.
    const Case cases[] = {
        { "a working device", { FakeDeviceOptions() }, nullptr, true },
        { "no device", { failing }, nullptr, false },
        { "two types, no device", { failing, other }, nullptr, false },
        { "after the type changes", { failing, other }, "Other", true },
        { "after the type changes back", { other, failing }, "Fake", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProgramSettingsDialog program (c.types);
        ASSERT_NE (program.dialogue().getSettingsWindow().getAudioSettingsPage(), nullptr);
        if (c.switchToType != nullptr)
        {
            auto* typeBox = program.page().getDeviceSelector().getDeviceTypeBox();
            ASSERT_NE (typeBox, nullptr);
            for (int i = 0; i < typeBox->getNumItems(); ++i)
                if (typeBox->getItemText (i) == c.switchToType)
                    typeBox->setSelectedItemIndex (i, juce::sendNotificationSync);
        }
        auto& manager = program.window.getStandaloneHolder()->getDeviceManager();
        EXPECT_EQ (manager.getCurrentAudioDevice() != nullptr, c.expectDevice);

        // The page follows the device manager's change message.
        const auto expectedRows = (c.types.size() > 1 ? 1u : 0u) + (c.expectDevice ? 4u : 2u) + 2u + 5u;
        // One row for the type box if there are two types; with a device four rows (device,
        // channels, rate, buffer size), without one two (message and device); two for MIDI; five
        // for the settings. Two types and no device give 1 + 2 + 2 + 5 = 10. The wait's own result
        // is not used: the comparison after it reports the number found.
        tessel::test::pumpUntil ([&] { return dialogRows (program).size() == expectedRows; });
        const auto rows = dialogRows (program);
        EXPECT_EQ (rows.size(), expectedRows);
        const juce::Component* previous = nullptr;
        auto& content = program.dialogue().getSettingsWindow();
        for (const auto& [name, control] : rows)
        {
            ASSERT_NE (control, nullptr) << name;
            EXPECT_TRUE (reachable (program.dialogue(), *control)) << name;
            // One below the other, never overlapping.
            if (previous != nullptr)
            {
                // The rows have different parents, so both are converted to the coordinates of the
                // scrolled content before they are compared; the scrolling done by reachable does
                // not change these.
                EXPECT_GE (content.getLocalArea (control, control->getLocalBounds()).getY(),
                           content.getLocalArea (previous, previous->getLocalBounds()).getBottom())
                    << name;
            }
            previous = control;
        }
    }
}
}
