/*
 * Times Ardour's calls into the plug-in by writing a Lua script, running it in a separate Ardour
 * and reading that process's log. timeHostCalls sets the stage in a fixed order: a fresh home, the
 * factory bank, two program slots, the scanned bundle, then the script with its @...@ placeholders
 * filled in. One parameter's values, read from an instance in this process, tell the script when a
 * patch has arrived in Ardour's instances. runArdour polls the log for announced calls, figures
 * and the closing "measure-done"; the figures are then copied to standard output, also after a
 * failed run.
 */
#include "bench/measure/ArdourHost.h"

#include "bench/measure/MeasureHome.h"
#include "bench/measure/ProgramStart.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace tessel::measure
{
namespace
{
namespace ids = tessel::upb::ids;
using Clock = std::chrono::steady_clock;

const juce::File ardourLua { "/usr/bin/ardour7-lua" };
const juce::File ardourScanner { "/usr/lib/ardour7/ardour-vst3-scanner" };
// The initial patch goes into no slot; it is loaded for comparison, so that the watched parameter
// also differs from its value there.
const juce::String initialPatch { "First Light" }, firstSlotPatch { "Echo Pluck" }, thirdSlotPatch { "Acid Coil" };
// Used by two loops of the script: with 5 rounds a full run gives 1 first save, 5 saves and 5
// activations, 11 figures.
constexpr int rounds = 5;
// The scanner gets the shorter limit too. The failure texts spell both limits out in words, so a
// new number needs new wording.
constexpr double callPatienceSeconds = 60, runPatienceSeconds = 600;

int failRun (const juce::String& why)
{
    std::printf ("measure-failed: %s\n", why.toRawUTF8());
    std::fflush (stdout);
    return 1;
}

double secondsFrom (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

// Each timed call is announced ("measure-call: <what>") before it is made, so a call that
// never returns is seen from outside; its figure follows it ("measure: <what> <s> -1").
const char* const script = R"lua(
function print(...)
    local t = {}
    for i = 1, select("#", ...) do t[#t + 1] = tostring(select(i, ...)) end
    io.stderr:write(table.concat(t, " ") .. "\n")
end
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_sample_rate(48000)
backend:set_buffer_size(256)
assert(AudioEngine:start(false) == 0, "the audio engine did not start")

Session = create_session("@SESSION@", "zen", 48000)
assert(Session ~= nil, "no session")
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
    false, ARDOUR.PluginInfo(), nil, nil, @N@, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert(tracks:size() == @N@, "Ardour made " .. tracks:size() .. " tracks")
local keyboard = AudioEngine:get_port_by_name("x-virtual-keyboard")
local inserts = {}
for track in tracks:iter() do
    local plugin = ARDOUR.LuaAPI.new_plugin(Session, "Zentrova3", ARDOUR.PluginType.VST3, "")
    assert(not plugin:isnil(), "Ardour found no Zentrova3")
    track:add_processor_by_index(plugin, 0, nil, true)
    inserts[#inserts + 1] = plugin:to_insert()
    assert(keyboard:connect(track:name() .. "/midi_in 1") == 0, "no connection to the input of " .. track:name())
end
-- Ardour's list of each instance's programs, read as its mixer strip does when it shows the
-- plug-in: until then Ardour passes no MIDI program change on to it.
local programs = {}
for i, insert in ipairs(inserts) do
    local plug = insert:plugin(0)
    local uri = string.format("VST3-P:%s:%04d", plug:get_info().unique_id, 2)
    programs[i] = plug:preset_by_uri(uri)
    assert(programs[i].label == "@THIRD_NAME@", "Ardour lists " .. programs[i].label .. " as program 2")
end
local watched
for i = 0, inserts[1]:plugin(0):parameter_count() - 1 do
    if inserts[1]:plugin(0):parameter_label(i) == "@WATCHED@" then watched = i end
end
assert(watched, "Ardour lists no parameter @WATCHED@")

-- Waits (up to a minute) until Ardour shows every instance's parameter at the value.
local function everyInstanceAt(expected, why)
    for _, insert in ipairs(inserts) do
        local n = 0
        while math.abs(ARDOUR.LuaAPI.get_plugin_insert_param(insert, watched, true) - expected) >= 1e-4 do
            n = n + 1
            assert(n <= 1200, why)
            ARDOUR.LuaAPI.usleep(50000)
        end
    end
end
-- Program 0 into the tracks' inputs, as from a keyboard, then 20 ms.
local function programChange()
    local parser = ARDOUR.RawMidiParser()
    for _, b in ipairs({0xC0, 0}) do
        if parser:process_byte(b) then keyboard:to_asyncmidiport():write(parser:midi_buffer(), parser:buffer_size(), 0) end
    end
    ARDOUR.LuaAPI.usleep(20000)
end
local function programChangeLoaded()
    everyInstanceAt(@FIRST@, "the program change from the tracks' inputs loaded nothing")
end
-- Every track back to program 2, chosen from Ardour's list of the plug-in's programs.
local function otherPatch()
    for i, insert in ipairs(inserts) do
        assert(insert:plugin(0):load_preset(programs[i]), "Ardour's list did not load program 2")
    end
    everyInstanceAt(@THIRD@, "program 2 from Ardour's list loaded nothing")
end
-- The call alone, on Ardour's monotonic clock (microseconds).
local function timed(what, call)
    print("measure-call: " .. what .. "-x@N@")
    local start = ARDOUR.LuaAPI.monotonic_time()
    local result = call()
    print(string.format("measure: %s-x@N@ %.4f -1", what, (ARDOUR.LuaAPI.monotonic_time() - start) / 1e6))
    return result
end
local function save() return Session:save_state("", false, false, false, false, false) end

programChange()
assert(timed("host-first-save", save) == 0, "the first save failed")
programChangeLoaded()
for round = 1, @ROUNDS@ do
    otherPatch()
    programChange()
    assert(timed("host-save", save) == 0, "a save failed")
    programChangeLoaded()
end
-- A new buffer size deactivates and activates every instance again, one after the other,
-- before the call returns (an insert's own deactivate() does not reach the plug-in in 7.3).
-- The engine is stopped meanwhile: the dummy backend, running, takes the new size for its
-- next cycle before the engine has made its buffers that long, and a cycle then writes
-- past them (Ardour's heap corrupted, whatever the plug-ins).
local bufferSize = 256
for round = 1, @ROUNDS@ do
    otherPatch()
    programChange()
    bufferSize = bufferSize == 256 and 512 or 256
    assert(AudioEngine:stop(false) == 0, "the audio engine did not stop")
    assert(timed("host-activate", function() return backend:set_buffer_size(bufferSize) end) == 0,
        "the buffer size did not change")
    assert(AudioEngine:start(false) == 0, "the audio engine did not start again")
    programChangeLoaded()
end
close_session()
print("measure-done")
)lua";

// The parameter that tells the initial patch and the two slots' patches apart, as Ardour
// shows it (normalised), and its value with each slot's patch.
struct Watched
{
    // The script compares it for equality with Ardour's parameter labels, so it has to be the name
    // just as the host lists it.
    juce::String name;
    // Written into the script with nine decimals. The script accepts a difference below 1e-4,
    // while the patches lie more than 0.05 apart, so one patch's value cannot pass for the
    // other's.
    float first = 0.0f, third = 0.0f;
};

// Programs 0 and 2 get a factory patch each (the settings are written as the instance
// closes); the watched parameter is read from an instance that loads the patches.
std::optional<Watched> prepareInstrument (juce::String& failure)
{
    const auto factory = platform::productCommonDataFolder().getChildFile ("Patches");
    {
        // The inner block destroys this instance, and so gets the slots written, before the
        // reference instance is made.
        Zentrova3AudioProcessor session;
        const auto slots = session.patchManager.browserState->getChildWithName (ids::progChangeSlots);
        for (const auto& [program, name] : { std::pair { 0, firstSlotPatch }, std::pair { 2, thirdSlotPatch } })
        {
            // The child's index is the program number. A ValueTree is a handle to shared data, so
            // setting properties on this local copy changes the processor's own browser state; the
            // null argument means no undo manager records it.
            auto slot = slots.getChild (program);
            slot.setProperty (ids::assignedPatch, name, nullptr);
            slot.setProperty (ids::path, factory.getChildFile (name + ".xml").getFullPathName(), nullptr);
        }
    }

    Zentrova3AudioProcessor reference;
    // One list per patch in loading order: 0 the initial patch, 1 the one for program 0, 2 the one
    // for program 2. An index within a list means the same parameter in all three.
    std::vector<std::vector<float>> values;
    for (const auto& name : { initialPatch, firstSlotPatch, thirdSlotPatch })
    {
        reference.patchManager.loadPatch (factory.getChildFile (name + ".xml"));
        if (reference.patchManager.getCurrentPatchName() != name)
        {
            failure = "the factory patch " + name + " did not load";
            return std::nullopt;
        }
        values.emplace_back();
        for (auto* parameter : reference.getParameters())
            values.back().push_back (parameter->getValue());
    }
    const auto apart = [] (float a, float b) { return std::abs (a - b) > 0.05f; };
    const auto& parameters = reference.getParameters();
    // Takes the first automatable parameter whose three values differ pairwise, so that waiting
    // for one patch cannot be satisfied by another still being loaded. Values of 0.10, 0.50 and
    // 0.90 qualify; 0.10, 0.50 and 0.12 do not, as the first and last are just 0.02 apart.
    for (size_t i = 0; i < values[0].size(); ++i)
        if (parameters[(int) i]->isAutomatable() && apart (values[0][i], values[1][i]) && apart (values[0][i], values[2][i])
            && apart (values[1][i], values[2][i]))
            return Watched { parameters[(int) i]->getName (128), values[1][i], values[2][i] };
    failure = "no parameter tells the patches apart";
    return std::nullopt;
}

// Why Ardour or its scanner ended, on one line: Lua's error, else its last words.
juce::String lastWords (const juce::StringArray& lines)
{
    for (const auto& line : lines)
        if (line.startsWith ("Error: "))
            return line;
    juce::StringArray last;
    // At most the last three lines: of 10 lines those from index 7, of 2 lines both, because the
    // start is held at 0.
    for (int i = std::max (0, lines.size() - 3); i < lines.size(); ++i)
        last.add (lines[i]);
    return last.joinIntoString (" / ");
}

// The bundle in ~/.vst3, scanned by Ardour's scanner. Ardour trusts its scan while the
// module is not newer than the scan's record, which has whole seconds.
bool installBundle (const juce::File& bundle, const juce::File& home, juce::String& failure)
{
    const auto installed = home.getChildFile (".vst3/Zentrova3.vst3");
    // The factory bank's installation may have put a bundle here already; copying over it could
    // leave files of both.
    installed.deleteRecursively();
    if (! bundle.copyDirectoryTo (installed))
    {
        failure = "the bundle " + bundle.getFullPathName() + " could not be copied";
        return false;
    }
    // Dates each module a minute back, on a whole second: the integer division drops the
    // milliseconds, so 1,000,000,789 ms becomes 1,000,000 s, less 60 is 999,940 s, and 999,940,000
    // ms is set. The record of the scan that follows is then the newer of the two.
    for (const auto& module : installed.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so"))
        module.setLastModificationTime (juce::Time ((juce::Time::currentTimeMillis() / 1000 - 60) * 1000));

    const auto log = home.getChildFile ("vst3-scan.log");
    const auto pid = startProcess ({ ardourScanner.getFullPathName().toStdString(), installed.getFullPathName().toStdString() },
                                   log, -1, { { "LD_LIBRARY_PATH", "/usr/lib/ardour7" } });
    const auto status = waitForEnd (pid, (int) callPatienceSeconds * 1000);
    // No status means the scanner was still running after 60 x 1000 ms. An empty optional also
    // compares unequal to 0 below, so that case goes on to the failure text, which asks whether
    // there is a status, not what it is.
    if (! status)
        endProcess (pid);
    if (status == 0)
        return true;
    failure = "Ardour's scan of the plug-in " + juce::String (status ? "failed: " : "did not end within a minute: ")
              + lastWords (juce::StringArray::fromLines (log.loadFileAsString().trimEnd()));
    return false;
}

// Runs the script in a new Ardour; ends it when a timed call has not returned within a
// minute or the run has not ended within ten. The failure, or empty.
juce::String runArdour (const juce::File& scriptFile, const juce::File& log)
{
    const auto started = Clock::now();
    const auto pid = startProcess ({ ardourLua.getFullPathName().toStdString(), scriptFile.getFullPathName().toStdString() },
                                   log, -1, {});
    int pendingLine = -1;
    auto pendingSince = started;
    for (;;)
    {
        const auto status = waitForEnd (pid, 50);
        // Read after the wait, so that once Ardour has ended the log is complete, its last lines
        // included. The wait of up to 50 ms also sets the pace of the polling.
        const auto lines = juce::StringArray::fromLines (log.loadFileAsString());
        // Status 0 is not enough: the script prints "measure-done" as its last step, so without
        // that line it did not run to its end.
        if (status)
            return *status == 0 && lines.contains ("measure-done")
                       ? juce::String()
                       : "Ardour ended with status " + juce::String (*status) + " before the end: " + lastWords (lines);

        // Looks for a call announced but not yet followed by its figure. With an announcement at
        // index 4 and its figure at index 5, pending is 4 until the figure is written and -1
        // after. The index identifies the call, since the log only grows: the next announcement
        // has a higher one.
        int pending = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith ("measure-call: "))
                pending = i;
            else if (lines[i].startsWith ("measure: "))
                pending = -1;
        // Restarts the clock when another call becomes pending or the last one returned. It runs
        // from the poll that first saw the announcement, so it starts slightly after the call
        // itself.
        if (pending != pendingLine)
        {
            pendingLine = pending;
            pendingSince = Clock::now();
        }

        // Covers the timed calls alone. The waits for a patch between them have their own limit in
        // the script (1200 x 50 ms, a minute per instance), and the limit on the whole run below
        // catches what remains.
        if (pendingLine >= 0 && secondsFrom (pendingSince) > callPatienceSeconds)
        {
            endProcess (pid);
            return "a hang: " + lines[pendingLine].fromFirstOccurrenceOf (": ", false, false)
                   + " did not return within a minute, and Ardour was ended";
        }
        if (secondsFrom (started) > runPatienceSeconds)
        {
            endProcess (pid);
            return "Ardour did not end within ten minutes, and was ended: " + lastWords (lines);
        }
    }
}
}

int timeHostCalls (const juce::StringArray& arguments)
{
    // Text that is no number reads as 0 and is refused here as well. The third argument may be
    // left out, since a StringArray gives an empty string beyond its end.
    if (arguments.size() < 2 || arguments[0].getIntValue() < 1)
        return failRun ("host needs the number of instances and the bundle");
    if (! ardourLua.existsAsFile() || ! ardourScanner.existsAsFile())
        return failRun ("Ardour 7 is not installed (scripts/setup --tests installs it)");
    const auto instances = arguments[0].getIntValue();

    // Declared before the framework and so destroyed after it: JUCE has shut down by the time the
    // folder is deleted. It is entered before the framework starts, so that what follows sees the
    // new environment.
    Home home ("host");
    home.keep = arguments[2] == "keep";
    home.enter();
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::String failure;
    if (! installFactoryBank (juce::File (ZEN_SOURCE_DIR), juce::File (ZEN_BINARY_DIR), failure))
        return failRun (failure);
    // Needs the factory patches just installed, and has to finish before Ardour starts, whose
    // instances are to find the two slots filled. Whichever of the two steps fails leaves its
    // reason in the shared string.
    const auto watched = prepareInstrument (failure);
    if (! watched || ! installBundle (juce::File (arguments[1]), home.root, failure))
        return failRun (failure);

    // Its dummy backend plays without a sound card.
    const auto config = home.root.getChildFile (".config/ardour7/config");
    config.getParentDirectory().createDirectory();
    config.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour><Config>"
                            "<Option name=\"hide-dummy-backend\" value=\"0\"/></Config></Ardour>\n");

    const auto scriptFile = home.root.getChildFile ("session.lua");
    // The closing @ keeps the placeholders apart: replacing @THIRD@ does not touch @THIRD_NAME@.
    // The instance count is also part of each figure's name, as in "host-save-x4".
    scriptFile.replaceWithText (juce::String (script)
                                    .replace ("@SESSION@", home.root.getChildFile ("sessions/zen").getFullPathName())
                                    .replace ("@N@", juce::String (instances)).replace ("@ROUNDS@", juce::String (rounds))
                                    .replace ("@WATCHED@", watched->name).replace ("@THIRD_NAME@", thirdSlotPatch)
                                    .replace ("@FIRST@", juce::String (watched->first, 9))
                                    .replace ("@THIRD@", juce::String (watched->third, 9)));
    const auto log = home.root.getChildFile ("ardour.log");
    failure = runArdour (scriptFile, log);

    // The figures taken until then, a hang's included.
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith ("measure: "))
            std::printf ("%s\n", line.toRawUTF8());
    std::fflush (stdout);
    // The folder is named only when it is kept, as it is deleted on return otherwise.
    return failure.isEmpty() ? 0 : failRun (failure + (home.keep ? " (home " + home.root.getFullPathName() + ")" : ""));
}
}
