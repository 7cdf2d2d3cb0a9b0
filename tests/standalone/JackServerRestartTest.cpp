// The program's window and its audio and MIDI page on a real JACK server that stops and
// starts while they run: the page says which device stopped and why, choosing it again
// plays again (at the server's new rate), and a page open while the server starts follows
// it. The window is the program's own, on the platform's device types; the server and a
// client that listens to the graph are the test's.

#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "standalone/AudioMidiSettingsWindow.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/jack/JackClients.h"
#include "standalone/jack/JackDevice.h"
#include "standalone/jack/JackDeviceType.h"
#include "standalone/jack/JackThread.h"
#include "tests/standalone/JackTestClient.h"
#include "tests/support/Programs.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <thread>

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

// Lets a held server go on after the patience, should the test not call it off first, so
// that a program waiting in the JACK library for that server ends the test instead of
// hanging it. Whether it had to tells the test that the program waited.
class Release
{
public:
    explicit Release (tessel::test::JackTestServer& server)
        : thread ([this, &server]
          {
              std::unique_lock lock (mutex);
              if (! calledOff.wait_for (lock, std::chrono::milliseconds (jackPatienceMs / 2), [this] { return off; }))
              {
                  fired = true;
                  server.thaw();
              }
          })
    {
    }

    ~Release() { callOff(); }

    // Whether the server had to be let go.
    bool callOff()
    {
        {
            const std::lock_guard lock (mutex);
            off = true;
        }
        calledOff.notify_all();
        if (thread.joinable())
            thread.join();
        return fired;
    }

    bool hasFired() const { return fired.load(); }

private:
    std::mutex mutex;
    std::condition_variable calledOff;
    bool off = false;
    std::atomic<bool> fired { false };
    std::thread thread;
};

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
        if (server != nullptr)
            server->thaw();
        page = nullptr;
        if (window != nullptr)
            window->onQuit = {};
        window = nullptr;
        // The program's clients close on the JACK thread: while the server still runs, so
        // the next test starts on a quiet JACK thread.
        EXPECT_TRUE (tessel::jack::thread::waitUntilIdle (jackPatienceMs));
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

    // What the device the program holds says of itself, and what the program makes of it:
    // the message of a failure that waits for the device.
    juce::String deviceState()
    {
        auto* device = devices().getCurrentAudioDevice();
        if (device == nullptr)
            return "no device";
        const auto setup = devices().getAudioDeviceSetup();
        juce::String state;
        state << device->getTypeName() << " device \"" << device->getName() << "\": " << (device->isOpen() ? "open" : "closed")
              << ", " << (device->isPlaying() ? "playing" : "not playing") << ", error \"" << device->getLastError() << "\"";
        if (auto* jackDevice = dynamic_cast<tessel::jack::JackDevice*> (device))
            state << ", " << (jackDevice->hasConnected() ? "connected" : "never connected")
                  << (jackDevice->isConnecting() ? ", connecting" : "");
        state << "; active outputs " << activeOutputs() << ", the setup's inputs " << setup.inputChannels.toString (2)
              << " and outputs " << setup.outputChannels.toString (2) << "; the program says \""
              << window->getStandaloneHolder()->getDeviceProblem().text << "\"";
        return state;
    }

    // The program's JACK device plays, and the server runs its client.
    bool playsOnJack()
    {
        auto* device = dynamic_cast<tessel::jack::JackDevice*> (devices().getCurrentAudioDevice());
        return device != nullptr && device->isPlaying() && device->hasConnected() && ! device->isConnecting();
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
        << "the program still holds the stopped device: " << deviceState();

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
    // No server yet: the program opens no device once it has looked, and the page says why.
    openWindow();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! window->getStandaloneHolder()->isStartingDevices(); }));
    ASSERT_EQ (devices().getCurrentAudioDevice(), nullptr);
    auto& selector = openPage();
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return selector.getDeviceProblem().contains ("JACK server is not running"); }))
        << selector.getDeviceProblem();

    // The server starts with the page open: the page finds it and plays on it.
    ASSERT_TRUE (startServer (48000)) << server->error();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs)) << selector.getDeviceProblem();
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return selector.getDeviceProblem().isEmpty(); }))
        << selector.getDeviceProblem();
    ASSERT_NE (selector.getDevicePanel()->getSampleRateBox(), nullptr);
    EXPECT_EQ (selector.getDevicePanel()->getSampleRateBox()->getText(), "48000 Hz");
    expectSound();
}

