// The plug-in's window in a real host on a laptop's screen: Ardour 7 (Debian's `ardour`)
// opens a session whose track plays the built plug-in with its editor shown, on a virtual
// screen of 1366 x 768. Ardour builds its window around the size the view reports (its own
// bar above the editor), never asking the editor's limits: the whole window has to lie on
// the screen, so the editor's resize corner can be reached.
//
// Ardour runs in a home of the test's own: the bundle copied into its VST3 folder and
// scanned (Ardour loads no plug-in it has not scanned), its dummy audio backend started
// by itself, the session made headless by `ardour7-lua` and saved with the plug-in's
// window open, as a musician leaves it. Every wait follows what it waits for (a process's
// end, a window mapped); the patience only ends a test that would otherwise hang.

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/support/VirtualDisplays.h"

namespace
{
using tessel::test::ChildProcess;

// The whole test takes 20 s on an idle machine and up to three and a half minutes at a load
// of 60 on 8 cores; this bound on each wait only ends a test that would otherwise hang.
constexpr int ardourPatienceMs = 600000;

const char* const trackName = "Synth";

// A session with one MIDI track playing the plug-in, made and saved without a GUI.
const char* const makeSession = R"lua(
local dir = os.getenv ("ZEN_SESSION_DIR")
local name = os.getenv ("ZEN_SESSION_NAME")
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_driver ("Normal Speed")
backend:set_device_name ("Silence")
backend:set_sample_rate (48000)
backend:set_buffer_size (1024)
AudioEngine:start (false)
Session = create_session (dir, name, 48000)
local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
    false, ARDOUR.PluginInfo (), nil, nil, 1, os.getenv ("ZEN_TRACK_NAME"), ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Zentrova3", ARDOUR.PluginType.VST3, "")
if plugin:isnil () then
    io.stderr:write ("no plug-in Zentrova3\n")
    os.exit (3)
end
tracks:front ():add_processor_by_index (plugin, 0, nil, true)
Session:save_state ("", false, false, false, false, false)
close_session ()
io.stderr:write ("session saved\n")
)lua";

// Ardour's settings: its dummy backend shown and started at once, so no setup dialog asks.
const char* const ardourConfig = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000"
               buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1"
               use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
)xml";

// Ardour's programs, started in the test's home for Ardour; each writes to a log of its own.
struct ArdourHome
{
    ArdourHome() : root (tessel::test::isolatedRoot().getChildFile ("ardour"))
    {
        for (const auto& [variable, folder] : { std::pair { "HOME", "" }, { "XDG_CONFIG_HOME", ".config" },
                                                { "XDG_DATA_HOME", ".local/share" }, { "XDG_CACHE_HOME", ".cache" } })
        {
            const auto path = root.getChildFile (folder);
            path.createDirectory();
            environment.emplace_back (variable, path.getFullPathName().toStdString());
        }
    }

    // Runs the program to its end; its exit status, or -1 when it had to be ended.
    int run (std::vector<std::string> arguments, const juce::String& logName, ChildProcess::Options options = {})
    {
        options.environment.insert (options.environment.end(), environment.begin(), environment.end());
        ChildProcess process (std::move (arguments), log (logName), options);
        const auto status = process.waitForExit (ardourPatienceMs);
        return status.value_or (-1);
    }

    juce::File log (const juce::String& name) const { return root.getChildFile (name + ".log"); }

    juce::File root;
    std::vector<std::pair<std::string, std::string>> environment;
};

// Within the window `top`, the mapped window that lies deepest, at least as large as the
// editor's smallest size: where the plug-in draws its editor.
Window editorWindowBelow (Display* display, Window top)
{
    Window found = 0;
    tessel::test::xpointer::findBelow (display, top, [&] (Window window)
    {
        XWindowAttributes attributes {};
        if (window != top && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
            && attributes.width >= 520 && attributes.height >= 262)
            found = window;
        return false;
    });
    return found;
}
}

