// The built program, end to end. Under the test's X display and against a JACK server on
// its dummy driver it opens its window, plays a key of its on-screen keyboard pressed with
// the pointer into JACK, where a client of the test's own listens, and, when its window is
// closed as a window manager closes it or when it gets Ctrl-C, shuts down cleanly with
// every key in its settings file. Without JACK: it answers its command line without a
// display, opens inside small screens on a first start, and says so when its settings
// cannot be written.
//
// Every wait follows what it waits for (the window mapped, a port registered or connected,
// the server's cycles, the sound, the process's end); the patience behind it only ends a
// test that would otherwise hang. jackd must be installed (scripts/setup installs it):
// without it the JACK tests fail.

#include "standalone/StandaloneSettings.h"
#include "tests/standalone/JackTestClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/VirtualDisplays.h"
#include "tests/support/XPointer.h"
#include "tests/support/XServerHold.h"
#include "tests/support/XmlShapes.h"
#include "testkit/XWindowFacts.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <poll.h>

namespace
{
using tessel::test::ChildProcess;
using tessel::test::jackPatienceMs;
using tessel::test::SmallScreen;
using tessel::test::WatchedDisplay;

// Where middle C of the on-screen keyboard lies in the program's window, from the editor's
// layout: the editor is drawn in a 2600 x 1313 design scaled to its width; its keyboard
// spans x 432 to 2075 with 29 white keys from C3, and y 906 to 1267, 46 above the design's
// bottom edge, with black keys over the upper two thirds. The point is in the lower part
// of the C4 key (the eighth white key), 100 design units above the bottom; the window's
// frame adds at most a few pixels at the sides and the bottom, well within the key.
juce::Point<int> middleCKey (int windowWidth, int windowHeight)
{
    const auto scale = windowWidth / 2600.0;
    const auto keyWidth = 1643.0 / 29.0;
    return { juce::roundToInt ((432.0 + 7.5 * keyWidth) * scale), juce::roundToInt (windowHeight - 100.0 * scale) };
}

// Where the header's Settings button (the gear) lies in the program's window: the editor
// fills the window below its title bar; its header is the design's top 73 units, and the
// gear is the header's last button, 58 units wide, 12 units in from the right edge.
juce::Point<int> settingsButton (int windowWidth, int windowHeight)
{
    const auto scale = windowWidth / 2600.0;
    const auto editorTop = windowHeight - 1313.0 * scale;
    return { juce::roundToInt ((2600.0 - 12.0 - 29.0) * scale), juce::roundToInt (editorTop + 36.0 * scale) };
}

const juce::File program { ZEN_STANDALONE_PROGRAM };

juce::File freshLogFolder()
{
    auto logs = tessel::test::isolatedRoot().getChildFile ("program-test");
    logs.createDirectory();
    return logs;
}

// A JACK server on the dummy driver and the program playing on it, with its window on the
// test's display. Every test starts from an empty home.
class StandaloneProgram : public testing::Test
{
protected:
    // The device choice in the settings file at the first start, as a musician saved it.
    virtual juce::String savedDeviceSetup() const
    {
        return R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system" )"
               R"(audioDeviceRate="48000.0"/>)";
    }

    // How the program is started (its environment).
    virtual ChildProcess::Options programOptions() const { return {}; }

    void SetUp() override
    {
        tessel::test::isolateHome();
        ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();
        ASSERT_TRUE (tessel::test::JackTestServer::findJackd().isNotEmpty())
            << "jackd is not installed (scripts/setup installs the jackd2 package)";
        ASSERT_NE (display.get(), nullptr) << "needs an X display";

        logs = freshLogFolder();
        server = std::make_unique<tessel::test::JackTestServer> (logs);
        ASSERT_TRUE (server->start (48000)) << server->error();
        graph = tessel::test::JackTestClient::join();
        ASSERT_NE (graph, nullptr) << "the test's client could not join the server";

        juce::PropertiesFile settings (tessel::standaloneSettingsOptions());
        settings.setValue ("audioSetup", savedDeviceSetup());
        ASSERT_TRUE (settings.save());

        startProgram();
    }