// On a slow machine an opening of the device can wait behind other calls on the JACK
// thread (looks at the graph, a device closing) that the server answers, one after the
// other, for longer than the device's patience. The device counted its patience from when
// it was opened and gave up on a server that answered the moment it was asked; it counts
// from when the server is asked. The calls ahead are stood in for by jobs that each take
// well under the patience.
TEST_F (JackServerRestart, AnOpeningThatWaitsBehindOtherCallsDoesNotGiveUp)
{
    ASSERT_TRUE (startServer (48000)) << server->error();
    openWindow();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs));

    auto* panel = openPage().getDevicePanel();
    ASSERT_NE (panel, nullptr);
    auto* outputs = panel->getOutputDeviceBox();
    ASSERT_NE (outputs, nullptr);
    const auto systemId = systemItemIn (*outputs);
    ASSERT_NE (systemId, 0);
    outputs->setSelectedItemIndex (outputs->getNumItems() - 1, juce::sendNotificationSync);   // << none >>
    ASSERT_FALSE (playsOnJack() && devices().getAudioDeviceSetup().outputDeviceName == "system");

    const auto slowCall = std::chrono::milliseconds (tessel::jack::JackDevice::answerPatienceMs / 3);
    for (int i = 0; i < 4; ++i)
        tessel::jack::thread::post ([slowCall] { std::this_thread::sleep_for (slowCall); });
    const auto opened = juce::Time::getMillisecondCounter();
    outputs->setSelectedId (systemId, juce::sendNotificationSync);

    const auto& problem = window->getStandaloneHolder()->getDeviceProblem();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack() || problem.text.isNotEmpty(); }, jackPatienceMs));
    EXPECT_EQ (problem.text, "");
    EXPECT_TRUE (playsOnJack());
    EXPECT_GT (juce::Time::getMillisecondCounter() - opened, (juce::uint32) tessel::jack::JackDevice::answerPatienceMs)
        << "the opening did not wait behind the calls";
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
        << "the program still holds the killed device: " << deviceState();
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
            << "the program still holds the stopped device: " << deviceState();
        processor().keyboardState.noteOff (1, 60, 0.0f);

        ASSERT_TRUE (startServer (48000)) << server->error();
        chooseSystemOnThePage();
        ASSERT_FALSE (HasFatalFailure());
    }
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs));
    expectSound();
}

// A server that no longer answers (held still while the program plays on it) holds
// nothing of the program: the settings page opens at once and says what it waits for, a
// device of another type can be chosen, and the program's window goes without waiting.
TEST_F (JackServerRestart, ThePageOpensAndSaysWhatItWaitsForWhileTheServerDoesNotAnswer)
{
    ASSERT_TRUE (startServer (48000)) << server->error();
    openWindow();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs));
    graph = nullptr;   // the test's own client would wait for the server too
    server->freeze();

    Release release (*server);
    auto& selector = openPage();
    ASSERT_FALSE (release.hasFired()) << "the page opened only once the server answered again";

    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return selector.getDeviceProblem().startsWith ("Waiting for the JACK server")
                                                       || release.hasFired(); },
                                          jackPatienceMs));
    EXPECT_FALSE (release.hasFired()) << selector.getDeviceProblem();

    // The page goes, and the window with its device and processor, while the server is held.
    page = nullptr;
    window->onQuit = {};
    window = nullptr;
    EXPECT_FALSE (release.callOff()) << "the window waited for the server";
}

