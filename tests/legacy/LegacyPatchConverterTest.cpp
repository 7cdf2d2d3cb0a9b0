// Converting second-version patch files into current patch trees, over files written by
// the fixture writer: what carries over, what is rebuilt between the versions, and what
// does not convert.

#include "engine/tables/TableIdentifiers.h"
#include "engine/tables/TableSet.h"
#include "engine/tables/KeySources.h"
#include "legacy/LegacyPatchConverter.h"
#include "model/parameters/LogParameters.h"
#include "testkit/ParameterLayoutHost.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "tests/support/TestEnvironment.h"
#include "testkit/LegacyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace tessel::legacyfixtures;

namespace
{
    // Gives the converter live parameters to work against without building the whole instrument.
    // Tests also read ranges, defaults and unit conversions from these same parameters.
    struct ConverterHost : tessel::BareAudioProcessor
    {
        // Members are built in the order they are declared: the parameters take the undo manager's
        // address and the converter takes the parameters, so these three must stay in this
        // sequence. Destruction runs the other way round, so neither of the later two outlives
        // what it was given.
        juce::UndoManager undoManager;
        Zen_ValueTreeState parameters { *this, &undoManager, "parameter_data" };
        LegacyPatchConverter converter { parameters };
    };

    // Every test converts through one converter, as an import job does: the old
    // parameters it keeps between files must not leak from one file into the next.
    std::unique_ptr<ConverterHost> host;
}

namespace
{
// The helpers form a chain: write() puts bytes into a file, convert() wraps an old patch and hands
// the file's path to the shared converter, and param(), value() and position() read the tree that
// comes back. Use value() where the expected number is in the range's own units, and position()
// where it has to pass through a parameter's curve or be compared with a default.
class LegacyPatchConverterTest : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the first test of the suite and the matching teardown once
    // after the last, so one converter serves all of them. The helpers use host without a check
    // and are valid only between the two calls.
    static void SetUpTestSuite() { host = std::make_unique<ConverterHost>(); }
    static void TearDownTestSuite() { host.reset(); }

    static juce::File folder() { return tessel::test::isolatedRoot().getChildFile ("legacy-converter"); }

    static juce::File write (const Bytes& bytes, const std::string& fileName = {})
    {
        // The counter is static, so unnamed files become Patch1.fxp, Patch2.fxp and so on across
        // the whole suite, and one test does not reuse another's unnamed file. Pass a name when
        // the extension or the file's own name matters to the test.
        static int counter = 0;
        const auto file = folder().getChildFile (fileName.empty() ? "Patch" + std::to_string (++counter) + ".fxp" : fileName);
        // EXPECT rather than ASSERT, because an ASSERT can only return from a function without a
        // result. A failed write is therefore reported, and the path is still returned and used.
        EXPECT_TRUE (writeFile (file, bytes));
        return file;
    }

    static juce::ValueTree convert (const PatchXml& p, const std::string& fileName = {})
    {
        // Goes through a real file because the converter takes a path. A file that does not
        // convert comes back as an invalid tree, so callers check isValid() before they read from
        // it.
        return host->converter.convert (write (fxpWithChunk ({ {}, compressedPatch (p) }), fileName).getFullPathName());
    }

    // The full old patch with some parameters changed (an empty text removes one).
    static juce::ValueTree convertFullWith (const std::vector<std::pair<std::string, std::string>>& changes)
    {
        auto p = fullVersion2Patch();
        // Changes are applied in list order on a fresh copy of the full patch, so what one call
        // changes is not carried into the next.
        for (const auto& [identifier, text] : changes)
            p = withParameter (p, identifier, text);
        return convert (p);
    }

    static juce::ValueTree param (const juce::ValueTree& patch, const char* identifier)
    {
        // Lookups on an invalid ValueTree give another invalid tree, so a missing "parameter_data"
        // or identifier ends in an invalid result here rather than a crash.
        return patch.getChildWithName ("parameter_data").getChildWithProperty ("id", identifier);
    }

    static double value (const juce::ValueTree& patch, const char* identifier)
    {
        const auto child = param (patch, identifier);
        // A missing child would read as 0.0 in the return below. This check keeps a case that
        // expects 0 from passing merely because the parameter is absent.
        EXPECT_TRUE (child.isValid()) << identifier;
        return double (child["value"]);
    }

    static juce::RangedAudioParameter& current (const char* identifier)
    {
        // The identifier must name a parameter of the host, as the pointer is dereferenced
        // directly. The result is the live parameter: use it for its range, default and
        // conversions, and do not set it, since later tests share it.
        return *dynamic_cast<juce::RangedAudioParameter*> (host->parameters.getParameter (identifier));
    }

