#pragma once

// Ardour 7 (Debian's `ardour`) with its windows on a virtual screen of the test's own,
// playing the built plug-in. Ardour runs in a home of the test's own: the bundle copied into
// its VST3 folder and scanned (Ardour loads no plug-in it has not scanned), its dummy audio
// backend started by itself, a session of MIDI tracks each playing the plug-in made headless
// by `ardour7-lua` and saved with the first track's plug-in window open, as a musician
// leaves it. Every wait follows what it waits for (a process's end, a window mapped); the
// patience only ends a test that would otherwise hang.
//
// Include it last: the X11 headers define macros that other headers must not see.

#include "tests/support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/VirtualDisplays.h"

namespace tessel::test::ardour
{
// A test with Ardour's windows takes 20 s on an idle machine and up to three and a half
// minutes at a load of 60 on 8 cores; this bound on each wait only ends a test that would
// otherwise hang.
inline constexpr int patienceMs = 600000;

inline bool isInstalled()
{
    return juce::File ("/usr/bin/ardour").existsAsFile() && juce::File ("/usr/bin/ardour7-lua").existsAsFile();
}

// The session's tracks are named after this, numbered from 1.
inline const juce::String trackName { "Synth" };

// Ardour's programs, started in the test's home for Ardour; each writes to a log of its own.
struct Home
{
    // A fresh one for each test of a process: Ardour's scanner skips a plug-in that its cache
    // in the home already holds, and then does not report it found.
    Home() : root (tessel::test::isolatedRoot().getNonexistentChildFile ("ardour", ""))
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
        const auto status = process.waitForExit (patienceMs);
        return status.value_or (-1);
    }

    juce::File log (const juce::String& name) const { return root.getChildFile (name + ".log"); }

    // The bundle in the user's VST3 folder, scanned, and Ardour's settings; what failed, or
    // nothing.
    juce::String installPlugin()
    {
        // Older than the scan that follows: Ardour scans again a plug-in that changed after
        // its last scan.
        const auto bundle = root.getChildFile (".vst3/Zentrova3.vst3");
        if (! juce::File (ZEN_VST3_BUNDLE).copyDirectoryTo (bundle))
            return "the bundle was not copied";
        const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
        for (const auto& file : bundle.findChildFiles (juce::File::findFiles, true))
            file.setLastModificationTime (earlier);

        ChildProcess::Options libraries;
        libraries.environment.emplace_back ("LD_LIBRARY_PATH", "/usr/lib/ardour7");
        if (run ({ "/usr/lib/ardour7/ardour-vst3-scanner", bundle.getFullPathName().toStdString() }, "scan", libraries) != 0
            || ! log ("scan").loadFileAsString().contains ("Found Plugin: Zentrova3"))
            return "the scan failed:\n" + log ("scan").loadFileAsString();

        const auto config = root.getChildFile (".config/ardour7");
        if (! config.createDirectory().wasOk() || ! config.getChildFile ("config").replaceWithText (configText)
            || ! config.getChildFile (".a7").create().wasOk())   // not a first start: no welcome dialog
            return "Ardour's settings were not written";
        return {};
    }

    // A session of the tracks, saved with the plug-in's windows of the first `shown` tracks
    // open, in a folder that shares the session's name (Ardour opens it from its folder);
    // what failed, or nothing.
    juce::String makeSession (const juce::File& folder, int tracks, int shown = 1)
    {
        const auto script = root.getChildFile ("session.lua");
        if (! script.replaceWithText (sessionScript))
            return "the script was not written";
        ChildProcess::Options session;
        session.environment = { { "ZEN_SESSION_DIR", folder.getFullPathName().toStdString() },
                                { "ZEN_SESSION_NAME", folder.getFileName().toStdString() },
                                { "ZEN_TRACK_NAME", trackName.toStdString() }, { "ZEN_TRACKS", std::to_string (tracks) } };
        if (run ({ "ardour7-lua", script.getFullPathName().toStdString() }, "session", session) != 0)
            return "the session was not made:\n" + log ("session").loadFileAsString();

        // Ardour names the plug-in's window after the track and the plug-in's processor, and
        // shows it when the session opens.
        const auto file = folder.getChildFile (folder.getFileName() + ".ardour");
        const auto xml = juce::parseXML (file);
        if (xml == nullptr)
            return "no session file " + file.getFullPathName();
        juce::String windows;
        int found = 0;
        for (int track = 1; track <= shown; ++track)
            if (auto* routes = xml->getChildByName ("Routes"))
                for (auto* route : routes->getChildWithTagNameIterator ("Route"))
                    if (route->getStringAttribute ("name") == trackName + juce::String (track))
                        for (auto* processor : route->getChildWithTagNameIterator ("Processor"))
                            if (processor->getStringAttribute ("type") == "vst3")
                            {
                                windows << "<Window name=\"P-" << route->getStringAttribute ("id") << "-" << processor->getStringAttribute ("id")
                                        << "\" visible=\"1\" x-off=\"-1\" y-off=\"-1\" x-size=\"-1\" y-size=\"-1\" custom-ui=\"1\"/>";
                                ++found;
                            }
        const auto text = file.loadFileAsString();
        if (found != shown || ! text.contains ("</Session>"))
            return "the session has no track playing the plug-in";
        if (! file.replaceWithText (text.replace ("</Session>", "  <Extra><UI>" + windows + "</UI></Extra>\n</Session>")))
            return "the session file was not written";
        return {};
    }

    // The title of a track's plug-in window (the first track's by default).
    static juce::String pluginWindowTitle (int track = 1) { return trackName + juce::String (track) + ": Zentrova3 (by Tessel) [VST3]"; }

    juce::File root;
    std::vector<std::pair<std::string, std::string>> environment;

private:
    // Ardour's settings: its dummy backend shown and started at once, so no setup dialog asks.
    static constexpr const char* configText = R"xml(<?xml version="1.0" encoding="UTF-8"?>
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

    // Made and saved without a GUI.
    static constexpr const char* sessionScript = R"lua(
local dir = os.getenv ("ZEN_SESSION_DIR")
local name = os.getenv ("ZEN_SESSION_NAME")
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_driver ("Normal Speed")
backend:set_device_name ("Silence")
backend:set_sample_rate (48000)
backend:set_buffer_size (1024)
AudioEngine:start (false)
Session = create_session (dir, name, 48000)
for n = 1, tonumber (os.getenv ("ZEN_TRACKS")) do
    local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
        false, ARDOUR.PluginInfo (), nil, nil, 1, os.getenv ("ZEN_TRACK_NAME") .. n, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
    local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Zentrova3", ARDOUR.PluginType.VST3, "")
    if plugin:isnil () then
        io.stderr:write ("no plug-in Zentrova3\n")
        os.exit (3)
    end
    tracks:front ():add_processor_by_index (plugin, 0, nil, true)
end
Session:save_state ("", false, false, false, false, false)
close_session ()
io.stderr:write ("session saved\n")
)lua";
};

// Within the window `top`, the mapped window that lies deepest, at least as large as the
// editor's smallest size: where the plug-in draws its editor.
inline Window editorWindowBelow (Display* display, Window top)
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
