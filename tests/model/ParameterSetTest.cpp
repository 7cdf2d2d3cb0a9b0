// The instrument's host parameters as the host sees them.

#include "tests/model/ParameterSetHost.h"
#include "tests/model/ParameterTexts.h"

#include "model/parameters/ChoiceParameters.h"
#include "model/parameters/CurvedParameters.h"
#include "model/parameters/IntParameters.h"
#include "model/parameters/LogParameters.h"
#include "model/parameters/MacroProcessorParameter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ParamIndex = tessel::ParamIndex;
namespace ParameterSet = tessel::ParameterSet;

using tessel::test::ParameterSetHost;
using tessel::test::currentText;
using tessel::test::labelText;

namespace
{
    // Takes a position in host order, not a parameter index. A position past the end or a
    // parameter without an identifier gives an empty string, so the caller's comparison fails
    // instead of crashing.
    std::string identifierAt (ParameterSetHost& host, int position)
    {
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (host.getParameters()[position]);
        return p != nullptr ? p->getParameterID().toStdString() : std::string();
    }
}

TEST (ParameterSet, HostOrderAndGroups)
{
    ParameterSetHost host;
    ASSERT_EQ (host.getParameters().size(), ParameterSet::numHostParameters);

    struct Case { int position; const char* identifier; };
    // The rows pin the ends of several runs: 108 to 121 and 150 to 163 hold 14 parameters each,
    // and 166 to 173 are the eight of the Reverb group. A parameter inserted or removed in between
    // shifts a later row. Hosts may refer to parameters by position, so a shift matters beyond
    // this test.
    const Case cases[] = {
        { 0, "MasterOctave" },          { 107, "DelaySync" },
        { 108, "ModWheelDriveAmount" }, { 121, "ModWheelDest" },
        { 150, "VelocityDriveAmount" }, { 163, "VelocityDest" },
        { 164, "PitchBend" },           { 165, "ModWheelInput" },
        { 166, "ReverbSize" },          { 173, "ReverbState" },
        { 174, "Osc1WavetablePosition" }, { 176, "LFO1TablePosition" },
        { 178, "macro1" },              { 181, "macro4" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (identifierAt (host, c.position), c.identifier) << c.position;

    const auto groups = host.getParameterTree().getSubgroups (false);
    // A fatal check, because the lines below index the array up to 2.
    ASSERT_EQ (groups.size(), 3);
    EXPECT_EQ (groups[0]->getID(), "Reverb");
    // The space at the end belongs to the name and is compared with it.
    EXPECT_EQ (groups[0]->getName(), "Reverb ");
    EXPECT_EQ (groups[1]->getID(), "Wavetable");
    EXPECT_EQ (groups[1]->getName(), "Wavetable ");
    EXPECT_EQ (groups[2]->getID(), "Macros");
    EXPECT_EQ (groups[2]->getName(), "Macro");
    EXPECT_EQ (groups[2]->getSeparator(), " ");
    EXPECT_EQ (groups[0]->getParameters (false).size(), 8);
    EXPECT_EQ (groups[1]->getParameters (false).size(), 4);
    // With false the search doesn't descend into the groups, so this counts just the parameters
    // that sit directly in the root.
    EXPECT_EQ (host.getParameterTree().getParameters (false).size(), ParameterSet::numUngrouped);
}

TEST (ParameterSet, IndicesMatchTheNameTable)
{
    ParameterSetHost host;
    std::set<int> seen;

    for (auto* parameter : host.getParameters())
    {
        // Parameters of another type are passed over here, so the final count is compared with
        // numCreated and not with the number of host parameters.
        if (auto* p = dynamic_cast<ZentrovaParameter*> (parameter))
        {
            const int i = p->getIndex();
            // insert reports false in second when the index is already in the set, so a duplicate
            // index fails here. Together with the size check after the loop, this shows that
            // numCreated different indices are in use.
            EXPECT_TRUE (seen.insert (i).second) << i;
            EXPECT_STREQ (p->getIdentifier().c_str(), ParameterSet::names[i].identifier);
            EXPECT_EQ (ParameterSet::findIndex (ParameterSet::names[i].identifier), i);
        }
    }

    EXPECT_EQ ((int) seen.size(), ParameterSet::numCreated);
    for (const char* unused : { "EffectActive", "ModToPitch", "PitchController", "ModToFilter",
                                "FilterController", "AuxModWheel", "AuxController" })
    {
        // These identifiers must be missing from both lookups: the state returns a null pointer
        // and the name table -1. A caller of findIndex has to test for -1 before it indexes the
        // table.
        EXPECT_EQ (host.state.getParameter (unused), nullptr) << unused;
        EXPECT_EQ (ParameterSet::findIndex (unused), -1) << unused;
    }

    EXPECT_EQ (host.get ("LFO1TablePosition").getIndex(), ParamIndex::LFO1TablePosition);
    // The literal catches a renumbering that the line above would miss, because there the constant
    // would move along. Index and host position are separate numbers: this parameter has index 58
    // but stands at position 176 in the host order.
    EXPECT_EQ (host.get ("LFO1TablePosition").getIndex(), 58);
}

TEST (ParameterSet, StatedDefaultsAndTexts)
{
    ParameterSetHost host;

    struct Case { const char* identifier; const char* defaultText; };
    const Case cases[] = {
        { "Volume", "-oo" },          { "Tempo", "120" },
        { "EnvRepeatRate", "1" },     { "ArpeggioRate", "1" },
        { "ChorusLevel", "Off" },     { "ArpeggioOctDir", "Up" },
        { "Arpeggio", "Off" },        { "RingModulation", "Half" },
        { "Osc2Octave", "0" },        { "BendRangeUp", "2" },
        { "GateTime", "100" },        { "KbdVelToAttack", "1.00" },
        { "DelayLowpass", "20.00" },  { "PitchBend", "-1" },
        { "ReverbDamping", "0.000" }, { "LFOToTable1Position", "0" },
        { "ChorusState", "On" },      { "DelaySync", "Off" },
        { "ModWheelAuxAmount", "0.00" }, { "LFOtoFilter", "0.0" },
    };

    for (const auto& c : cases)
    {
        auto& p = host.get (c.identifier);
        // Asks for the text of the default value and not of the current one, so the check doesn't
        // depend on what the parameters hold after construction.
        EXPECT_EQ (p.getText (p.getDefaultValue(), 0), c.defaultText) << c.identifier;
    }

    EXPECT_NEAR (host.get ("Tempo").getDefaultValue(), 0.5205f, 1.0e-4f);
    EXPECT_EQ (host.get ("EnvRepeatRate").getDefaultValue(), 0.0f);
    EXPECT_EQ (labelText (host.get ("EnvRepeatRate")), "Bts/Bar");
    EXPECT_EQ (labelText (host.get ("Tempo")), "bpm");
    // The default is normalised, so it goes through the range first; the result is the -1 that the
    // table above expects as text.
    EXPECT_EQ (host.get ("PitchBend").getNormalisableRange().convertFrom0to1 (host.get ("PitchBend").getDefaultValue()), -1.0f);

    auto& chorus = host.get ("ChorusLevel");
    chorus.setValue (0.5f);
    // "Off" replaces the text at the bottom of the range alone; halfway up, the number shows
    // again.
    EXPECT_EQ (currentText (chorus), "50");
}

TEST (ParameterSet, FlagsSetAtConstruction)
{
    ParameterSetHost host;
    EXPECT_FALSE (host.get ("PitchBend").loadsFromPatch);
    EXPECT_FALSE (host.get ("ModWheelInput").loadsFromPatch);
    EXPECT_TRUE (host.get ("Volume").loadsFromPatch);
    // In JUCE a meta parameter is one whose change may alter other parameters, and hosts can treat
    // its automation differently. KeyboardHold and the macro carry the flag, ChordMemory doesn't.
    EXPECT_TRUE (host.get ("KeyboardHold").isMetaParameter());
    EXPECT_FALSE (host.get ("ChordMemory").isMetaParameter());
    EXPECT_TRUE (host.get ("FilterFreq").sendsNormalisedValue());
    EXPECT_TRUE (host.get ("DelayMixLeft").sendsNormalisedValue());
    EXPECT_FALSE (host.get ("FilterSep").sendsNormalisedValue());
    EXPECT_TRUE (host.state.getParameter ("macro1")->isMetaParameter());
}

TEST (ParameterSet, AmountModesOfTheGrid)
{
    ParameterSetHost host;

    struct Case { const char* identifier; int mode; float minimum, maximum; const char* unit; const char* widest; };
    // Mode numbers can't be compared between rows: 0 means percent for ModWheelDriveAmount but
    // semitones for AuxModAmount. The mode decides range, unit and decimals together, so a mode
    // changed in the setup shows up in several columns at once. The widest text again has no minus
    // sign.
    const Case cases[] = {
        { "ModWheelDriveAmount", 0, -100.0f, 100.0f, "%", "100" },
        { "ModWheelFilterSepAmount", 2, -24.0f, 24.0f, "semitones", "24.00" },
        { "ModWheelFilterQAmount", 3, -1.0f, 1.0f, "Q", "1.00" },
        { "ModWheelPitchAmount", 10, -7.0f, 7.0f, "semitones", "7.00" },
        { "ModWheelAuxAmount", 12, -7.0f, 7.0f, "semitones", "7.00" },
        { "VelocityAuxAmount", 12, -7.0f, 7.0f, "semitones", "7.00" },
        { "AuxModAmount", 0, -7.0f, 7.0f, "semitones", "7.00" },
        { "AuxModEnvelope", 0, -7.0f, 7.0f, "semitones", "7.00" },
    };

    for (const auto& c : cases)
    {
        auto& p = host.get<ModalFloatParameter> (c.identifier);
        char widest[ZentrovaParameter::widestTextSize];
        p.getWidestText (widest, sizeof widest);
        EXPECT_EQ (p.getMode(), c.mode) << c.identifier;
        EXPECT_EQ (p.getNormalisableRange().start, c.minimum) << c.identifier;
        EXPECT_EQ (p.getNormalisableRange().end, c.maximum) << c.identifier;
        EXPECT_EQ (labelText (p), c.unit) << c.identifier;
        EXPECT_STREQ (widest, c.widest) << c.identifier;
        EXPECT_TRUE (p.isBipolar()) << c.identifier;
    }

    // The aux amounts of the grid share the class of AuxModAmount, while an ordinary grid amount
    // such as ModWheelFilterAmount must not have it.
    EXPECT_NE (dynamic_cast<Zen_AuxModParameter*> (&host.get ("ModWheelAuxAmount")), nullptr);
    EXPECT_EQ (dynamic_cast<Zen_AuxModParameter*> (&host.get ("ModWheelFilterAmount")), nullptr);
    EXPECT_NE (dynamic_cast<Zen_AuxModParameter*> (&host.get ("AuxModAmount")), nullptr);

    // The synth moves the aux amounts with the destination: aux mode d, grid mode 11 + d.
    auto& aux = host.get<ModalFloatParameter> ("AuxModAmount");
    aux.setMode (6);
    EXPECT_EQ (labelText (aux), "Q");
    auto& gridAux = host.get<ModalFloatParameter> ("ModWheelAuxAmount");
    // With the offset of 11 this is mode 17 in the grid, the counterpart of aux mode 6 above, so
    // both must show the same unit.
    gridAux.setMode (ParameterSet::auxGridModeOffset + 6);
    EXPECT_EQ (labelText (gridAux), "Q");
}

TEST (ParameterSet, DestinationLists)
{
    ParameterSetHost host;
    auto& velocity = host.get<StringParameter> ("VelocityDest");
    auto& modWheel = host.get<StringParameter> ("ModWheelDest");
    EXPECT_EQ (velocity.getNumChoices(), 17);
    EXPECT_EQ (modWheel.getNumChoices(), 13);

    // A choice's value is its index divided by the number of choices less one: 16 for velocity, 12
    // for the mod wheel. "Aux LFO Amount" has index 12 in both lists and so gives 0.75 in one and
    // 1.0 in the other. The 0.0 entries are texts which that list doesn't contain.
    struct Case { const char* text; float velocityValue; float modWheelValue; };
    const Case cases[] = {
        { "Attack", 13.0f / 16.0f, 0.0f },
        { "Release", 14.0f / 16.0f, 0.0f },
        { "Drive Scale", 15.0f / 16.0f, 0.0f },
        { "Env 2 Peak", 1.0f, 0.0f },
        { "Aux LFO Amount", 12.0f / 16.0f, 1.0f },
        { "User LFO 1 Pos", 0.0f, 6.0f / 12.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (velocity.getValueForTextString (c.text), c.velocityValue) << c.text;
        EXPECT_FLOAT_EQ (modWheel.getValueForTextString (c.text), c.modWheelValue) << c.text;
    }

    auto& chordKey = host.get<StringParameter> ("ChordKey");
    // One entry comes first, then four runs of twelve keys: 1 + 4 × 12 = 49. The next run starts
    // twelve entries after C Major, at 13, and the last key of the fourth run is 48.
    EXPECT_EQ (chordKey.getNumChoices(), 49);
    EXPECT_STREQ (chordKey.getChoice (1), "C Major");
    EXPECT_STREQ (chordKey.getChoice (13), "C Harmonic");
    EXPECT_STREQ (chordKey.getChoice (48), "B Natural");
}

TEST (ParameterSet, CurvedGoldenValues)
{
    ParameterSetHost host;

    auto& cutoff = host.get ("FilterFreq");
    cutoff.setValue (0.5f);
    EXPECT_EQ (currentText (cutoff), "506");
    // The host range is linear, so its midpoint is 8008 although the parameter shows 506 there.
    // The curve is applied outside the range, and convertFrom0to1 must not be used to get the
    // cutoff.
    EXPECT_EQ (cutoff.getNormalisableRange().convertFrom0to1 (0.5f), 8008.0f);

    auto& pitchDepth = host.get<PolyFloatParameter> ("LFOtoPitch");
    pitchDepth.setValue (1.0f);
    EXPECT_EQ (currentText (pitchDepth), "7.00");
    auto& filterDepth = host.get<PolyFloatParameter> ("LFOtoFilter");
    filterDepth.setValue (1.0f);
    EXPECT_EQ (currentText (filterDepth), "100.0");
    filterDepth.setValue (0.0f);
    EXPECT_EQ (currentText (filterDepth), "-100.0");

    // The filter curve is the pitch curve scaled so that 7 semitones become 100 percent. The
    // comparison is exact: the product is worked out in double and rounded to float once, so a
    // table computed in another order could fail by the last bit.
    for (int i = 0; i < ParameterSet::numSplinePoints; ++i)
        EXPECT_EQ (ParameterSet::lfoToFilterPoints[i], (float) (ParameterSet::lfoToPitchPoints[i] * 100.0 / 7.0)) << i;

    auto& rate = host.get<Zen_LfoRateParameter> ("LFO1Rate");
    EXPECT_EQ (labelText (rate), "Hz");
    rate.setSyncMode (true);
    // Set after the switch to sync mode, where the bottom of the range must show 0.125; the Hz
    // label is checked before the switch.
    rate.setValue (0.0f);
    EXPECT_EQ (currentText (rate), "0.125");
}

TEST (ParameterSet, MacroTexts)
{
    ParameterSetHost host;
    auto* macro = dynamic_cast<Zen_MacroProcessorParameter*> (host.state.getParameter ("macro1"));
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE (macro, nullptr);
    // Reaches the parameter through the base class, as a host does, so the overrides are what gets
    // tested.
    juce::AudioProcessorParameter& hostView = *macro;
    EXPECT_EQ (macro->getName (100), "Macro 1");
    EXPECT_EQ (macro->getUndoManager(), &host.undoManager);
    EXPECT_FLOAT_EQ (macro->getNormalisableRange().interval, 0.001f);
    EXPECT_EQ (hostView.getDefaultValue(), 0.0f);

    struct Case { float value; const char* text; };
    // Zeros at the end of the decimals are dropped, so 0.25 gives "25 %" and not "25.00 %". 0.1234
    // is finer than the range's interval of 0.001 and still keeps its digits, because the static
    // function formats the number it is given without snapping it.
    for (const auto& c : { Case { 0.25f, "25 %" }, Case { 0.5f, "50 %" }, Case { 0.1234f, "12.34 %" },
                           Case { 0.0f, "0 %" }, Case { 1.0f, "100 %" } })
        EXPECT_EQ (Zen_MacroProcessorParameter::valueToText (c.value, 0), c.text) << c.value;

    EXPECT_EQ (hostView.getText (0.25f, 0), "25 %");
    // The percent sign is optional when reading, and the number is divided by 100 either way: 12.5
    // / 100 = 0.125.
    EXPECT_FLOAT_EQ (hostView.getValueForText ("12.5 %"), 0.125f);
    EXPECT_FLOAT_EQ (hostView.getValueForText ("12.5"), 0.125f);
}

// The text a host shows, typed back into the host, gives the value that showed it: for
// every parameter across its range, in the modes the amounts start in and in a few others.
TEST (ParameterSet, EveryShownTextReadsBackAsItsValue)
{
    ParameterSetHost host;
    const auto checkAll = [&host] (const char* when)
    {
        for (auto* parameter : host.getParameters())
        {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
            for (float v : { 0.0f, 0.07f, 0.25f, 0.4f, 0.5f, 0.61f, 0.75f, 0.93f, 1.0f })
            {
                const auto shown = parameter->getText (v, 0);
                const float typed = parameter->getValueForText (shown);
                // Compares texts and not values, because rounding lets many values share one text.
                // Osc2Octave has six steps, so 0.07 × 5 = 0.35 rounds to the lowest one, and its
                // text reads back as 0.0 instead of 0.07.
                EXPECT_EQ (parameter->getText (typed, 0), shown)
                    << hosted->getParameterID() << " at " << v << " (" << when << ")";
            }
        }
    };
    checkAll ("initial modes");

    // A mode brings its own range, unit and decimals, so a text that reads back in one mode may
    // fail in another. The modes stay set in this host, and the second pass goes over the full
    // parameter list again with these three changed.
    host.get<ModalFloatParameter> ("AuxModAmount").setMode (1);
    host.get<ModalFloatParameter> ("AuxModEnvelope").setMode (6);
    host.get<ModalFloatParameter> ("ModWheelAuxAmount").setMode (ParameterSet::auxGridModeOffset + 6);
    checkAll ("other modes");
}

// Hosts draw a list or a switch where the range is whole numbers: one step per value
// (maximum - minimum + 1), discrete; the rest are continuous with the framework's count.
TEST (ParameterSet, StepsFollowTheRange)
{
    ParameterSetHost host;
    // Taken from the framework rather than written as a number, so the continuous rows follow
    // whatever count JUCE uses.
    const int continuous = juce::AudioProcessor::getDefaultNumParameterSteps();

    struct Case { const char* identifier; int steps; bool discrete; };
    // Both ends of the range count, so the 0 to 100 of ChorusLevel make 101 steps, with "Off" as
    // one of them.
    const Case cases[] = {
        { "Osc1Waveform", 11, true },          { "FilterType", 9, true },          // choices
        { "UnisonMode", 9, true },             { "ChorusState", 2, true },         // choices, switch
        { "Osc2Octave", 6, true },             { "BendRangeUp", 25, true },        // integers
        { "Osc2Transpose", 15, true },         { "ChorusLevel", 101, true },       // integer, "Off" at 0
        { "OscMix", 101, true },               { "PanMode", 5, true },             // mix, pan modes
        { "FilterFreq", continuous, false },   { "GlideTime", continuous, false }, // logarithmic
        { "Volume", continuous, false },       { "ReverbMix", continuous, false }, // linear floats
        { "LFOtoPitch", continuous, false },   { "ModWheelPitchAmount", continuous, false },
        { "LFO1Rate", continuous, false },
    };
    for (const auto& c : cases)
    {
        const auto& p = host.get (c.identifier);
        EXPECT_EQ (p.getNumSteps(), c.steps) << c.identifier;
        EXPECT_EQ (p.isDiscrete(), c.discrete) << c.identifier;
    }

    // Every parameter with a whole-number interval is discrete, and only those.
    for (auto* parameter : host.getParameters())
    {
        if (auto* p = dynamic_cast<ZentrovaParameter*> (parameter))
        {
            // One equality checks both directions: an interval of 1 or more must be discrete, and
            // a finer one such as 0.001 must not be. A new parameter is covered without a row in
            // the table above.
            EXPECT_EQ (p->isDiscrete(), p->getNormalisableRange().interval >= 1.0f) << p->getIdentifier();
        }
    }
}