    // Changes to the full old patch and the values they convert to, in the parameters'
    // own units.
    struct ChangeCase
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> changes;
        // The keys are pointers, so the map orders and compares them by address, not by text. That
        // is enough for walking through the entries, but a find() with an equal text from
        // elsewhere could miss.
        std::map<const char*, double> expected;
    };

    static void expectConversions (const std::vector<ChangeCase>& cases)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Each case starts again from the full patch but uses the same converter, so a value
            // left behind by the case before it can show up as a wrong result here.
            const auto patch = convertFullWith (c.changes);
            // On failure this leaves the helper, so the remaining cases are not run. The trace
            // names the case that stopped it.
            ASSERT_TRUE (patch.isValid());
            for (const auto& [identifier, expected] : c.expected)
                EXPECT_NEAR (value (patch, identifier), expected, 1e-4) << identifier;
        }
    }

    // The position 0..1 that a stored value loads as.
    static float position (const juce::ValueTree& patch, const char* identifier)
    {
        // The stored value is in the units of the parameter's range, which for a curved parameter
        // need not be the unit shown to the user. FilterFreq, for instance, is turned into a
        // position here and then through convertToPlain() into 2400.
        return current (identifier).getNormalisableRange().convertTo0to1 (float (value (patch, identifier)));
    }
};
}

TEST_F (LegacyPatchConverterTest, WholePatchConvertsIntoALoadablePatch)
{
    // Taken before the conversion for two uses: as the list of identifiers the result must
    // contain, and as the reference that shows at the end whether converting touched the live
    // parameters.
    const auto before = host->parameters.copyState();
    const auto patch = convert (fullVersion2Patch());
    ASSERT_TRUE (patch.isValid());

    juce::StringArray children;
    for (const auto& child : patch)
        children.add (child.getType().toString());
    // The order is checked as well as the names. This patch carries no chords; when there are
    // some, they take the place before "wavetable_data".
    EXPECT_EQ (children.joinIntoString (","), "metadata,parameter_data,macro_data,wavetable_data");

    const auto metadata = patch.getChildWithName ("metadata");
    EXPECT_EQ (metadata["name"].toString(), "Old Warm Pad");
    EXPECT_EQ (metadata["version"].toString(), "2.3.612");
    EXPECT_EQ (metadata["collection"].toString(), "User");
    EXPECT_EQ (metadata["instrument"].toString(), "Zentrova3");
    EXPECT_EQ (patch.getChildWithName ("macro_data").getNumChildren(), 4);

    // One value per current parameter, each a legal value of its range.
    const auto data = patch.getChildWithName ("parameter_data");
    // The equal count works together with the loop below: the loop finds each current identifier
    // in the result, and the count rules out additional entries.
    EXPECT_EQ (data.getNumChildren(), before.getNumChildren());
    for (const auto& child : before)
    {
        const auto identifier = child["id"].toString();
        SCOPED_TRACE (identifier);
        const auto converted = data.getChildWithProperty ("id", identifier);
        ASSERT_TRUE (converted.isValid());
        const auto& range = current (identifier.toRawUTF8()).getNormalisableRange();
        const float v = float (double (converted["value"]));
        EXPECT_GE (v, range.start);
        EXPECT_LE (v, range.end);
        // Compared exactly, so the value must already sit on a step of its range and not just
        // between its ends. It is narrowed to float first because the range calculates in float.
        EXPECT_EQ (range.snapToLegalValue (v), v);
    }

    // Carried by identifier as positions of the old ranges.
    EXPECT_NEAR (dynamic_cast<LogFloatParameter&> (current ("FilterFreq")).convertToPlain (position (patch, "FilterFreq")), 2400.0, 1.0);
    EXPECT_EQ (value (patch, "Function"), 3.0);    // "Poly 8"
    EXPECT_NEAR (value (patch, "AmpSustain"), 80.0, 1e-4);
    EXPECT_EQ (value (patch, "OscMix"), 40.0);
    EXPECT_EQ (value (patch, "FilterEnvSource"), 1.0);
    // What the second version did not have keeps the current default.
    EXPECT_FLOAT_EQ (position (patch, "ReverbSize"), current ("ReverbSize").getDefaultValue());
    // getDefaultValue() gives a position from 0 to 1, so the stored value has to be turned into a
    // position before the two can be compared.
    EXPECT_FLOAT_EQ (position (patch, "macro3"), current ("macro3").getDefaultValue());

    // The four tables are accepted as they stand.
    tessel::TableSet tables;
    EXPECT_TRUE (tables.applyWavetableData (patch.getChildWithName ("wavetable_data")));

    // The live parameters were only read.
    EXPECT_TRUE (host->parameters.copyState().isEquivalentTo (before));
}

