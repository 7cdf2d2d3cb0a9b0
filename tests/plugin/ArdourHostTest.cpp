// The built plug-in in a real DAW: Ardour 7 (Debian's), driven headless by its Lua session
// tool, on its dummy audio backend, as a musician uses it: an instrument track with
// Zentrova3, program changes sent into the track's MIDI input and chosen from the programs
// Ardour lists, an edit, the session saved, then reopened in a new Ardour.
//
// What the plug-in plays is read where the musician's work is kept: the instrument's state
// in the saved session file, and the parameters as Ardour shows them.
//
// Ardour 7.3 hands a VST3 instrument every MIDI program change as program 0, whatever its
// number (it reads the message's absent third byte), so the MIDI program change sent here is
// program 0; Ardour's own list of programs reaches every slot.

#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tests/plugin/ProgramSlots.h"
#include "tests/plugin/SavedInstrumentState.h"
#include "tests/support/FactoryData.h"
#include "tests/support/Programs.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace ids = tessel::upb::ids;

namespace
{
const juce::File ardourLua { "/usr/bin/ardour7-lua" };
const juce::File ardourScanner { "/usr/lib/ardour7/ardour-vst3-scanner" };

// Writes the script and runs it in a new Ardour; its lines on the error stream come back
// (Lua's own output is lost when Ardour ends abnormally).
tessel::test::ProgramRun runArdour (const juce::String& script)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("session.lua");
    file.replaceWithText (script);
    return tessel::test::runProgram (ardourLua, { file.getFullPathName() });
}

// The instrument's "STATE" as the saved session holds it: the plug-in's chunk, in base 64,
// holds the component's state, which holds the instrument's XML text.
std::unique_ptr<juce::XmlElement> savedInstrumentState (const juce::File& sessionFile)
{
    const auto session = juce::parseXML (sessionFile);
    if (session == nullptr)
        return nullptr;
    const juce::XmlElement* chunk = nullptr;
    std::function<void (const juce::XmlElement&)> find = [&] (const juce::XmlElement& element)
    {
        for (auto* child : element.getChildIterator())
        {
            if (child->hasTagName ("chunk") && chunk == nullptr)
                chunk = child;
            find (*child);
        }
    };
    find (*session);

    juce::MemoryOutputStream decoded;
    if (chunk == nullptr || ! juce::Base64::convertFromBase64 (decoded, chunk->getAllSubText().trim()))
        return nullptr;
    return tessel::test::instrumentStateIn (decoded.getMemoryBlock());
}

// What the script's lines say: "KEY value…" pairs, the first of each key.
juce::String said (const juce::String& output, const juce::String& key)
{
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (key + " "))
            return line.fromFirstOccurrenceOf (" ", false, false).trim();
    return {};
}

// Lua's text of a number, exact enough for a normalised value.
juce::String lua (double value) { return juce::String (value, 9); }

const char* const scriptStart = R"lua(
function print(...)
    local t = {}
    for i = 1, select("#", ...) do t[#t + 1] = tostring(select(i, ...)) end
    io.stderr:write(table.concat(t, " ") .. "\n")
end
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_sample_rate(48000)
backend:set_buffer_size(256)
assert(AudioEngine:start(false) == 0, "the audio engine did not start")

local function parameterIndex(plug, label)
    for i = 0, plug:parameter_count() - 1 do
        if plug:parameter_label(i) == label then return i end
    end
    error("Ardour lists no parameter " .. label)
end
local function value(insert, i)
    return ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, true)
end
-- Waits (up to a minute) until Ardour shows the parameter at the value.
local function waitFor(insert, i, expected)
    for n = 1, 1200 do
        if math.abs(value(insert, i) - expected) < 1e-4 then return true end
        ARDOUR.LuaAPI.usleep(50000)
    end
    return false
end
)lua";

// A new session with one MIDI track holding an instance: its watched parameter, its
// programs as Ardour lists them, and a keyboard on the track's input.
const char* const newSessionWithOneInstance = R"lua(
Session = create_session("@SESSION@", "zen", 48000)
assert(Session ~= nil, "no session")
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
    false, ARDOUR.PluginInfo(), nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