    void TearDown() override
    {
        app = nullptr;
        graph = nullptr;
        server = nullptr;
    }

    // Starts the program on the settings file as it is, and waits until its outputs appear
    // in the JACK graph, wired to the server's playback ports, and its window is mapped.
    void startProgram()
    {
        ++starts;
        app = std::make_unique<ChildProcess> (std::vector<std::string> { program.getFullPathName().toStdString() },
                                              logs.getChildFile ("program-" + juce::String (starts) + ".log"),
                                              programOptions());

        ASSERT_TRUE (graph->waitForPort ("Zentrova3:out_1"))
            << "start " << starts << ": the program opened no JACK ports\n" << programLog() << "\nthe server's log:\n"
            << server->log();
        EXPECT_TRUE (graph->waitForPort ("Zentrova3:out_2"));
        EXPECT_TRUE (graph->waitForConnection ("Zentrova3:out_1", "system:playback_1")) << programLog();
        EXPECT_TRUE (app->isRunning());

        window = display.waitForMappedWindow ("Zentrova3", app->processId());
        ASSERT_NE (window, 0u) << "the program's window was not mapped\n" << programLog();
    }

    juce::String programLog() const { return logs.getChildFile ("program-" + juce::String (starts) + ".log").loadFileAsString(); }

    // Holds middle C of the on-screen keyboard with the pointer and listens on JACK until it
    // sounds above the idle program's level.
    void expectMiddleCSounds()
    {
        ASSERT_TRUE (graph->listenTo ("Zentrova3:out_1", 1));
        ASSERT_TRUE (graph->listenTo ("Zentrova3:out_2", 2));

        // Before the key: what the idle program puts out (nothing, or next to nothing),
        // over a few hundred of the server's cycles.
        ASSERT_TRUE (graph->waitForCycles (20)) << "the meter hears no JACK cycles";
        graph->resetPeak();
        ASSERT_TRUE (graph->waitForCycles (100));
        const auto idlePeak = graph->getPeak();
        const auto threshold = std::max (0.001f, 4.0f * idlePeak);

        // The key stays held until it is heard. A press can reach a program whose window is
        // mapped but whose editor does not take clicks yet: a key not heard after a while
        // is let go and pressed again, until the patience is spent.
        const auto bounds = display.boundsOf (window);
        const auto key = middleCKey (bounds.getWidth(), bounds.getHeight());
        graph->resetPeak();
        bool heard = false;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) jackPatienceMs;
        while (! heard && juce::Time::getMillisecondCounter() < deadline && app->isRunning())
        {
            tessel::test::xpointer::sendButton (display.get(), window, key.x, key.y, true);
            const auto pressed = graph->getCycles();
            while (! (heard = graph->getPeak() > threshold) && graph->getCycles() < pressed + 2000 && graph->isRunning())
                graph->waitForCycles (1);
            tessel::test::xpointer::sendButton (display.get(), window, key.x, key.y, false);
        }
        EXPECT_TRUE (heard) << "start " << starts << ", held key at " << key.x << "," << key.y << " of "
                            << bounds.toString() << ": peak " << graph->getPeak() << ", idle " << idlePeak << "\n"
                            << programLog();
    }

    // The program ends by itself with status 0 and has written every key of its settings.
    //
    // The framework reads X events when its connection to the server becomes readable: an
    // event that arrives while it waits for a reply of its own is read then, and waits for
    // the next X traffic to be handled. After a click on a close button the pointer always
    // moves on; here the pointer is moved over the window while the program has not ended.
    void expectCleanQuitWithEverySetting (Window closedWindow = 0)
    {
        std::optional<int> status;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) jackPatienceMs;
        while (! (status = app->waitForExit (2000)) && juce::Time::getMillisecondCounter() < deadline)
            if (closedWindow != 0)
                tessel::testkit::movePointerOver (display.get(), closedWindow);
        ASSERT_TRUE (status.has_value()) << "the program did not quit\n" << programLog();
        EXPECT_EQ (*status, 0) << programLog();