TEST_F (LegacyPatchConverterTest, NameComesFromTheFileWhenThePatchHasNone)
{
    auto p = fullVersion2Patch();
    p.name = "";
    p.version = "";
    // Only the last extension is cut off, so the dots inside "Lead.From.2009.fxp" stay in the
    // name. An empty version has no such substitute and stays empty.
    const auto patch = convert (p, "Lead.From.2009.fxp");
    ASSERT_TRUE (patch.isValid());
    const auto metadata = patch.getChildWithName ("metadata");
    EXPECT_EQ (metadata["name"].toString(), "Lead.From.2009");
    EXPECT_EQ (metadata["version"].toString(), "");
    EXPECT_EQ (metadata["collection"].toString(), "User");

    // The same through a property list.
    const auto aupreset = write (bytesOf (auPresetText (auPresetEntries (base64 (compressedPatch (p), 60)))), "Pad Two.aupreset");
    // Calls the converter directly, because the convert() helper would wrap the patch in an ".fxp"
    // file and the property-list path would not be exercised.
    const auto fromPlist = host->converter.convert (aupreset.getFullPathName());
    ASSERT_TRUE (fromPlist.isValid());
    EXPECT_EQ (fromPlist.getChildWithName ("metadata")["name"].toString(), "Pad Two");
}

TEST_F (LegacyPatchConverterTest, FilesThatDoNotConvert)
{
    // This same chunk converts when it sits in a program file, so the bank case fails because of
    // its container and not its contents. Likewise the case without zlib holds XML that converts
    // once it is compressed.
    const auto chunk = compressedPatch (fullVersion2Patch());
    const std::vector<std::pair<const char*, juce::String>> cases {
        { "first-version program", write (fxpVersion1 ({})).getFullPathName() },
        { "second-version bank", write (fxbWithChunk ({ {}, chunk }), "Bank.fxb").getFullPathName() },
        { "chunk that is not zlib", write (fxpWithChunk ({ {}, bytesOf (patchXmlText (fullVersion2Patch())) })).getFullPathName() },
        { "XML without zentrova", write (fxpWithChunk ({ {}, zlibCompressed ("<other><patch/></other>") })).getFullPathName() },
        { "XML cut short", write (fxpWithChunk ({ {}, zlibCompressed ("<zentrova version=\"2.3.612\"><patch") })).getFullPathName() },
        { "current patch file", write (bytesOf ("<patch><metadata/></patch>"), "Current.xml").getFullPathName() },
        { "missing file", folder().getChildFile ("missing.fxp").getFullPathName() },
        { "folder", folder().getFullPathName() },
        { "empty path", {} },
    };

    for (const auto& [what, path] : cases)
        EXPECT_FALSE (host->converter.convert (path).isValid()) << what;
}

TEST_F (LegacyPatchConverterTest, ChordsComeAlong)
{
    auto p = fullVersion2Patch();
    p.chords = "    <chords><key note=\"60\" velocity=\"100\" aftertouch=\"0\"/><key note=\"64\" velocity=\"90\" aftertouch=\"0\"/></chords>\n";
    // Chords and switch are separate parts of the old patch: the notes travel as a subtree of
    // their own, while "ChordMemory" is an ordinary parameter that must arrive as 1.
    const auto patch = convert (withParameter (p, "ChordMemory", "On"));
    ASSERT_TRUE (patch.isValid());

    const auto chords = patch.getChildWithName ("chords");
    ASSERT_TRUE (chords.isValid());
    EXPECT_EQ (patch.indexOf (chords), 3);   // after "macro_data", before "wavetable_data"
    ASSERT_EQ (chords.getNumChildren(), 2);
    EXPECT_EQ (chords.getChild (1)["note"].toString(), "64");
    EXPECT_EQ (value (patch, "ChordMemory"), 1.0);
}