// A server stopped and started again at once, with the page opened right away (as a
// musician who restarts the server and goes to choose its device does): round after round
// the page lists the new server's device, and choosing it plays.
TEST_F (JackServerRestart, APageOpenedAtOnceAfterEachRestartFindsTheNewServer)
{
    ASSERT_TRUE (startServer (48000)) << server->error();
    openWindow();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs));
    for (int round = 1; round <= 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        graph = nullptr;
        EXPECT_EQ (server->stop(), 0) << server->log();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return devices().getCurrentAudioDevice() == nullptr; }, jackPatienceMs))
            << "the program still holds the stopped device: " << deviceState();
        ASSERT_TRUE (startServer (48000)) << server->error();
        chooseSystemOnThePage();
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack(); }, jackPatienceMs))
            << dynamic_cast<tessel::gui::AudioMidiSettingsWindow&> (*page).getDeviceSelector().getDeviceProblem();
        expectSound();
        ASSERT_FALSE (HasFailure());
    }
}

//==============================================================================
// A busy server turns a client away now and then, while it runs, and runs a slow client's
// cycle late. The JACK library stand-in (tests/support/jack), preloaded into a process of
// its own that runs one of the tests below, turns away the clients it names, or holds
// their cycles: the program's window and page there meet a server that does so, and the
// test here reads how the process ended.

tessel::test::ProgramRun runWithTheStandIn (const juce::String& testName, const juce::StringArray& environment)
{
    // A test binary built with the address sanitizer then loads its runtime after the stand-in.
    const auto* asan = std::getenv ("ASAN_OPTIONS");
    auto variables = environment;
    variables.add ("LD_PRELOAD=" ZEN_LIBJACK_STANDIN);
    variables.add ("ASAN_OPTIONS=" + juce::String (asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
    return tessel::test::runOwnTest ("JackServerRestart." + testName, 4 * jackPatienceMs, variables);
}

// A server that stops before it has shown the program its wiring, while the program plays
// into no port it can see yet: the program lets the dead device go all the same and the
// page says it stopped. The server holds back the program's connections because it runs
// the program's client slowly: the stand-in holds the client's first cycle from before the
// program wires its ports until the server stops, and the server's patience with such a
// client (after which it would show them) outlasts the test. Meanwhile no client of the
// program may close (a server lets a client go only at the end of a cycle): the server
// turns the device's client away once, so the looks' client has given way to it before.
TEST_F (JackServerRestart, DISABLED_LetsTheDeviceGoWhenItsServerStopsBeforeShowingItsWiring)
{
    ASSERT_TRUE (server->start (48000, 4 * jackPatienceMs)) << server->error();
    openWindow();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack() && devices().getAudioDeviceSetup().outputChannels.isZero(); },
                                          jackPatienceMs))
        << deviceState();
    EXPECT_EQ (server->stop(), 0) << "the server did not end cleanly\n" << server->log();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return devices().getCurrentAudioDevice() == nullptr; }, jackPatienceMs))
        << "the program still holds the stopped device: " << deviceState();
    EXPECT_TRUE (openPage().getDeviceProblem().startsWith ("\"system\" stopped: ")) << deviceState();
}

TEST_F (JackServerRestart, LetsTheDeviceGoWhenItsServerStopsBeforeShowingItsWiring)
{
    const auto run = runWithTheStandIn ("DISABLED_LetsTheDeviceGoWhenItsServerStopsBeforeShowingItsWiring",
                                        { "ZEN_TEST_JACK_HOLD_GRAPH=Zentrova3", "ZEN_TEST_JACK_TURN_AWAY=Zentrova3",
                                          "ZEN_TEST_JACK_FAILED_OPENS=1" });
    EXPECT_TRUE (tessel::test::passedAlone (run)) << run.output;
    EXPECT_TRUE (run.output.contains ("libjack stand-in: turned away the client Zentrova3\n")) << run.output;
    EXPECT_TRUE (run.output.contains ("libjack stand-in: holds a cycle of the client Zentrova3\n")) << run.output;
}