        juce::PropertiesFile written (tessel::standaloneSettingsOptions());
        for (const auto* key : { "audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY" })
            EXPECT_TRUE (written.containsKey (key)) << key;
        auto setup = juce::parseXML (written.getValue ("audioSetup"));
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");
    }

    WatchedDisplay display;
    juce::File logs;
    std::unique_ptr<tessel::test::JackTestServer> server;
    std::unique_ptr<tessel::test::JackTestClient> graph;
    std::unique_ptr<ChildProcess> app;
    Window window = 0;
    int starts = 0;
};

TEST_F (StandaloneProgram, PlaysAKeyOfItsOnScreenKeyboardAndQuitsOnItsCloseButtonWritingItsSettings)
{
    expectMiddleCSounds();

    // Its window is on the screen; closing it ends the program.
    tessel::testkit::sendDeleteWindow (display.get(), window);
    expectCleanQuitWithEverySetting (window);
}

TEST_F (StandaloneProgram, CtrlCQuitsAsTheCloseButtonDoesWritingEverySetting)
{
    // Started from an empty home: only the device choice is in the file until the program
    // writes the rest.
    app->signal (SIGINT);
    expectCleanQuitWithEverySetting();
}

// JACK chosen on the settings page while its server was not running yet: the page listed
// no JACK device, so the choice was stored as the type alone.
class StandaloneProgramWithJackChosenWithoutADevice : public StandaloneProgram
{
protected:
    juce::String savedDeviceSetup() const override
    {
        return R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="" audioInputDeviceName=""/>)";
    }
};

TEST_F (StandaloneProgramWithJackChosenWithoutADevice, PlaysOnJackAtEveryStartOnceTheServerRuns)
{
    // The first start opened JACK's default devices (checked in SetUp) and plays.
    expectMiddleCSounds();
    app->signal (SIGINT);
    expectCleanQuitWithEverySetting();
    ASSERT_TRUE (graph->waitForNoPort ("Zentrova3:out_1"));

    // The program that was playing when it quit plays again at the next start.
    startProgram();
    ASSERT_FALSE (HasFatalFailure());
    expectMiddleCSounds();
    app->signal (SIGINT);
    expectCleanQuitWithEverySetting();
}

// A busy server turns a client away now and then. The first look at the graph at the
// start was such a client: the start took the empty look for a graph without devices and
// settled on no JACK device (or on another type), and nothing asked the server again. Here
// a stand-in for the JACK library, preloaded into the program, turns the first client away
// and passes everything else to the real library. The program plays on JACK all the same,
// with the ports of the devices chosen: an output and no input, so no input port (it made
// one for every port of the graph that others play from).
class StandaloneProgramTurnedAwayOnce : public StandaloneProgram
{
protected:
    juce::String savedDeviceSetup() const override
    {
        return R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>)";
    }

    ChildProcess::Options programOptions() const override
    {
        // A program built with the address sanitizer then loads its runtime after the stand-in.
        const auto* asan = std::getenv ("ASAN_OPTIONS");
        ChildProcess::Options options;
        options.environment = { { "LD_PRELOAD", ZEN_LIBJACK_STANDIN },
                                { "ASAN_OPTIONS", std::string (asan != nullptr ? asan : "") + ":verify_asan_link_order=0" } };
        return options;
    }
};

TEST_F (StandaloneProgramTurnedAwayOnce, PlaysOnJackWithThePortsOfTheChosenDevicesOnly)
{
    // SetUp waited for the program's outputs, wired to the server's playback ports.
    EXPECT_TRUE (programLog().contains ("libjack stand-in: turned away the client Zentrova3")) << programLog();
    for (const auto* port : { "Zentrova3:in_1", "Zentrova3:in_2" })
        EXPECT_FALSE (graph->hasPort (port)) << port;
    expectMiddleCSounds();
    app->signal (SIGINT);
    expectCleanQuitWithEverySetting();
}