// A route and a controller that meet on one slot are added, 20 + 40 = 60, and capped at the
// maximum, so 100 + 100 stays 100. Two controllers on one slot are not added: 50 followed by -50
// gives -50, not 0.
TEST_F (LegacyPatchConverterTest, ModulationControllersBecomeSourceAmounts)
{
    // The full patch routes Velocity to Filter Freq at 30 % (controller 1), Aftertouch to
    // Drive at 0 (controller 2), and the mod wheel to the filter (20 %) and the pitch
    // (0.5 semitones); the aux route (Aftertouch, 0) sits at the centre.
    const std::vector<ChangeCase> cases {
        { "the full patch",
          {},
          { { "VelocityFilterFreqAmount", 30.0 }, { "AftertouchDriveAmount", 0.0 }, { "ModWheelFilterAmount", 20.0 },
            { "ModWheelPitchAmount", 0.5 }, { "AftertouchAuxAmount", 0.0 } } },
        // Position 0.75 in -1..1 of the Q amount.
        { "controller 1 Expression to Filter Q at 50 %",
          { { "Controller1Source", "Expression" }, { "Controller1Dest", "Filter Q" }, { "Controller1Amount", "50" } },
          { { "ExpressionFilterQAmount", 0.5 } } },
        // 1 + 1 from the route and the controller: the sum is capped at the maximum.
        { "route and controller on the same slot beyond the maximum",
          { { "FilterController", "Aftertouch" }, { "ModToFilter", "100" }, { "Controller1Source", "Aftertouch" },
            { "Controller1Dest", "Filter Amnt" }, { "Controller1Amount", "100" } },
          { { "AftertouchFilterAmount", 100.0 } } },
        { "route and controller add up",
          { { "FilterController", "Expression" }, { "ModToFilter", "20" }, { "Controller1Source", "Expression" },
            { "Controller1Dest", "Filter Amnt" }, { "Controller1Amount", "40" } },
          { { "ExpressionFilterAmount", 60.0 } } },
        { "a controller where no route meets it keeps its amount",
          { { "Controller1Source", "Expression" }, { "Controller1Dest", "Filter Amnt" }, { "Controller1Amount", "40" } },
          { { "ExpressionFilterAmount", 40.0 }, { "ModWheelFilterAmount", 20.0 } } },
        { "controller 2 wins over controller 1 on the same slot",
          { { "Controller1Source", "Mod Wheel" }, { "Controller1Dest", "Drive" }, { "Controller1Amount", "50" },
            { "Controller2Source", "Mod Wheel" }, { "Controller2Dest", "Drive" }, { "Controller2Amount", "-50" } },
          { { "ModWheelDriveAmount", -50.0 } } },
        // A route at its minimum gives 0, which is never written: the default stays.
        { "route at its minimum",
          { { "PitchController", "Aftertouch" }, { "ModToPitch", "-7" } },
          { { "AftertouchPitchAmount", 0.0 } } },
    };

    expectConversions (cases);
}

TEST_F (LegacyPatchConverterTest, OldControllerAmountBeforeFormat392)
{
    // Those versions stored controller 1's amount a hundred times too large.
    auto p = withParameter (fullVersion2Patch(), "Controller1Amount", "5000");
    // Source and destination move to a slot that the full patch's mod wheel routes, filter and
    // pitch, do not use, so the result holds the controller's amount alone.
    p = withParameter (withParameter (p, "Controller1Source", "Mod Wheel"), "Controller1Dest", "Filter Sep");
    // The version decides how the amount is read. 391 lies just below the limit, so 5000 counts as
    // 50 %; the full patch's own 2.3.612 lies above it and would not get this division.
    p.version = "2.1.391";
    EXPECT_NEAR (value (convert (p), "ModWheelFilterSepAmount"), 12.0, 1e-4);   // 50 % of 24 semitones
}