local plugin = ARDOUR.LuaAPI.new_plugin(Session, "Zentrova3", ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "Ardour found no Zentrova3")
track:add_processor_by_index(plugin, 0, nil, true)
local insert = plugin:to_insert()
local plug = insert:plugin(0)
local watched = parameterIndex(plug, "@WATCHED@")
-- The programs as Ardour's preset menu lists them.
local uid = plug:get_info().unique_id
local function program(n) return plug:preset_by_uri(string.format("VST3-P:%s:%04d", uid, n)) end
-- MIDI into the track's input, as from a keyboard.
local keyboard = AudioEngine:get_port_by_name("x-virtual-keyboard")
assert(keyboard:connect(track:name() .. "/midi_in 1") == 0, "no connection to the track's input")
local function send(bytes)
    local parser = ARDOUR.RawMidiParser()
    for _, b in ipairs(bytes) do
        if parser:process_byte(b) then keyboard:to_asyncmidiport():write(parser:midi_buffer(), parser:buffer_size(), 0) end
    end
end
)lua";
}

class ArdourHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (ardourLua.existsAsFile() && ardourScanner.existsAsFile())
            << "Ardour 7 is not installed (scripts/setup --tests installs it)";
        tessel::test::isolateHome();
        const auto factory = tessel::test::installFactoryPatches();

        // Programs 0 and 2 hold two factory patches (slots 1 and 3 of the browser).
        {
            auto session = std::make_unique<Zentrova3AudioProcessor>();
            tessel::test::assignProgramSlots (*session->patchManager.browserState, { { 0, factory.getChildFile (firstSlotPatch + ".xml") },
                                                                                   { 2, factory.getChildFile (thirdSlotPatch + ".xml") } });
        }   // the settings, slots included, are written as the session closes

        // One parameter that tells the three patches apart, as Ardour shows it (normalised).
        {
            auto reference = std::make_unique<Zentrova3AudioProcessor>();
            std::vector<std::vector<float>> values;
            for (const auto& name : { juce::String ("First Light"), firstSlotPatch, thirdSlotPatch })
            {
                reference->patchManager.loadPatch (factory.getChildFile (name + ".xml"));
                ASSERT_EQ (reference->patchManager.getCurrentPatchName(), name);
                values.emplace_back();
                for (auto* parameter : reference->getParameters())
                    values.back().push_back (parameter->getValue());
            }
            const auto& parameters = reference->getParameters();
            for (size_t i = 0; i < values[0].size() && watched.isEmpty(); ++i)
                if (parameters[(int) i]->isAutomatable() && parameters[(int) i]->getName (128) != edited && std::abs (values[0][i] - values[1][i]) > 0.05f
                    && std::abs (values[0][i] - values[2][i]) > 0.05f && std::abs (values[1][i] - values[2][i]) > 0.05f)
                {
                    watched = parameters[(int) i]->getName (128);
                    firstSlotValue = values[1][i];
                    thirdSlotValue = values[2][i];
                }
            ASSERT_TRUE (watched.isNotEmpty()) << "no parameter tells the patches apart";
        }

        // Ardour loads only a plug-in it has scanned; it trusts its scan while the module is
        // not newer than the scan's record, which has whole seconds.
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        const auto bundle = home.getChildFile (".vst3/Zentrova3.vst3");
        ASSERT_TRUE (bundle.getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File (ZEN_VST3_BUNDLE).copyDirectoryTo (bundle));
        for (const auto& module : bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so"))
        {
            const auto aWhileAgo = (juce::Time::currentTimeMillis() / 1000 - 60) * 1000;
            module.setLastModificationTime (juce::Time (aWhileAgo));
        }
        const auto scan = tessel::test::runProgram (juce::File ("/usr/bin/env"),
                                                    { "LD_LIBRARY_PATH=/usr/lib/ardour7", ardourScanner.getFullPathName(), bundle.getFullPathName() });
        ASSERT_EQ (scan.exitCode, 0) << scan.output;

        // Its dummy backend plays without a sound card.
        const auto config = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("ardour7/config");
        ASSERT_TRUE (config.getParentDirectory().createDirectory());
        config.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour><Config>"
                              "<Option name=\"hide-dummy-backend\" value=\"0\"/></Config></Ardour>\n");
        sessionFolder = home.getChildFile ("sessions/zen");
    }

    const juce::String firstSlotPatch { "Echo Pluck" }, thirdSlotPatch { "Acid Coil" };
    // The parameter the musician edits.
    const juce::String edited { "Filter Freq" };
    juce::String watched;
    float firstSlotValue = 0.0f, thirdSlotValue = 0.0f;
    juce::File sessionFolder;
};