// The look at the graph goes through, but the server turns the client of the program's
// device ("Zentrova3") away once: the program was left without ports, silent for good.
// The start opens the device again, as it asks for a look again.
class StandaloneProgramWithItsDeviceTurnedAwayOnce : public StandaloneProgramTurnedAwayOnce
{
protected:
    ChildProcess::Options programOptions() const override
    {
        auto options = StandaloneProgramTurnedAwayOnce::programOptions();
        options.environment.emplace_back ("ZEN_TEST_JACK_TURN_AWAY", "Zentrova3");   // not "Zentrova3-scan"
        return options;
    }
};

TEST_F (StandaloneProgramWithItsDeviceTurnedAwayOnce, OpensItsDeviceAgainAndPlays)
{
    // SetUp waited for the program's outputs, wired to the server's playback ports.
    EXPECT_TRUE (programLog().contains ("libjack stand-in: turned away the client Zentrova3\n")) << programLog();
    expectMiddleCSounds();
    app->signal (SIGINT);
    expectCleanQuitWithEverySetting();
}

// The server stops while the program plays a held key: the JACK library goes on calling
// the program's client from its own thread (the disconnection of every port, then the
// shutdown) while the program lets the dead device go. Every program outlives it, and
// quits cleanly afterwards with every setting written.
TEST_F (StandaloneProgram, OutlivesItsServerStoppingWhileAKeyPlays)
{
    for (int round = 1; round <= 6; ++round)
    {
        SCOPED_TRACE ("program " + std::to_string (round));
        if (round > 1)
        {
            ASSERT_TRUE (server->start (48000)) << server->error();
            graph = tessel::test::JackTestClient::join();
            ASSERT_NE (graph, nullptr);
            startProgram();
            ASSERT_FALSE (HasFatalFailure());
        }
        expectMiddleCSounds();

        // The server ends cleanly too: a client that closed while the server still told it
        // of its ports going would end it with a broken pipe.
        graph = nullptr;
        EXPECT_EQ (server->stop(), 0) << server->log();

        // A new server: the program is still there and quits cleanly.
        ASSERT_TRUE (server->start (48000)) << server->error();
        EXPECT_TRUE (app->isRunning()) << programLog();
        app->signal (SIGINT);
        expectCleanQuitWithEverySetting();
        ASSERT_FALSE (HasFailure());
    }
}

// A server that no longer answers (held still) cannot hold the program when it quits: the
// settings are written and the program ends, leaving its client to close whenever the
// server lets it.
TEST_F (StandaloneProgram, QuitsWhileItsServerNoLongerAnswers)
{
    expectMiddleCSounds();
    graph = nullptr;   // the test's own client would wait for the server too
    server->freeze();

    app->signal (SIGINT);
    expectCleanQuitWithEverySetting();

    // A server that was held while a client of its went waits a long while for it when
    // asked to stop: this one ends at once.
    EXPECT_TRUE (server->kill()) << server->error();
}