TEST_F (LegacyPatchConverterTest, LfoWaveformsSyncAndRates)
{
    struct Case
    {
        const char* sync;
        const char* rate;
        double syncChoice;       // Free, Lock, ENV Rate Clock, Midi
        bool retrigger;
        // A suffix such as "3 br" spreads the stored count over that many bars: 12 / 3 = 4 cycles
        // per bar, and a count of 1 over three bars gives 1/3.
        float cyclesPerBar;      // under Midi sync; 0: not checked
    };

    const std::vector<Case> cases {
        { "Free", "5.000f", 0, false, 0 },      { "Free-RT", "5.000f", 0, true, 0 },
        { "Lock", "5.000f", 1, false, 0 },      { "Lock-RT", "5.000f", 1, true, 0 },
        { "Clock", "12i", 2, false, 0 },        { "Clock-RT", "12i", 2, true, 0 },
        { "Midi", "12i", 3, false, 12 },        { "Midi-RT", "12i", 3, true, 12 },
        { "Midi-RT 2 br", "12i", 3, true, 6 },  { "Midi-RT 3 br", "12i", 3, true, 4 },
        { "Midi-RT 4 br", "12i", 3, true, 3 },  { "Midi-RT 3 br", "1i", 3, true, 1.0f / 3.0f },
        { "Midi", "64i", 3, false, 64 },
    };

    for (const auto& c : cases)
    {
        // One LFO is changed at a time while the other keeps the full patch's settings, so a
        // mix-up of the two prefixes would show.
        for (const int lfo : { 1, 2 })
        {
            const auto prefix = "LFO" + std::to_string (lfo);
            SCOPED_TRACE (prefix + " " + c.sync + " " + c.rate);
            const auto patch = convertFullWith ({ { prefix + "Sync", c.sync }, { prefix + "Rate", c.rate } });
            ASSERT_TRUE (patch.isValid());

            const auto syncId = prefix + "Sync", retriggerId = prefix + "Retrigger", rateId = prefix + "Rate";
            EXPECT_EQ (value (patch, syncId.c_str()), c.syncChoice);
            EXPECT_EQ (value (patch, retriggerId.c_str()), c.retrigger ? 1.0 : 0.0);

            auto& rate = dynamic_cast<Zen_LfoRateParameter&> (current (rateId.c_str()));
            // One rate parameter is read in two ways: as cycles per bar under Midi sync and as a
            // free rate otherwise. The "Clock" rows match neither branch, so for them just the
            // sync choice and the retrigger are checked.
            if (c.cyclesPerBar > 0)
            {
                EXPECT_FLOAT_EQ (rate.getSyncedRate (position (patch, rateId.c_str())), c.cyclesPerBar);
            }
            else if (c.rate == std::string ("5.000f"))
            {
                EXPECT_NEAR (rate.convertToPlain (position (patch, rateId.c_str())), 5.0, 0.01);
            }
        }
    }

    // The twelve old waveforms keep their index among the thirteen current ones.
    for (const auto& [text, expected] : std::vector<std::pair<const char*, double>> { { "Triangle", 0 }, { "Filter Env", 10 }, { "Random", 11 } })
        EXPECT_EQ (value (convertFullWith ({ { "LFO2Waveform", text } }), "LFO2Waveform"), expected) << text;
}

TEST_F (LegacyPatchConverterTest, Oscillator2TransposeFoldsIntoDetune)
{
    // The result is transpose * 100 + detune in cents: 7 and -50 give 700 - 50 = 650, and -7 and
    // -50 give -750. Both signs are covered because the detune must be added with its own sign.
    const std::vector<std::tuple<const char*, const char*, double>> cases {
        { "7", "-50", 650 }, { "-7", "50", -650 }, { "0", "0", 0 }, { "3", "25", 325 }, { "-7", "-50", -750 },
    };
    for (const auto& [transpose, detune, cents] : cases)
    {
        const auto patch = convertFullWith ({ { "Osc2Transpose", transpose }, { "Osc2Detune", detune } });
        EXPECT_EQ (value (patch, "Osc2Detune"), cents) << transpose << " " << detune;
    }
}

TEST_F (LegacyPatchConverterTest, DelayLengthsMixesAndEffectSwitches)
{
    // The length in milliseconds is length / units * 60000 / tempo, rounded to a whole number and
    // held within the current limits. Two beats are 8 / 4 * 500 = 1000; at 31 bpm one quarter of a
    // beat is 1935.48 / 4 = 483.87, stored as 484; and 32 / 4 beats at 31 bpm would be about
    // 15484, which becomes 4000.
    const std::vector<ChangeCase> cases {
        // 4 units of a 16th at 120 bpm: 125 ms, the current minimum.
        { "sixteenths at 120 bpm", { { "DelayUnits", "16" }, { "DelayLengthLeft", "4" }, { "DelayTempo", "120" } }, { { "DelayLengthLeft", 125 } } },
        { "two beats at 120 bpm", { { "DelayUnits", "4" }, { "DelayLengthRight", "8" }, { "DelayTempo", "120" } }, { { "DelayLengthRight", 1000 } } },
        // The "Midi" switch position of the old delay tempo counts as 31 bpm.
        { "midi tempo", { { "DelayUnits", "4" }, { "DelayLengthLeft", "1" }, { "DelayTempo", "Midi" } }, { { "DelayLengthLeft", 484 } } },
        { "longer than today's maximum", { { "DelayUnits", "4" }, { "DelayLengthLeft", "32" }, { "DelayTempo", "31" } }, { { "DelayLengthLeft", 4000 } } },
        // The old delay level scaled both mixes.
        { "level scales the mixes", { { "DelayMixLeft", "80" }, { "DelayMixRight", "30" }, { "DelayLevel", "50" } },
          { { "DelayMixLeft", 40 }, { "DelayMixRight", 15 } } },
        { "level off", { { "DelayLevel", "Off" } }, { { "DelayMixLeft", 0 }, { "DelayMixRight", 0 } } },
        // One old switch turned every effect on or off; a patch without it had them off.
        { "effects on", {}, { { "ChorusState", 1 }, { "DelayState", 1 }, { "ReverbState", 1 } } },
        { "effects off", { { "EffectActive", "Off" } }, { { "ChorusState", 0 }, { "DelayState", 0 }, { "ReverbState", 0 } } },
        { "no effect switch", { { "EffectActive", "" } }, { { "ChorusState", 0 }, { "DelayState", 0 }, { "ReverbState", 0 } } },
        { "bend range both ways", { { "BendAmount", "12" } }, { { "BendRangeUp", 12 }, { "BendRangeDown", 12 } } },
        // The filter separation is taken as written, in semitones.
        { "filter separation", { { "FilterSep", "12.5" } }, { { "FilterSep", 12.5 } } },
        { "filter separation out of range", { { "FilterSep", "-30" } }, { { "FilterSep", -30 } } },
    };

    expectConversions (cases);
}