// Programs reach the slots from the track's MIDI input and from Ardour's list of the
// plug-in's programs; the session saved after an edit reopens with the edit, although Ardour
// restores the program it last chose from its list when it reopens the session.
TEST_F (ArdourHost, ProgramChangesLoadTheSlotsAndAReopenedSessionKeepsTheEdit)
{
    constexpr double edit = 0.3125;

    // The script with the test's names and values in place of its placeholders.
    const auto fill = [&] (const juce::String& script)
    {
        return juce::String (scriptStart)
             + script.replace ("@SESSION@", sessionFolder.getFullPathName())
                   .replace ("@WATCHED@", watched).replace ("@EDITED@", edited)
                   .replace ("@FIRST@", lua (firstSlotValue)).replace ("@THIRD@", lua (thirdSlotValue)).replace ("@EDIT@", lua (edit));
    };

    const auto made = runArdour (fill (juce::String (newSessionWithOneInstance) + R"lua(
print("PROGRAM0", program(0).label)
print("PROGRAM2", program(2).label)
print("PROGRAM5", program(5).label)

send({0xC0, 0})
print("MIDI0", waitFor(insert, watched, @FIRST@))

-- Program 2 chosen from Ardour's list, then program 0 again from the keyboard.
print("LIST2", plug:load_preset(program(2)) and waitFor(insert, watched, @THIRD@))
send({0xC0, 0})
print("MIDI0AGAIN", waitFor(insert, watched, @FIRST@))

-- The musician's edit, then the session is saved.
local cutoff = parameterIndex(plug, "@EDITED@")
ARDOUR.LuaAPI.set_plugin_insert_param(insert, cutoff, @EDIT@)
print("EDIT", waitFor(insert, cutoff, @EDIT@))
Session:save_state("", false, false, false, false, false)
close_session()
print("SAVED")
)lua"));

    EXPECT_EQ (said (made.output, "PROGRAM0"), firstSlotPatch) << made.output;
    EXPECT_EQ (said (made.output, "PROGRAM2"), thirdSlotPatch);
    EXPECT_EQ (said (made.output, "PROGRAM5"), "Empty");
    EXPECT_EQ (said (made.output, "MIDI0"), "true") << "the program change from the track's input loaded nothing";
    EXPECT_EQ (said (made.output, "LIST2"), "true") << "program 2 from Ardour's list loaded nothing";
    EXPECT_EQ (said (made.output, "MIDI0AGAIN"), "true");
    EXPECT_EQ (said (made.output, "EDIT"), "true");
    ASSERT_TRUE (made.output.contains ("SAVED")) << made.output;

    const auto sessionFile = sessionFolder.getChildFile ("zen.ardour");
    EXPECT_EQ (tessel::test::patchNameIn (savedInstrumentState (sessionFile).get()), firstSlotPatch);

    // Reopened in a new Ardour, which chooses program 2 again from its list, then restores
    // the instrument's state. The edited patch plays on; a while of playing, then the
    // session is saved again.
    const auto reopened = runArdour (fill (R"lua(
Session = load_session("@SESSION@", "zen")
assert(Session ~= nil, "the session did not open")
local insert = Session:route_by_name("Synth"):nth_plugin(0):to_insert()
local plug = insert:plugin(0)
local watched, cutoff = parameterIndex(plug, "@WATCHED@"), parameterIndex(plug, "@EDITED@")
print("RESTORED", waitFor(insert, cutoff, @EDIT@))
for n = 1, 40 do
    if math.abs(value(insert, watched) - @FIRST@) > 1e-4 or math.abs(value(insert, cutoff) - @EDIT@) > 1e-4 then break end
    ARDOUR.LuaAPI.usleep(50000)
end
print("PLAYING", (value(insert, watched)), (value(insert, cutoff)))
Session:save_state("", false, false, false, false, false)
close_session()
print("SAVED")
)lua"));

    EXPECT_EQ (said (reopened.output, "RESTORED"), "true") << reopened.output;
    ASSERT_TRUE (reopened.output.contains ("SAVED")) << reopened.output;
    const auto playing = juce::StringArray::fromTokens (said (reopened.output, "PLAYING"), " ", "");
    ASSERT_EQ (playing.size(), 2) << reopened.output;
    EXPECT_NEAR (playing[0].getDoubleValue(), firstSlotValue, 1e-4) << "another patch plays after the reopening";
    EXPECT_NEAR (playing[1].getDoubleValue(), edit, 1e-4) << "the edit was lost";

    const auto state = savedInstrumentState (sessionFile);
    EXPECT_EQ (tessel::test::patchNameIn (state.get()), firstSlotPatch);
}

// A track plays one patch; a program change loads another and the session is saved 20 ms
// later, round after round (each round's save is a snapshot of its own). The change comes
// into the track's MIDI input in odd rounds, from Ardour's list of programs in even ones
// (there it has reached the plug-in before the save). Every save holds one patch whole: the
// values of the patch its state names, as the patch file gives them; after a change from
// the list, the patch that change loaded. And Ardour shows that patch. A save that comes
// before a load has ended waits for it, and nothing Ardour hands back to the plug-in around
// the save is older than what plays.
TEST_F (ArdourHost, ASaveRightAfterAProgramChangeHoldsOnePatchWhole)
{
    constexpr int rounds = 20;

    // The parameters as the two patches set them.
    std::map<juce::String, juce::ValueTree> patches;
    {
        auto reference = std::make_unique<Zentrova3AudioProcessor>();
        for (const auto& name : { firstSlotPatch, thirdSlotPatch })
        {
            reference->patchManager.loadPatch (tessel::platform::productCommonDataFolder().getChildFile ("Patches").getChildFile (name + ".xml"));
            ASSERT_EQ (reference->patchManager.getCurrentPatchName(), name);
            patches[name] = reference->parameters.copyState();
        }
    }

    const auto script = (juce::String (scriptStart) + newSessionWithOneInstance + R"lua(
for n = 1, @ROUNDS@ do
    -- The track plays the other patch (program 2, from Ardour's list), then the change.
    print("START" .. n, plug:load_preset(program(2)) and waitFor(insert, watched, @THIRD@))
    if n % 2 == 1 then send({0xC0, 0}) else plug:load_preset(program(0)) end
    ARDOUR.LuaAPI.usleep(20000)
    Session:save_state("round" .. n, false, false, false, false, false)
    print("SHOWN" .. n, waitFor(insert, watched, @FIRST@))
end
close_session()
print("SAVED")
)lua").replace ("@SESSION@", sessionFolder.getFullPathName()).replace ("@WATCHED@", watched)
                                .replace ("@FIRST@", lua (firstSlotValue)).replace ("@THIRD@", lua (thirdSlotValue))
                                .replace ("@ROUNDS@", juce::String (rounds));
    const auto run = runArdour (script);
    ASSERT_TRUE (run.output.contains ("SAVED")) << run.output;

    for (int n = 1; n <= rounds; ++n)
    {
        SCOPED_TRACE ("round " + juce::String (n) + (n % 2 == 1 ? " (MIDI)" : " (Ardour's list)"));
        ASSERT_EQ (said (run.output, "START" + juce::String (n)), "true") << "program 2 from Ardour's list loaded nothing";
        EXPECT_EQ (said (run.output, "SHOWN" + juce::String (n)), "true") << "Ardour shows another patch than the one that plays";

        const auto state = savedInstrumentState (sessionFolder.getChildFile ("round" + juce::String (n) + ".ardour"));
        ASSERT_NE (state, nullptr);
        const auto name = tessel::test::patchNameIn (state.get());
        if (n % 2 == 0)
        {
            EXPECT_EQ (name, firstSlotPatch) << "the save holds the patch from before the change";
        }
        ASSERT_TRUE (patches.count (name) > 0) << name;
        const auto* saved = state->getChildByName (ids::parameterData);
        ASSERT_NE (saved, nullptr);

        juce::StringArray other;
        for (const auto& parameter : patches[name])
        {
            const auto id = parameter[ids::id].toString();
            const auto* value = saved->getChildByAttribute (ids::id.toString(), id);
            const double expected = parameter[ids::value];
            if (value == nullptr || std::abs (value->getDoubleAttribute (ids::value.toString()) - expected) > 1e-6 * juce::jmax (1.0, std::abs (expected)))
                other.add (id);
        }
        EXPECT_TRUE (other.isEmpty()) << "values of another patch saved under the name " << name << ": " << other.joinIntoString (", ");
    }
}