// A server that no longer answers cannot hold the program's settings dialog: the gear
// opens it (its audio page only says it waits for the server), and the program still
// quits with every setting written.
//
// With no sound, nothing on the window moves: a click that came while the program waited
// for the X server to answer a request of its own (as it often does on a loaded machine)
// was read with that answer and then waited, unhandled, until the pointer moved on. The X
// server is held so that the click always comes in such a moment.
TEST_F (StandaloneProgram, OpensItsSettingsAndQuitsWhileItsServerNoLongerAnswers)
{
    expectMiddleCSounds();   // the window takes clicks
    graph = nullptr;         // the test's own client would wait for the server too
    server->freeze();

    const auto bounds = display.boundsOf (window);
    const auto gear = settingsButton (bounds.getWidth(), bounds.getHeight());
    ASSERT_TRUE (tessel::test::XServerHold::waitUntilIdle (app->processId(), jackPatienceMs))
        << "the program never waited in its event loop\n" << programLog();
    {
        tessel::test::XServerHold hold (display.get());
        ASSERT_TRUE (tessel::test::XServerHold::waitUntilWaitingForReply (app->processId(), jackPatienceMs))
            << "the program asked the X server nothing\n" << programLog();
        tessel::test::xpointer::click (display.get(), window, gear.x, gear.y);
    }
    EXPECT_NE (display.waitForMappedWindow ("Settings", app->processId()), 0u)
        << "no settings window while the server does not answer\n" << programLog();

    app->signal (SIGINT);
    expectCleanQuitWithEverySetting();
    EXPECT_TRUE (server->kill()) << server->error();
}

//==============================================================================
// Without JACK: the program on no sound server at all (it runs silently).

std::unique_ptr<ChildProcess> startWithoutSound (const juce::File& log, std::vector<std::string> arguments = {},
                                                 ChildProcess::Options options = {})
{
    arguments.insert (arguments.begin(), program.getFullPathName().toStdString());
    options.environment.emplace_back ("JACK_DEFAULT_SERVER", "zen-test-none-" + std::to_string (getpid()));
    return std::make_unique<ChildProcess> (std::move (arguments), log, std::move (options));
}

TEST (StandaloneProgramCommandLine, HelpPrintsTheUsageAndAnUnknownOptionOrAMissingDisplayIsRefused)
{
    tessel::test::isolateHome();
    const auto logs = freshLogFolder();
    struct Case
    {
        const char* argument;
        int status;
        const char* says;
    };
    const Case cases[] = {
        { "--help", 0, "usage: Zentrova3" },
        { "-h", 0, "usage: Zentrova3" },
        { "--no-such-option", 2, "Zentrova3: unknown option '--no-such-option'" },
        { "patch.xml", 2, "Zentrova3: unexpected argument 'patch.xml'" },
        { "", 1, "Zentrova3: there is no display" },   // a plain start
    };

    for (const auto& c : cases)
    {
        const auto log = logs.getChildFile ("start" + juce::File::createLegalFileName (c.argument) + ".log");
        // No X server answers there (an unset DISPLAY would make the framework try ":0",
        // which a machine running tests may well have).
        ChildProcess::Options withoutDisplay;
        withoutDisplay.environment.emplace_back ("DISPLAY", ":65000");
        auto app = startWithoutSound (log, *c.argument != '\0' ? std::vector<std::string> { c.argument } : std::vector<std::string> {},
                                      withoutDisplay);
        const auto status = app->waitForExit (jackPatienceMs);
        ASSERT_TRUE (status.has_value()) << c.argument << ": still running";
        EXPECT_EQ (*status, c.status) << c.argument << "\n" << log.loadFileAsString();
        EXPECT_TRUE (log.loadFileAsString().contains (c.says)) << c.argument << "\n" << log.loadFileAsString();
    }
    EXPECT_FALSE (juce::PropertiesFile (tessel::standaloneSettingsOptions()).getFile().exists())
        << "answering the command line wrote the settings";
}