TEST_F (LegacyPatchConverterTest, TempoAndRepeatRates)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> changes;
        // The full patch's second LFO runs on "Midi-RT", yet the first case still falls back to
        // 120, so Midi sync does not count as following the tempo, while "Clock-RT" does. With an
        // external clock "8i" is a count and not a tempo, which is why 120 is expected there too.
        double bpm;      // what "Tempo" reads as
        int syncCount;   // what the repeat and arpeggio rates read as, in beats per bar
    };

    const std::vector<Case> cases {
        // Nothing in the patch follows the tempo: it becomes 120 bpm.
        { "free-running patch", { { "Tempo", "140.00f" } }, 120, 4 },
        { "repeat triggering keeps the tempo", { { "Tempo", "140.00f" }, { "Triggering", "Rpt 1" } }, 140, 4 },
        { "a clock-synced LFO keeps the tempo", { { "Tempo", "90.00f" }, { "LFO2Sync", "Clock-RT" } }, 90, 4 },
        // Under an external clock the stored count became the rates.
        { "external clock", { { "TempoExternal", "External" }, { "Tempo", "8i" }, { "Triggering", "Rpt 2" } }, 120, 8 },
    };

    auto& tempo = dynamic_cast<FloatIntParameter&> (current ("Tempo"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto patch = convertFullWith (c.changes);
        ASSERT_TRUE (patch.isValid());
        EXPECT_NEAR (tempo.convertToPlain (position (patch, "Tempo")), c.bpm, 0.5);
        // The rates have 64 steps, for counts 1 to 64, so a position times 63 is the zero-based
        // step: count 4 sits at 3/63 and count 8 at 7/63. Rounding absorbs the float error before
        // the cast cuts off decimals.
        for (const char* rate : { "EnvRepeatRate", "ArpeggioRate" })
            EXPECT_EQ (1 + int (std::lround (position (patch, rate) * 63.0f)), c.syncCount) << rate;
    }
}

TEST_F (LegacyPatchConverterTest, AuxAmountsFollowTheAuxDestination)
{
    // "Filter Sep": the aux amounts span -24..24 semitones.
    const auto sep = convertFullWith ({ { "AuxModDestination", "Filter Sep" }, { "AuxModAmount", "50" }, { "AuxModEnvelope", "-25" },
                                        { "AuxController", "Mod Wheel" }, { "AuxModWheel", "100" } });
    // Old amounts are percentages of the destination's span, so with 24 semitones 50 % is 12, -25
    // % is -6 and 100 % is 24. The aux controller also picks the slot: "Mod Wheel" puts its amount
    // into "ModWheelAuxAmount".
    EXPECT_NEAR (value (sep, "AuxModAmount"), 12.0, 1e-4);
    EXPECT_NEAR (value (sep, "AuxModEnvelope"), -6.0, 1e-4);
    EXPECT_NEAR (value (sep, "ModWheelAuxAmount"), 24.0, 1e-4);

    // The next file's destination sets the range again: "Osc Mix" spans -100..100 %.
    const auto mix = convertFullWith ({ { "AuxModDestination", "Osc Mix" }, { "AuxModAmount", "50" } });
    // The same 50 % now gives 50 instead of 12. A range kept from the file before would be visible
    // here, which is why the two conversions follow each other in one test.
    EXPECT_NEAR (value (mix, "AuxModAmount"), 50.0, 1e-4);
    EXPECT_EQ (value (mix, "AuxModDestination"), 7.0);
}