// The look at the graph goes through, but the server turns the client of the program's
// device ("Zentrova3") away once: the start asks again, as it asks for a look again, and
// plays. The page, open from the start, never says there is no server.
TEST_F (JackServerRestart, DISABLED_TheStartOpensItsDeviceAgainWhenTheServerTurnsItsClientAway)
{
    ASSERT_TRUE (startServer (48000)) << server->error();
    openWindow();
    auto& selector = openPage();
    juce::StringArray said;
    const auto heard = [&]
    {
        said.addIfNotAlreadyThere (selector.getDeviceProblem());
        return playsOnJack() || said.joinIntoString ("\n").contains (tessel::jack::JackDevice::noServerText);
    };
    ASSERT_TRUE (tessel::test::pumpUntil (heard, jackPatienceMs)) << deviceState();
    EXPECT_FALSE (said.joinIntoString ("\n").contains (tessel::jack::JackDevice::noServerText)) << said.joinIntoString ("\n");
    ASSERT_TRUE (playsOnJack()) << deviceState();
    ASSERT_TRUE (graph->waitForPort ("Zentrova3:out_1"));
    expectSound();
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return selector.getDeviceProblem().isEmpty(); }))
        << selector.getDeviceProblem();
}

TEST_F (JackServerRestart, AStartWhoseClientTheServerTurnsAwayOnceAsksAgainAndPlays)
{
    const auto run = runWithTheStandIn ("DISABLED_TheStartOpensItsDeviceAgainWhenTheServerTurnsItsClientAway",
                                        { "ZEN_TEST_JACK_TURN_AWAY=Zentrova3", "ZEN_TEST_JACK_FAILED_OPENS=1" });
    EXPECT_TRUE (tessel::test::passedAlone (run)) << run.output;
    EXPECT_TRUE (run.output.contains ("libjack stand-in: turned away the client Zentrova3\n")) << run.output;
}

// No settings file, and a server that turns every client of the program away: the program
// starts on the first type (ALSA, with no device on a machine without a sound card), and
// the page says what keeps JACK from offering a device, not only that ALSA has none.
TEST_F (JackServerRestart, DISABLED_WithoutSettingsThePageSaysTheServerTurnedTheProgramAway)
{
    ASSERT_TRUE (startServer (48000)) << server->error();
    settings.removeValue ("audioSetup");
    openWindow();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! window->getStandaloneHolder()->isStartingDevices(); }));
    ASSERT_EQ (devices().getCurrentAudioDevice(), nullptr) << deviceState();

    auto& selector = openPage();
    const juce::String turnedAway (tessel::jack::JackDevice::turnedAwayText);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return selector.getDeviceProblem().containsIgnoreCase (turnedAway); }))
        << selector.getDeviceProblem();
    EXPECT_FALSE (selector.getDeviceProblem().contains ("not running")) << selector.getDeviceProblem();

    // JACK chosen on the page: its server turns this look away too.
    auto* types = selector.getDeviceTypeBox();
    ASSERT_NE (types, nullptr);
    for (int i = 0; i < types->getNumItems(); ++i)
        if (types->getItemText (i) == "JACK")
            types->setSelectedId (types->getItemId (i), juce::sendNotificationSync);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return selector.getDeviceProblem() == "No JACK device was found: " + turnedAway + "."; }))
        << selector.getDeviceProblem();
}

TEST_F (JackServerRestart, WithoutSettingsAServerThatTurnsEveryClientAwayIsNamedOnThePage)
{
    const auto run = runWithTheStandIn ("DISABLED_WithoutSettingsThePageSaysTheServerTurnedTheProgramAway",
                                        { "ZEN_TEST_JACK_TURN_AWAY=Zentrova3,Zentrova3-scan", "ZEN_TEST_JACK_FAILED_OPENS=1000000" });
    EXPECT_TRUE (tessel::test::passedAlone (run)) << run.output;
}