TEST (ArdourOnASmallScreen, ThePluginWindowLiesOnTheScreen)
{
    ASSERT_TRUE (juce::File ("/usr/bin/ardour").existsAsFile() && juce::File ("/usr/bin/ardour7-lua").existsAsFile())
        << "Ardour 7 is not installed (scripts/setup --tests installs it)";
    ArdourHome home;

    // The bundle in the user's VST3 folder, older than the scan that follows (Ardour
    // scans again a plug-in that changed after its last scan).
    const auto bundle = home.root.getChildFile (".vst3/Zentrova3.vst3");
    ASSERT_TRUE (juce::File (ZEN_VST3_BUNDLE).copyDirectoryTo (bundle));
    const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    for (const auto& file : bundle.findChildFiles (juce::File::findFiles, true))
        file.setLastModificationTime (earlier);

    ChildProcess::Options libraries;
    libraries.environment.emplace_back ("LD_LIBRARY_PATH", "/usr/lib/ardour7");
    ASSERT_EQ (home.run ({ "/usr/lib/ardour7/ardour-vst3-scanner", bundle.getFullPathName().toStdString() }, "scan", libraries), 0)
        << home.log ("scan").loadFileAsString();
    ASSERT_TRUE (home.log ("scan").loadFileAsString().contains ("Found Plugin: Zentrova3")) << home.log ("scan").loadFileAsString();

    const auto config = home.root.getChildFile (".config/ardour7");
    ASSERT_TRUE (config.createDirectory().wasOk());
    ASSERT_TRUE (config.getChildFile ("config").replaceWithText (ardourConfig));
    ASSERT_TRUE (config.getChildFile (".a7").create().wasOk());   // not a first start: no welcome dialog

    // A session folder and its file share their name, so Ardour opens it from its folder.
    const auto sessionFolder = home.root.getChildFile ("sessions/laptop");
    const auto script = home.root.getChildFile ("session.lua");
    ASSERT_TRUE (script.replaceWithText (makeSession));
    ChildProcess::Options session;
    session.environment = { { "ZEN_SESSION_DIR", sessionFolder.getFullPathName().toStdString() },
                            { "ZEN_SESSION_NAME", "laptop" }, { "ZEN_TRACK_NAME", trackName } };
    ASSERT_EQ (home.run ({ "ardour7-lua", script.getFullPathName().toStdString() }, "session", session), 0)
        << home.log ("session").loadFileAsString();

    // Saved with the plug-in's window open: Ardour names it after the track and the
    // plug-in's processor, and shows it when the session opens.
    const auto sessionFile = sessionFolder.getChildFile ("laptop.ardour");
    const auto xml = juce::parseXML (sessionFile);
    ASSERT_NE (xml, nullptr) << sessionFile.getFullPathName();
    juce::String windowName;
    if (auto* routes = xml->getChildByName ("Routes"))
        for (auto* route : routes->getChildWithTagNameIterator ("Route"))
            if (route->getStringAttribute ("name") == trackName)
                for (auto* processor : route->getChildWithTagNameIterator ("Processor"))
                    if (processor->getStringAttribute ("type") == "vst3")
                        windowName = "P-" + route->getStringAttribute ("id") + "-" + processor->getStringAttribute ("id");
    ASSERT_TRUE (windowName.isNotEmpty()) << "the session has no track playing the plug-in";
    const auto text = sessionFile.loadFileAsString();
    ASSERT_TRUE (text.contains ("</Session>"));
    ASSERT_TRUE (sessionFile.replaceWithText (text.replace ("</Session>", "  <Extra><UI><Window name=\"" + windowName
                                                                          + "\" visible=\"1\" x-off=\"-1\" y-off=\"-1\" x-size=\"-1\" y-size=\"-1\" custom-ui=\"1\"/></UI></Extra>\n</Session>")));

    tessel::test::SmallScreen screen (1366, 768, home.log ("xvfb"));
    ASSERT_FALSE (screen.getName().empty()) << home.log ("xvfb").loadFileAsString();
    tessel::test::WatchedDisplay display (screen.getName().c_str());
    ASSERT_NE (display.get(), nullptr);

    ChildProcess::Options gui;
    gui.environment = home.environment;
    gui.environment.emplace_back ("DISPLAY", screen.getName());
    // No announcements (no network), no splash screen.
    ChildProcess ardour ({ "ardour", "-a", "-n", sessionFolder.getFullPathName().toStdString() }, home.log ("ardour"), gui);
    const auto title = juce::String (trackName) + ": Zentrova3 (by Tessel) [VST3]";
    const auto window = display.waitForMappedWindow (title.toRawUTF8(), ardour.processId(), &ardour, ardourPatienceMs);
    ASSERT_NE (window, 0u) << "Ardour showed no window \"" << title << "\":\n" << home.log ("ardour").loadFileAsString();

    // The plug-in's editor inside it.
    Window editor = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) ardourPatienceMs;
    while ((editor = editorWindowBelow (display.get(), window)) == 0 && juce::Time::getMillisecondCounter() < deadline
           && ardour.isRunning())
        juce::Thread::sleep (20);
    ASSERT_NE (editor, 0u) << "the plug-in showed no editor in Ardour's window:\n" << home.log ("ardour").loadFileAsString();
    XSync (display.get(), False);

    const auto area = display.userArea();
    const auto bounds = display.boundsOf (window);
    const auto view = display.boundsOf (editor);
    std::cout << "Ardour's plug-in window on " << area.getWidth() << "x" << area.getHeight() << ": " << bounds.getWidth() << "x"
              << bounds.getHeight() << " at (" << bounds.getX() << ", " << bounds.getY() << "), the editor " << view.getWidth()
              << "x" << view.getHeight() << std::endl;
    EXPECT_TRUE (area.contains (bounds)) << "the window " << bounds.toString() << " on " << area.toString();
    EXPECT_TRUE (area.contains (view)) << "the editor " << view.toString() << " on " << area.toString();

    ardour.signal (SIGTERM);
    EXPECT_TRUE (ardour.waitForExit (ardourPatienceMs).has_value()) << "Ardour did not quit";
}