TEST_F (LegacyPatchConverterTest, UserWavesAreDrawnFromTheirHarmonics)
{
    auto p = fullVersion2Patch();
    for (int w = 1; w <= 2; ++w)
        for (int h = 1; h <= 24; ++h)
        {
            // The first harmonic is named "Fund" and the others carry two digits, as in "W1Hr02".
            // The first format ignores the surplus argument h, which printf-style functions allow.
            char identifier[16];
            std::snprintf (identifier, sizeof (identifier), h == 1 ? "W%dFund" : "W%dHr%02d", w, h);
            p = withParameter (p, identifier, w == 1 && h == 1 ? "100" : "0");
        }
    // Oscillator 2 plays no user wave, so its table holds user wave 2, whose levels are all 0.
    // That is the silent table examined further down.
    p = withParameter (withParameter (p, "Osc1Waveform", "User Wave 1"), "Osc2Waveform", "Sawtooth");
    const auto patch = convert (p);
    ASSERT_TRUE (patch.isValid());

    const auto tables = patch.getChildWithName ("wavetable_data");
    ASSERT_EQ (tables.getNumChildren(), 4);

    auto cycleOf = [] (const juce::ValueTree& table, int source) {
        // The buffer must have room for a whole decoded block, because decodeData() fills more
        // than the cycle. It is cut to the first 256 floats afterwards, which are the samples
        // compared here.
        std::vector<float> block (WaveSource::blockFloats);
        EXPECT_EQ (WaveSource::decodeData (table.getChild (source)["data"], block.data()), WaveSource::blockBytes);
        block.resize (256);
        return block;
    };

    const auto wave1 = tables.getChild (0);
    EXPECT_EQ (int (wave1["interpolation-type"]), 0);
    ASSERT_EQ (wave1.getNumChildren(), 2);
    EXPECT_EQ (int (wave1.getChild (0)["position"]), 0);
    EXPECT_EQ (int (wave1.getChild (1)["position"]), 255);
    // The two sources sit at the ends of the table, 0 and 255, and hold identical data, so the old
    // single wave is the same at either end.
    EXPECT_EQ (wave1.getChild (0)["data"], wave1.getChild (1)["data"]);

    // A fundamental at level 100 over the 8-bit sine; the second half mirrors the first
    // with every bit inverted (-s - 1).
    const auto cycle = cycleOf (wave1, 0);
    // Samples are paired as k and 255 - k: 99 at 64 belongs to -100 at 191, and 39 at 16 to -40 at
    // 239. Dividing by 128 is exact in float, so the comparisons need no tolerance.
    const std::vector<std::pair<int, int>> goldens { { 0, 1 }, { 16, 39 }, { 64, 99 }, { 127, 1 }, { 128, -2 }, { 191, -100 }, { 239, -40 }, { 255, -2 } };
    for (const auto& [k, sample] : goldens)
        EXPECT_EQ (cycle[std::size_t (k)], float (sample) / 128.0f) << k;
    // With the values above, 99/128 at 64 requires -99/128 - 1/128 = -100/128 at 191. Running k
    // over the first half checks the whole second half.
    for (int k = 0; k < 128; ++k)
        EXPECT_EQ (cycle[std::size_t (255 - k)], -cycle[std::size_t (k)] - 1.0f / 128.0f) << k;

    // Silent levels: zeros, then the inverted zeros.
    const auto silent = cycleOf (tables.getChild (1), 0);
    // Inverting the bits of 0 gives -1, so the second half of a silent wave is -1/128 and not
    // zero.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ (silent[std::size_t (k)], k < 128 ? 0.0f : -1.0f / 128.0f) << k;

    EXPECT_EQ (value (patch, "Osc1Waveform"), 10.0);
    EXPECT_EQ (value (patch, "Osc2Waveform"), 1.0);
    // value() converts to double and would hide the stored type, so the property itself is checked
    // to be an integer.
    EXPECT_TRUE (param (patch, "Osc1Waveform")["value"].isInt());
}