TEST (StandaloneProgramFirstStart, OpensWithItsWholeFrameOnSmallScreens)
{
    for (const auto size : { juce::Point<int> (1366, 768), juce::Point<int> (1280, 720) })
    {
        tessel::test::isolateHome();   // no settings file: a first start
        const auto logs = freshLogFolder();
        SmallScreen screen (size.x, size.y, logs.getChildFile ("xvfb.log"));
        ASSERT_FALSE (screen.getName().empty()) << logs.getChildFile ("xvfb.log").loadFileAsString();
        WatchedDisplay display (screen.getName().c_str());
        ASSERT_NE (display.get(), nullptr);

        ChildProcess::Options options;
        options.environment.emplace_back ("DISPLAY", screen.getName());
        const auto log = logs.getChildFile ("program.log");
        auto app = startWithoutSound (log, {}, options);
        const auto window = display.waitForMappedWindow ("Zentrova3", app->processId());
        ASSERT_NE (window, 0u) << log.loadFileAsString();

        const auto area = display.userArea();
        const auto bounds = display.boundsOf (window);
        std::cout << "first start on " << area.getWidth() << "x" << area.getHeight() << ": window at ("
                  << bounds.getX() << ", " << bounds.getY() << "), " << bounds.getWidth() << "x" << bounds.getHeight()
                  << std::endl;
        EXPECT_TRUE (area.contains (bounds)) << bounds.toString() << " on " << area.toString();
        // Centred, as on a screen it fits.
        EXPECT_LE (std::abs (bounds.getCentreX() - area.getCentreX()), 1) << bounds.toString();
        EXPECT_LE (std::abs (bounds.getCentreY() - area.getCentreY()), 1) << bounds.toString();

        app->signal (SIGINT);
        const auto status = app->waitForExit (jackPatienceMs);
        ASSERT_TRUE (status.has_value());
        EXPECT_EQ (*status, 0) << log.loadFileAsString();
    }
}

TEST (StandaloneProgramFullDisk, QuittingSaysTheSettingsWereNotWrittenAndKeepsThePreviousFile)
{
    tessel::test::isolateHome();
    const auto logs = freshLogFolder();
    WatchedDisplay display;
    ASSERT_NE (display.get(), nullptr);

    // The settings of an earlier run; the disk then fills up. The program's own settings
    // at quit (its state, its window's place) are larger than the room left.
    juce::PropertiesFile earlier (tessel::standaloneSettingsOptions());
    earlier.setValue ("windowX", 123);
    earlier.setValue ("windowY", 45);
    ASSERT_TRUE (earlier.save());
    const auto file = earlier.getFile();
    const auto before = file.loadFileAsString();

    ChildProcess::Options fullDisk;
    fullDisk.fileSizeLimit = 1024;
    const auto log = logs.getChildFile ("program.log");
    auto app = startWithoutSound (log, {}, fullDisk);
    ASSERT_NE (display.waitForMappedWindow ("Zentrova3", app->processId()), 0u) << log.loadFileAsString();

    app->signal (SIGINT);
    const auto status = app->waitForExit (jackPatienceMs);
    ASSERT_TRUE (status.has_value()) << log.loadFileAsString();
    EXPECT_EQ (*status, 0) << log.loadFileAsString();

    const auto lines = juce::StringArray::fromLines (log.loadFileAsString());
    int saying = 0;
    for (const auto& line : lines)
        if (line.startsWith ("Zentrova3: could not write " + file.getFullPathName()))
            ++saying;
    EXPECT_EQ (saying, 1) << log.loadFileAsString();
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_TRUE (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty())
        << "a temporary file was left behind";
}

//==============================================================================
// The settings file found at start.

namespace
{
juce::File settingsFile()
{
    return tessel::standaloneSettingsOptions().getDefaultFile();
}

// The program, started on a settings file holding the text (a FIFO when it is empty) from
// a fresh home, with its window on the screen; null (after a failure) when no window came
// within a bound many times a start's own time.
struct StartedOnSettings
{
    explicit StartedOnSettings (const std::string& text)
    {
        tessel::test::isolateHome();
        file = settingsFile();
        const auto logs = freshLogFolder();
        if (display.get() == nullptr)
        {
            ADD_FAILURE() << "needs an X display";
            return;
        }
        const auto made = file.getParentDirectory().createDirectory().wasOk()
                          && (text.empty() ? tessel::test::makeFifo (file) : file.replaceWithData (text.data(), text.size()));
        if (! made)
        {
            ADD_FAILURE() << "the settings file could not be made";
            return;
        }

        log = logs.getChildFile ("program.log");
        app = startWithoutSound (log);
        if (display.waitForMappedWindow ("Zentrova3", app->processId(), app.get(), 45000) == 0)
        {
            ADD_FAILURE() << "the program did not start within 45 s\n" << log.loadFileAsString();
            app = nullptr;
        }
    }

