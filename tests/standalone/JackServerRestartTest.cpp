// The program's window and its audio and MIDI page on a real JACK server that stops and
// starts while they run: the page says which device stopped and why, choosing it again
// plays again (at the server's new rate), and a page open while the server starts follows
// it. The window is the program's own, on the platform's device types; the server and a
// client that listens to the graph are the test's.

#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "standalone/AudioMidiSettingsWindow.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/jack/JackClients.h"
#include "tests/standalone/JackTestClient.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using tessel::test::jackPatienceMs;

// The item of the server's "system" device in the page's list of outputs, or 0.
int systemItemIn (const juce::ComboBox& outputs)
{
    for (int i = 0; i < outputs.getNumItems(); ++i)
        if (outputs.getItemText (i) == "system")
            return outputs.getItemId (i);
    return 0;
}

class JackServerRestart : public testing::Test
{
protected:
    void SetUp() override
    {
        tessel::test::isolateHome();
        ASSERT_TRUE (tessel::test::JackTestServer::findJackd().isNotEmpty())
            << "jackd is not installed (scripts/setup installs the jackd2 package)";
        auto logs = tessel::test::isolatedRoot().getChildFile ("jack-restart");
        ASSERT_TRUE (logs.createDirectory());
        server = std::make_unique<tessel::test::JackTestServer> (logs);
        settings.setValue ("audioSetup", R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" )"
                                         R"(audioInputDeviceName="system" audioDeviceRate="48000.0"/>)");
    }

    void TearDown() override
    {
        page = nullptr;
        if (window != nullptr)
            window->onQuit = {};
        window = nullptr;
        graph = nullptr;
        server = nullptr;
    }

    void openWindow()
    {
        window = std::make_unique<tessel::StandaloneFilterWindow> ("Zentrova3", juce::Colours::black, &settings);
        window->onQuit = [] {};
    }

    // The page as the settings dialog shows it.
    tessel::gui::AudioDeviceSelectorComponent& openPage()
    {
        page = window->createAudioSettingsPage();
        return dynamic_cast<tessel::gui::AudioMidiSettingsWindow&> (*page).getDeviceSelector();
    }

    juce::AudioDeviceManager& devices() { return window->getStandaloneHolder()->getDeviceManager(); }

    juce::String activeOutputs()
    {
        auto* device = devices().getCurrentAudioDevice();
        return device != nullptr ? device->getActiveOutputChannels().toString (2) : "(no device)";
    }

    bool playsOnJack()
    {
        auto* device = devices().getCurrentAudioDevice();
        return device != nullptr && device->getTypeName() == "JACK" && device->isPlaying();
    }

    bool startServer (int rate)
    {
        graph = nullptr;
        if (! server->start (rate))
            return false;
        graph = tessel::test::JackTestClient::join();
        return graph != nullptr;
    }

    Zentrova3AudioProcessor& processor()
    {
        return dynamic_cast<Zentrova3AudioProcessor&> (*window->getStandaloneHolder()->getProcessor());
    }

    // Plays a key through the processor and listens for it on JACK; the key stays down
    // when asked. The program's message loop runs meanwhile, as it does for a musician.
    void expectSound (bool release = true)
    {
        ASSERT_TRUE (graph->waitForConnection ("Zentrova3:out_1", "system:playback_1"));
        ASSERT_TRUE (graph->listenTo ("Zentrova3:out_1", 1));
        processor().keyboardState.noteOn (1, 60, 1.0f);
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return graph->getPeak() > 0.001f || ! graph->isRunning(); },
                                              jackPatienceMs)
                     && graph->getPeak() > 0.001f)
            << "no sound on JACK; the device's active outputs: " << activeOutputs() << ", the meter's cycles: "
            << graph->getCycles() << "\n" << server->log();
        if (release)
            processor().keyboardState.noteOff (1, 60, 0.0f);
    }

    // Chooses the server's "system" device on the settings page, as a musician does.
    void chooseSystemOnThePage()
    {
        auto* panel = openPage().getDevicePanel();
        ASSERT_NE (panel, nullptr);
        auto* outputs = panel->getOutputDeviceBox();
        ASSERT_NE (outputs, nullptr);
        const auto systemId = [outputs] { return systemItemIn (*outputs); };
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return systemId() != 0; }, jackPatienceMs)) << "the page does not list the device";
        outputs->setSelectedId (systemId(), juce::sendNotificationSync);
    }

    std::unique_ptr<tessel::test::JackTestServer> server;
    std::unique_ptr<tessel::test::JackTestClient> graph;
    juce::PropertySet settings;
    std::unique_ptr<tessel::StandaloneFilterWindow> window;
    std::unique_ptr<tessel::gui::AudioSettingsPage> page;
};