// What the JACK library stand-in counted in this process: the opens asked for a client name
// (turned away or not), and every open it turned away; -1 without the stand-in.
int openRequests (const char* clientName)
{
    static const auto count = reinterpret_cast<int (*) (const char*)> (::dlsym (RTLD_DEFAULT, "zen_test_jack_open_requests"));
    return count != nullptr ? count (clientName) : -1;
}

int turnedAwayOpens()
{
    static const auto count = reinterpret_cast<int (*)()> (::dlsym (RTLD_DEFAULT, "zen_test_jack_turned_away"));
    return count != nullptr ? count() : -1;
}

// Counts the looks at the graph that come back to the program's JACK type.
class LookCounter : private juce::ChangeListener
{
public:
    explicit LookCounter (juce::AudioDeviceManager& devices)
    {
        for (auto* type : devices.getAvailableDeviceTypes())
            if (auto* jack = dynamic_cast<tessel::jack::JackDeviceType*> (type))
                jackType = jack;
        if (jackType != nullptr)
            jackType->getScanNews().addChangeListener (this);
    }

    ~LookCounter() override
    {
        if (jackType != nullptr)
            jackType->getScanNews().removeChangeListener (this);
    }

    tessel::jack::JackDeviceType* jackType = nullptr;
    int looks = 0;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++looks; }
};

// The start asks again a server that turned the program away (below, one that turns the
// looks and the device away five times, or the device every time), with the saved JACK
// device or at a first start (ZEN_TEST_FIRST_START: no settings). The page, open from the
// start, shows the device the start tries to open; picking "<< none >>" there is the
// musician's choice: the start asks no more, nothing opens once the server would let the
// program in, and the settings keep the choice, which the next start keeps too.
TEST_F (JackServerRestart, DISABLED_ChoosingNoDeviceWhileTheStartAsksAgainEndsIt)
{
    ASSERT_GE (turnedAwayOpens(), 0) << "runs with the JACK library stand-in";
    if (std::getenv ("ZEN_TEST_FIRST_START") != nullptr)
        settings.removeValue ("audioSetup");
    ASSERT_TRUE (startServer (48000)) << server->error();
    openWindow();
    auto& selector = openPage();
    auto& holder = *window->getStandaloneHolder();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return turnedAwayOpens() > 0 && devices().getCurrentAudioDevice() == nullptr; },
                                          jackPatienceMs))
        << deviceState();
    ASSERT_TRUE (holder.getStartAttempt().has_value()) << "the start no longer asks: " << deviceState();

    ASSERT_NE (selector.getDeviceTypeBox(), nullptr);
    EXPECT_EQ (selector.getDeviceTypeBox()->getText(), "JACK");
    auto* outputs = selector.getDevicePanel() != nullptr ? selector.getDevicePanel()->getOutputDeviceBox() : nullptr;
    ASSERT_NE (outputs, nullptr);
    EXPECT_EQ (outputs->getText(), "system") << "while the start tries to open it";

    const auto deviceOpens = openRequests (tessel::jack::JackDeviceType::clientName);
    outputs->setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_FALSE (holder.getStartAttempt().has_value());
    EXPECT_EQ (outputs->getText(), "<< none >>");

    // The page looks at the graph every second while no device plays; once it lists
    // "system" the start, still asking, would have opened it in the same breath.
    {
        LookCounter counter (devices());   // gone before the window
        ASSERT_NE (counter.jackType, nullptr);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return counter.looks >= 3 && counter.jackType->getDeviceNames (false).contains ("system"); },
                                              jackPatienceMs));
    }
    EXPECT_EQ (devices().getCurrentAudioDevice(), nullptr) << deviceState();
    EXPECT_EQ (openRequests (tessel::jack::JackDeviceType::clientName), deviceOpens) << "the device was asked for again";
    EXPECT_EQ (outputs->getText(), "<< none >>");
    EXPECT_EQ (selector.getDeviceProblem(), "");

    holder.storeDeviceState();
    const auto stored = juce::parseXML (settings.getValue ("audioSetup"));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("deviceType"), "JACK");
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "");
    EXPECT_TRUE (stored->getBoolAttribute ("noOutputDeviceChosen")) << stored->toString();

    // The next start opens nothing, also once it sees the device.
    page = nullptr;
    window->onQuit = {};
    window = nullptr;
    ASSERT_TRUE (tessel::jack::thread::waitUntilIdle (jackPatienceMs));
    const auto opensBefore = openRequests (tessel::jack::JackDeviceType::clientName);
    openWindow();
    auto& next = openPage();
    LookCounter nextLooks (devices());
    ASSERT_NE (nextLooks.jackType, nullptr);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! window->getStandaloneHolder()->isStartingDevices()
                                                       && nextLooks.jackType->getDeviceNames (false).contains ("system"); },
                                          jackPatienceMs));
    ASSERT_TRUE (tessel::jack::thread::waitUntilIdle (jackPatienceMs));
    EXPECT_EQ (devices().getCurrentAudioDevice(), nullptr) << deviceState();
    EXPECT_EQ (openRequests (tessel::jack::JackDeviceType::clientName), opensBefore) << "the device was asked for";
    ASSERT_NE (next.getDevicePanel(), nullptr);
    ASSERT_NE (next.getDevicePanel()->getOutputDeviceBox(), nullptr);
    EXPECT_EQ (next.getDeviceTypeBox()->getText(), "JACK");
    EXPECT_EQ (next.getDevicePanel()->getOutputDeviceBox()->getText(), "<< none >>");
}