    // Ctrl-C: the program ends cleanly.
    void quit()
    {
        app->signal (SIGINT);
        const auto status = app->waitForExit (jackPatienceMs);
        ASSERT_TRUE (status.has_value()) << log.loadFileAsString();
        EXPECT_EQ (*status, 0) << log.loadFileAsString();
    }

    WatchedDisplay display;
    juce::File file;   // the settings file, in the fresh home
    juce::File log;
    std::unique_ptr<ChildProcess> app;
};
}

// A settings file the program cannot read (50,000 nested elements, in the file or in the
// device setup's value; a FIFO in its place) ended the program at every start, or held it
// before any window showed, until the musician found and deleted the file. Now the file is
// moved aside whole, a line and an alert say where it went, and the program starts with
// its defaults, which it writes when it quits. The bound on the start is many times a
// start's own time.
TEST (StandaloneProgramSettingsFile, AFileItCannotReadIsMovedAsideAndTheProgramStarts)
{
    const std::string deep = tessel::test::nestedElements (50000);
    const struct
    {
        const char* name;
        std::string text;   // empty: a FIFO
    } cases[] = {
        { "deep file", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + deep + "</PROPERTIES>" },
        { "deep device setup", "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP>" + deep + "</DEVICESETUP></VALUE></PROPERTIES>" },
        { "fifo", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StartedOnSettings program (c.text);
        if (program.app == nullptr)
            continue;
        const auto& file = program.file;
        EXPECT_NE (program.display.waitForMappedWindow ("WARNING", program.app->processId(), program.app.get()), 0u)
            << "no alert said where the file went";
        const auto log = program.log.loadFileAsString();

        const auto aside = file.getSiblingFile ("Zentrova3 (refused).settings");
        EXPECT_TRUE (log.contains ("Zentrova3: the settings file " + file.getFullPathName() + " could not be read (")) << log;
        EXPECT_TRUE (log.contains ("it was moved to " + aside.getFullPathName())) << log;
        if (c.text.empty())
            EXPECT_TRUE (aside.exists());
        else
            EXPECT_EQ (aside.loadFileAsString().toStdString(), c.text);

        program.quit();
        juce::PropertiesFile written (tessel::standaloneSettingsOptions());
        EXPECT_TRUE (written.containsKey ("windowX")) << "the defaults were not written at the end";
    }
}

// Files the program can read, however odd, are read and left in place: the device setup
// as escaped text nested 50,000 deep (it opens the default devices), and 6 MB of references
// in one value (minutes passed before the window showed: every reference copied the value
// read so far). The window shows, within a bound many times a start's own time, and no
// alert is raised.
TEST (StandaloneProgramSettingsFile, OddFilesItCanReadStartTheProgramAtOnce)
{
    juce::String escapedDeep;
    for (int i = 0; i < 50000; ++i)
        escapedDeep << "&lt;a&gt;";
    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        { "escaped deep device setup", "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + escapedDeep + "\"/></PROPERTIES>" },
        { "references", "<PROPERTIES><VALUE name=\"notes\" val=\"" + juce::String::repeatedString ("&amp;", 1200000)
                            + "\"/><VALUE name=\"windowX\" val=\"40\"/></PROPERTIES>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StartedOnSettings program (c.text.toStdString());
        if (program.app == nullptr)
            continue;
        EXPECT_FALSE (program.log.loadFileAsString().contains ("could not be read")) << program.log.loadFileAsString();
        EXPECT_FALSE (program.file.getSiblingFile ("Zentrova3 (refused).settings").exists());
        program.quit();
    }
}
}