TEST_F (JackServerRestart, ThePageSaysTheDeviceStoppedAndChoosingItAgainPlaysAtTheNewRate)
{
    ASSERT_TRUE (startServer (48000)) << server->error();
    openWindow();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs));
    ASSERT_TRUE (graph->waitForPort ("Zentrova3:out_1"));

    // The server stops while the program plays: the program lets the dead device go.
    graph = nullptr;
    server->stop();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return devices().getCurrentAudioDevice() == nullptr; }, jackPatienceMs))
        << "the program still holds the stopped device";

    // The page, opened now, says which device stopped and why.
    auto& selector = openPage();
    EXPECT_TRUE (selector.getDeviceProblem().startsWith ("\"system\" stopped: the JACK server")) << selector.getDeviceProblem();
    auto* panel = selector.getDevicePanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getSampleRateBox(), nullptr);

    // The server comes back at another rate: the page lists its device again, and the
    // reason stays until the musician chooses.
    ASSERT_TRUE (startServer (44100)) << server->error();
    auto* outputs = panel->getOutputDeviceBox();
    ASSERT_NE (outputs, nullptr);
    const auto systemId = [outputs] { return systemItemIn (*outputs); };
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return systemId() != 0; }, jackPatienceMs)) << "the page does not list the device";
    EXPECT_TRUE (selector.getDeviceProblem().contains ("stopped")) << selector.getDeviceProblem();

    // Choosing the device shown opens it again, at the server's rate.
    outputs->setSelectedId (systemId(), juce::sendNotificationSync);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs)) << "the device did not open again";
    EXPECT_EQ (devices().getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return panel->getSampleRateBox() != nullptr
                                                       && panel->getSampleRateBox()->getText() == "44100 Hz"; }, jackPatienceMs));
    EXPECT_EQ (selector.getDeviceProblem(), "");
    expectSound();

    // The choice the musician stored is still the one the program opens at its next start.
    auto stored = devices().createStateXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "system");
}

TEST_F (JackServerRestart, APageOpenWhileTheServerStartsFollowsIt)
{
    // No server yet: the program opens no device, and the page says why.
    openWindow();
    ASSERT_EQ (devices().getCurrentAudioDevice(), nullptr);
    auto& selector = openPage();
    EXPECT_TRUE (selector.getDeviceProblem().contains ("JACK server is not running")) << selector.getDeviceProblem();

    // The server starts with the page open: the page finds it and plays on it.
    ASSERT_TRUE (startServer (48000)) << server->error();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs)) << selector.getDeviceProblem();
    EXPECT_EQ (selector.getDeviceProblem(), "");
    ASSERT_NE (selector.getDevicePanel()->getSampleRateBox(), nullptr);
    EXPECT_EQ (selector.getDevicePanel()->getSampleRateBox()->getText(), "48000 Hz");
    expectSound();
}

// A server shows its clients a new connection from one of its next cycles on, which on a
// busy machine can come after it has told them of it; a slow client on the graph makes
// that so every time. With nothing else changing the graph, the program plays into the
// ports it wired once they are shown.
TEST_F (JackServerRestart, PlaysWhenTheServerShowsItsWiringLate)
{
    ASSERT_TRUE (startServer (48000)) << server->error();
    graph->slowEachCycleBy (1000);
    openWindow();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs));
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return activeOutputs() == "11"; }, jackPatienceMs))
        << "the device plays into none of the ports it wired: " << activeOutputs();
    graph->slowEachCycleBy (0);
    expectSound();
}

// A killed server never closes its clients' connections, so the program's client waits a
// moment before it closes; the page opened meanwhile looks for devices (a client of its
// own) without costing the waiting one, and the program plays once the server is back.
TEST_F (JackServerRestart, ThePageLooksForDevicesWhileTheClientOfAKilledServerWaitsToClose)
{
    ASSERT_TRUE (startServer (48000)) << server->error();
    openWindow();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs));

    graph = nullptr;
    ASSERT_TRUE (server->kill());
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return devices().getCurrentAudioDevice() == nullptr; }, jackPatienceMs))
        << "the program still holds the killed device";
    openPage();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { openPage(); return tessel::jack::clients::numHeld() == 0; }, jackPatienceMs))
        << "the client of the killed server is never closed";

    ASSERT_TRUE (startServer (48000)) << server->error();
    chooseSystemOnThePage();
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs));
    expectSound();
}

// A server that stops sends the program's client the disconnection of every port and then
// its shutdown, from the JACK library's own thread, whatever the program does meanwhile
// with the dead device. Stop after stop, with the page open or closed and a key held, the
// program lets the device go, and plays again once the musician chooses it.
TEST_F (JackServerRestart, OutlivesEveryStopOfItsServer)
{
    ASSERT_TRUE (startServer (48000)) << server->error();
    openWindow();
    for (int stop = 1; stop <= 6; ++stop)
    {
        SCOPED_TRACE ("stop " + std::to_string (stop));
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs)) << server->log();
        expectSound (false);
        ASSERT_FALSE (HasFailure());

        const bool withPage = stop % 2 == 0;
        if (withPage)
            openPage();
        else
            page = nullptr;
        graph = nullptr;
        EXPECT_EQ (server->stop(), 0) << "the server did not end cleanly\n" << server->log();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return devices().getCurrentAudioDevice() == nullptr; }, jackPatienceMs))
            << "the program still holds the stopped device";
        processor().keyboardState.noteOff (1, 60, 0.0f);

        ASSERT_TRUE (startServer (48000)) << server->error();
        chooseSystemOnThePage();
        ASSERT_FALSE (HasFatalFailure());
    }
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs));
    expectSound();
}
}