TEST_F (JackServerRestart, ChoosingNoDeviceWhileTheStartAsksAgainEndsIt)
{
    const struct
    {
        const char* server;
        juce::StringArray environment;
    } cases[] = {
        { "turns the looks and the device away five times",
          { "ZEN_TEST_JACK_TURN_AWAY=Zentrova3,Zentrova3-scan", "ZEN_TEST_JACK_FAILED_OPENS=5" } },
        { "turns the device away every time", { "ZEN_TEST_JACK_TURN_AWAY=Zentrova3", "ZEN_TEST_JACK_FAILED_OPENS=1000000" } },
        { "turns the device away every time, at a first start",
          { "ZEN_TEST_JACK_TURN_AWAY=Zentrova3", "ZEN_TEST_JACK_FAILED_OPENS=1000000", "ZEN_TEST_FIRST_START=1" } },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.server);
        const auto run = runWithTheStandIn ("DISABLED_ChoosingNoDeviceWhileTheStartAsksAgainEndsIt", each.environment);
        EXPECT_TRUE (tessel::test::passedAlone (run)) << run.output;
    }
}

// A server that turns the program's device away every time, the page open: the page looks
// at the graph every second and the start every second or two, each look through the one
// client kept open while they last, so the JACK library stays set up in between (it sets
// itself up with the process's first client and down with its last; doing so at every look
// met its own start-up race on a busy machine). The looks' client gives way once to the
// device's (which the server turns away all the same), and the next one keeps its place.
// No other client of the process is open: the test's own meter stays out. Once the
// musician chooses another type, the looks stop and their client goes.
TEST_F (JackServerRestart, DISABLED_TheLooksWhileTheStartAsksAgainShareOneClient)
{
    ASSERT_GE (turnedAwayOpens(), 0) << "runs with the JACK library stand-in";
    ASSERT_TRUE (server->start (48000)) << server->error();
    const auto deviceOpens = openRequests (tessel::jack::JackDeviceType::clientName);
    const auto lookOpens = openRequests (tessel::jack::JackDeviceType::lookClientName);
    openWindow();
    auto& selector = openPage();
    LookCounter counter (devices());
    ASSERT_NE (counter.jackType, nullptr);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return counter.looks >= 10; }, jackPatienceMs));
    EXPECT_GE (openRequests (tessel::jack::JackDeviceType::clientName) - deviceOpens, 2) << "the start did not ask again";
    EXPECT_EQ (openRequests (tessel::jack::JackDeviceType::lookClientName) - lookOpens, 2) << counter.looks << " looks";
    EXPECT_EQ (tessel::jack::clients::numHeld(), 1);

    auto* types = selector.getDeviceTypeBox();
    ASSERT_NE (types, nullptr);
    for (int i = 0; i < types->getNumItems(); ++i)
        if (types->getItemText (i) == "ALSA")
            types->setSelectedId (types->getItemId (i), juce::sendNotificationSync);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return tessel::jack::clients::numHeld() == 0; }, jackPatienceMs))
        << "the looks' client stays open";
}