TEST_F (LegacyPatchConverterTest, EachOscillatorGetsTheUserWaveItPlayed)
{
    // Index h - 1 holds harmonic h, so levels2[2] is the third harmonic and matches "W2Hr03" in
    // the patch built below.
    int levels1[24] {}, levels2[24] {};
    levels1[0] = 200;    // wave 1: fundamental
    levels2[2] = 150;    // wave 2: third harmonic
    // The expected tables come from the converter's own drawing function, so this test shows which
    // wave lands in which table. The shape of the samples is pinned by the harmonics test above.
    const auto wave1 = LegacyPatchConverter::createUserWaveTable (levels1);
    const auto wave2 = LegacyPatchConverter::createUserWaveTable (levels2);

    struct Case
    {
        const char* osc1;
        const char* osc2;
        const juce::ValueTree* table1;
        const juce::ValueTree* table2;
        double choice1, choice2;
    };

    // A table gets the user wave its oscillator played; an oscillator without one gets the wave of
    // its own number. So "User Wave 2" with "Sawtooth" puts wave 2 into both tables. Choice 10
    // stands for a user wave, and "Audio Input" as well as an unknown name end at 0, the same
    // choice as "Triangle".
    const std::vector<Case> cases {
        { "User Wave 1", "User Wave 2", &wave1, &wave2, 10, 10 },
        { "User Wave 2", "User Wave 1", &wave2, &wave1, 10, 10 },   // swapped
        { "User Wave 2", "Sawtooth", &wave2, &wave2, 10, 1 },
        { "Square", "User Wave 1", &wave1, &wave1, 2, 10 },
        { "Audio Input", "Gritty", &wave1, &wave2, 0, 9 },
        { "Triangle", "Something Else", &wave1, &wave2, 0, 0 },
    };

    // The patch has to describe exactly the waves in levels1 and levels2. The remaining harmonics
    // are therefore set to 0 explicitly, since levels left over from the full patch would change
    // the drawn tables.
    auto p = withParameter (withParameter (fullVersion2Patch(), "W1Fund", "200"), "W2Fund", "0");
    for (int h = 2; h <= 24; ++h)
    {
        char identifier[16];
        std::snprintf (identifier, sizeof (identifier), "W1Hr%02d", h);
        p = withParameter (p, identifier, "0");
        std::snprintf (identifier, sizeof (identifier), "W2Hr%02d", h);
        p = withParameter (p, identifier, h == 3 ? "150" : "0");
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.osc1) + " / " + c.osc2);
        const auto patch = convert (withParameter (withParameter (p, "Osc1Waveform", c.osc1), "Osc2Waveform", c.osc2));
        ASSERT_TRUE (patch.isValid());
        const auto tables = patch.getChildWithName ("wavetable_data");
        EXPECT_TRUE (tables.getChild (0).isEquivalentTo (*c.table1));
        EXPECT_TRUE (tables.getChild (1).isEquivalentTo (*c.table2));
        EXPECT_EQ (value (patch, "Osc1Waveform"), c.choice1);
        EXPECT_EQ (value (patch, "Osc2Waveform"), c.choice2);
    }
}

TEST_F (LegacyPatchConverterTest, DefaultLfoTables)
{
    const auto table = LegacyPatchConverter::createDefaultLineSources();
    ASSERT_TRUE (table.hasType ("Table"));
    ASSERT_EQ (table.getNumChildren(), 2);

    using Points = std::vector<std::array<double, 3>>;
    auto pointsOf = [] (const juce::ValueTree& source) {
        Points points;
        for (const auto& point : source)
            points.push_back ({ double (point["x"]), double (point["y"]), double (point["power"]) });
        return points;
    };

    EXPECT_TRUE (table.getChild (0).hasType ("LineSource"));
    EXPECT_EQ (int (table.getChild (0)["position"]), 0);
    // A triangle: from the middle up to 1 at a quarter of the cycle, down to 0 at three quarters
    // and back to the middle, so the end meets the start.
    EXPECT_EQ (pointsOf (table.getChild (0)), (Points { { 0, 0.5, 0 }, { 0.25, 1, 0 }, { 0.75, 0, 0 }, { 1, 0.5, 0 } }));
    EXPECT_EQ (int (table.getChild (1)["position"]), 255);
    // A falling ramp. Two points share x = 0 and two share x = 1, which makes vertical steps from
    // 0.5 to 1 and from 0 to 0.5, so the order of the points matters as well as their positions.
    EXPECT_EQ (pointsOf (table.getChild (1)), (Points { { 0, 0.5, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 1, 0.5, 0 } }));

    const auto patch = convert (fullVersion2Patch());
    const auto tables = patch.getChildWithName ("wavetable_data");
    // Tables 0 and 1 belong to the oscillators; 2 and 3 are the LFO tables, and both receive this
    // default even though the patch has LFO settings of its own.
    EXPECT_TRUE (tables.getChild (2).isEquivalentTo (table));
    EXPECT_TRUE (tables.getChild (3).isEquivalentTo (table));
}