TEST_F (JackServerRestart, TheLooksWhileTheStartAsksAgainShareOneClient)
{
    const auto run = runWithTheStandIn ("DISABLED_TheLooksWhileTheStartAsksAgainShareOneClient",
                                        { "ZEN_TEST_JACK_TURN_AWAY=Zentrova3", "ZEN_TEST_JACK_FAILED_OPENS=1000000" });
    EXPECT_TRUE (tessel::test::passedAlone (run)) << run.output;
}

// How many times the server has said it has no room for one more client.
int refusedForRoom (const tessel::test::JackTestServer& server)
{
    const auto log = server.log().toStdString();
    int count = 0;
    for (auto at = log.find ("No more refnum available"); at != std::string::npos; at = log.find ("No more refnum available", at + 1))
        ++count;
    return count;
}

// A server at its limit of clients that then has room for one more, as when another
// program on it quits: the program's own client takes the place, not the client its looks
// at the graph go through, and it plays. With the server full again, the page opened then
// looks through the program's client and shows the device it plays on. At a start with the
// saved JACK device, and at a first start (no settings).
TEST_F (JackServerRestart, TheProgramsOwnClientTakesThePlaceAServerAtItsLimitFrees)
{
    ASSERT_TRUE (startServer (48000)) << server->error();
    tessel::test::JackClientFill others;
    const auto refusals = [this] { return refusedForRoom (*server); };
    for (const bool firstStart : { false, true })
    {
        SCOPED_TRACE (firstStart ? "a first start" : "a start with the saved JACK device");
        if (firstStart)
            settings.removeValue ("audioSetup");
        ASSERT_TRUE (others.fill (refusals)) << "the server did not fill up\n" << server->log();

        // The start finds no room for its look at the graph, and asks again.
        const auto full = refusals();
        openWindow();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return refusals() > full; }, jackPatienceMs)) << deviceState();
        others.freeOne();

        const auto& problem = window->getStandaloneHolder()->getDeviceProblem();
        const auto askedLastTime = [&] { return problem.text.isNotEmpty() && ! problem.text.contains ("Asking the server again"); };
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return playsOnJack() || askedLastTime(); }, jackPatienceMs)) << deviceState();
        ASSERT_TRUE (playsOnJack()) << deviceState();
        expectSound();
        ASSERT_FALSE (HasFailure());

        // The server has no room left: the page's look goes through the program's client.
        {
            LookCounter counter (devices());   // gone before the window
            ASSERT_NE (counter.jackType, nullptr);
            auto* panel = openPage().getDevicePanel();
            ASSERT_NE (panel, nullptr);
            ASSERT_TRUE (tessel::test::pumpUntil ([&] { return counter.looks > 0; }, jackPatienceMs));
            ASSERT_NE (panel->getOutputDeviceBox(), nullptr);
            EXPECT_EQ (panel->getOutputDeviceBox()->getText(), "system") << deviceState();
            EXPECT_EQ (tessel::jack::clients::numHeld(), 1) << "the looks hold a client of their own";
        }

        page = nullptr;
        window->onQuit = {};
        window = nullptr;
        ASSERT_TRUE (tessel::jack::thread::waitUntilIdle (jackPatienceMs));
    }
    graph = nullptr;
    server->stop();
    others.forget();
}
}
